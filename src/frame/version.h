// Version query of the library.
#pragma once

#include "zvqr.h"

// The constant version record; the same address on every call.
const ZvqLibVersionInfo* q4_zvqrGetLibVersion(void);
