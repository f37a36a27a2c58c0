/*
 * Expands the kernel lists into one table, built on first use, which callers walk whole or search
 * by full name.
 */
#include "image/kernels/registry.h"

#include "image/kernels/kernels.h"

namespace zt {

namespace {

// Name and function pointer are pasted from the same four tokens, so they agree: dInterVectorClip,
// CR, 8u, C1 gives q4_ownpi_dInterVectorClip_CR_8u_C1. The trailing comma lets list expansions
// follow one another in the initializer.
#define ZT_ENTRY(sig, stem, kind, type, layout)                  \
  KernelEntry{"q4_ownpi_" #stem "_" #kind "_" #type "_" #layout, \
              KernelSig::sig,                                    \
              #stem,                                             \
              #kind,                                             \
              #type,                                             \
              #layout,                                           \
              reinterpret_cast<void (*)()>(&q4_ownpi_##stem##_##kind##_##type##_##layout)},
// The cast hides the real signature from the compiler, so a kernel listed under the wrong wrapper
// still builds but gets called with the wrong arguments.
#define ZT_ROW(stem, kind, type, layout) ZT_ENTRY(Row, stem, kind, type, layout)
#define ZT_ROW_NOCLIP(stem, kind, type, layout) ZT_ENTRY(RowNoClip, stem, kind, type, layout)
#define ZT_ROW_NN(stem, kind, type, layout) ZT_ENTRY(RowNN, stem, kind, type, layout)
#define ZT_ROW_NN_CLIP(stem, kind, type, layout) ZT_ENTRY(RowNNClip, stem, kind, type, layout)
#define ZT_WHOLE(stem, kind, type, layout) ZT_ENTRY(Whole, stem, kind, type, layout)

std::vector<KernelEntry> build() {
  return std::vector<KernelEntry>{OWNPI_ROW_KERNELS(ZT_ROW) OWNPI_ROW_KERNELS_NOCLIP(ZT_ROW_NOCLIP)
                                      OWNPI_ROW_KERNELS_NN(ZT_ROW_NN)
                                          OWNPI_ROW_KERNELS_NN_CLIP(ZT_ROW_NN_CLIP)
                                              OWNPI_WHOLE_KERNELS(ZT_WHOLE)};
}

}  // namespace

const std::vector<KernelEntry>& kernelRegistry() {
  // Never modified once built, so pointers to its entries stay valid between calls.
  static const std::vector<KernelEntry> entries = build();
  return entries;
}

const KernelEntry* findKernel(const std::string& name) {
  for (const KernelEntry& e : kernelRegistry())
    if (e.name == name) return &e;
  // No exact match; callers must test for null.
  return nullptr;
}

}  // namespace zt
