// Exported entry points. Every export is a tail jump through its own constant one-element table
// holding the address of its q4_ implementation: arguments and result pass through untouched.
#include <type_traits>

#include "zvqr.h"
#include "frame/implementations.h"

// The table is hidden (not exported); the symbol itself is exported by the version script. The
// jump goes into .text between push and pop, so the compiler's own idea of the current section
// stays true (otherwise, unoptimised, the next table can land in .text with a text relocation).
#define ZVQR_EXPORT(name)                                                                        \
  static_assert(std::is_same_v<decltype(&::name), decltype(&::q4_##name)>,                     \
                "q4_" #name " differs from the declaration of " #name " in zvqr.h");           \
  extern "C" __attribute__((visibility("hidden"), used))                                       \
  decltype(&::q4_##name) const name##_arraddr[1] = {&::q4_##name};                             \
  asm(".pushsection .text\n"                                                                   \
      ".globl " #name "\n"                                                                     \
      ".type " #name ", @function\n"                                                           \
      ".p2align 4\n" #name ":\n"                                                               \
      "\tendbr64\n"                                                                            \
      "\tjmp *" #name "_arraddr(%rip)\n"                                                       \
      ".size " #name ", .-" #name "\n"                                                         \
      ".popsection\n");

#include "frame/exports.inc"
