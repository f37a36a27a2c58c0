// Exported entry points. Every export is a tail jump through its own constant one-element table
// holding the address of its q4_ implementation: arguments and result pass through untouched.
#include <type_traits>

#include "zvqr.h"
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

// The table is hidden (not exported); the symbol itself is exported by the version script.
#define ZVQR_EXPORT(name)                                                                        \
  static_assert(std::is_same_v<decltype(&::name), decltype(&::q4_##name)>,                     \
                "q4_" #name " differs from the declaration of " #name " in zvqr.h");           \
  extern "C" __attribute__((visibility("hidden"), used))                                       \
  decltype(&::q4_##name) const name##_arraddr[1] = {&::q4_##name};                             \
  asm(".text\n"                                                                                \
      ".globl " #name "\n"                                                                     \
      ".type " #name ", @function\n"                                                           \
      ".p2align 4\n" #name ":\n"                                                               \
      "\tendbr64\n"                                                                            \
      "\tjmp *" #name "_arraddr(%rip)\n"                                                       \
      ".size " #name ", .-" #name "\n");

#include "frame/exports.inc"
