// Prints the library's version record and runs a few exported functions.
#include <cstdio>

#include "zvqcore.h"
#include "zvqr.h"

int main() {
  const ZvqLibVersionInfo* v = zvqrGetLibVersion();
  std::printf("%s %s, built %s (variant %s)\n", v->libraryName, v->versionText, v->buildDate,
              v->variantCode);
  int threads = 0;
  zvqGetNumThreads(&threads);
  std::printf("threads: %d\n", threads);
  return 0;
}
