/*
 * Exits with 0 only if the library reports the expected name.
 */
#include <stdio.h>
#include <string.h>

#include "zvqr.h"

int main(void) {
  const ZvqLibVersionInfo* v = zvqrGetLibVersion();
  printf("%s %s\n", v->libraryName, v->versionText);
  return strcmp(v->libraryName, "zvqQM AVX (q4)") == 0 ? 0 : 1;
}
