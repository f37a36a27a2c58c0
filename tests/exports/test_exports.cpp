// The shared library as a caller sees it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "zvqr.h"

namespace {

std::set<std::string> exportList() {
  std::set<std::string> names;
  std::ifstream in(ZVQR_EXPORTS_TXT);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

std::set<std::string> definedDynamicSymbols() {
  std::set<std::string> names;
  const std::string cmd = std::string("nm -D --defined-only '") + ZVQR_SO_PATH + "'";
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
  EXPECT_EQ(expected, definedDynamicSymbols());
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
