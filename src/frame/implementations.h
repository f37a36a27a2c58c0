// Declarations of the q4_ implementations of every export, from the modules that own them.
#pragma once

#include "frame/version.h"

#if __has_include("raytrace/raytrace.h")
#include "raytrace/raytrace.h"
#endif
#if __has_include("raytrace/shading.h")
#include "raytrace/shading.h"
#endif
#if __has_include("sh/sh.h")
#include "sh/sh.h"
#endif
#if __has_include("volume/filter.h")
#include "volume/filter.h"
#endif
#if __has_include("volume/resize.h")
#include "volume/resize.h"
#endif
#if __has_include("volume/warp.h")
#include "volume/warp.h"
#endif
