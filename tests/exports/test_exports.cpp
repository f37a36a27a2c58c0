// The shared library as a caller sees it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>

#include "frame/implementations.h"
#include "zvqr.h"

namespace {

std::set<std::string> exportList() {
  std::set<std::string> names;
  std::ifstream in(ZVQR_EXPORTS_TXT);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

std::set<std::string> definedDynamicSymbols(const char* lib) {
  std::set<std::string> names;
  const std::string cmd = std::string("nm -D --defined-only '") + lib + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    char addr[64], type[8], name[400];
    if (std::sscanf(buf, "%63s %7s %399s", addr, type, name) == 3) names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace

TEST(Exports, SymbolsAreExactlyTheExportList) {
  const auto expected = exportList();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected, definedDynamicSymbols(ZVQR_SO_PATH));
}

TEST(Exports, CoreLayerExportsOnlyItsInterface) {
  const std::set<std::string> expected = {"zvqMalloc",        "zvqFree",          "zvqGetMaxCacheSizeB",
                                          "ownGetNumThreads", "zvqSetNumThreads", "zvqGetNumThreads"};
  EXPECT_EQ(expected, definedDynamicSymbols(ZVQCORE_SO_PATH));
}

// Each export is `endbr64; jmp *table(%rip)` and its table holds the address of code inside
// the library: the implementation, reached by a tail jump.
TEST(Exports, EveryExportTailJumpsThroughItsTable) {
  void* lib = dlopen(ZVQR_SO_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const auto& name : exportList()) {
    auto* code = static_cast<const unsigned char*>(dlsym(lib, name.c_str()));
    ASSERT_NE(code, nullptr) << name;
    const unsigned char endbr[4] = {0xf3, 0x0f, 0x1e, 0xfa};
    ASSERT_EQ(0, std::memcmp(code, endbr, 4)) << name;
    ASSERT_EQ(0xff, code[4]) << name;
    ASSERT_EQ(0x25, code[5]) << name;
    int32_t rel;
    std::memcpy(&rel, code + 6, 4);
    const void* const* table = reinterpret_cast<const void* const*>(code + 10 + rel);
    Dl_info self{}, target{};
    ASSERT_NE(0, dladdr(code, &self));
    ASSERT_NE(0, dladdr(table[0], &target)) << name;
    EXPECT_STREQ(self.dli_fname, target.dli_fname) << name;
    EXPECT_NE(table[0], static_cast<const void*>(code)) << name;
  }
  dlclose(lib);
}

TEST(Exports, VersionThroughTheExport) {
  const ZvqLibVersionInfo* v = zvqrGetLibVersion();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, zvqrGetLibVersion());
  EXPECT_STREQ("zvqQM AVX (q4)", v->libraryName);
}

extern "C" int zvqrHeaderCompilesAsC(void);

TEST(Exports, HeaderIsValidC) { EXPECT_EQ(0, zvqrHeaderCompilesAsC()); }

// Through the export and straight to the implementation, the same arguments give the same
// status: here every argument zero or null, which each implementation rejects by its own first
// test. Functions that test nothing (and would read through the null pointers) are left out.
namespace {

template <class R, class... A>
R callZeroed(R (*f)(A...)) {
  return f(A{}...);
}

// Status of F called with every argument zero or null; 0 for the functions without a status.
template <auto F>
int zeroedStatus() {
  if constexpr (std::is_same_v<decltype(callZeroed(F)), ZvqStatusCode>)
    return int(callZeroed(F));
  else
    return 0;
}

struct Forwarded {
  const char* name;
  int (*viaExport)();
  int (*direct)();
};

#define ZVQR_EXPORT(name) {#name, &zeroedStatus<&::name>, &zeroedStatus<&::q4_##name>},
const Forwarded kForwarded[] = {
#include "frame/exports.inc"
};
#undef ZVQR_EXPORT

}  // namespace

TEST(Exports, StatusesPassThroughUnchanged) {
  const std::set<std::string> testsNothing = {
      "zvqrIntersectEyeSO_32f", "zvqrIntersectMO_32f", "zvqrIntersectAnySO_32f",
      "zvqrIntersectMultipleSO_32f", "zvqrTriangleAccelInit", "zvqrKDTreeFree", "zvqrGetLibVersion"};
  int checked = 0;
  for (const Forwarded& f : kForwarded) {
    if (testsNothing.count(f.name)) continue;
    const int direct = f.direct();
    EXPECT_EQ(direct, f.viaExport()) << f.name;
    EXPECT_NE(zvqStatusOk, direct) << f.name << " accepted all-zero arguments";
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
