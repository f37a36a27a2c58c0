/* The public header compiled as strict C99. */
#include "zvqr.h"

int zvqrHeaderCompilesAsC(void) {
  const ZvqLibVersionInfo* v = zvqrGetLibVersion();
  ZvqStatusCode ok = zvqStatusOk;
  return v != 0 && ok == 0 ? 0 : 1;
}
