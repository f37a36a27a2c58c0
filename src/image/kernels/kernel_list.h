// The one list of image interpolation kernels, by signature. Each entry is
// X(stem, kind, type, layout) and names q4_ownpi_<stem>_<kind>_<type>_<layout>; kernels.h
// declares every entry and the test registry maps each name to its function.
//
// A kind adds its list here (OWNPI_KERNELS_<kind>, built from OWNPI_LAYOUTS lines), appends it
// to the list of its signature, and defines its kernels in its own source file by expanding its
// list there.
#pragma once

// The six layouts of one (stem, kind, type).
#define OWNPI_LAYOUTS(X, stem, kind, type) \
  X(stem, kind, type, C1) X(stem, kind, type, C3) X(stem, kind, type, C4) \
  X(stem, kind, type, AC4) X(stem, kind, type, P3) X(stem, kind, type, P4)

// The five pixel types by six layouts of one (stem, kind).
#define OWNPI_TYPES_LAYOUTS(X, stem, kind)                                        \
  OWNPI_LAYOUTS(X, stem, kind, 8u) OWNPI_LAYOUTS(X, stem, kind, 16u)               \
  OWNPI_LAYOUTS(X, stem, kind, 16s) OWNPI_LAYOUTS(X, stem, kind, 32f)              \
  OWNPI_LAYOUTS(X, stem, kind, 64f)

// The three element sizes by six layouts of one (stem, kind), for kernels that move bits.
#define OWNPI_SIZES_LAYOUTS(X, stem, kind)                                         \
  OWNPI_LAYOUTS(X, stem, kind, 8) OWNPI_LAYOUTS(X, stem, kind, 16)                 \
  OWNPI_LAYOUTS(X, stem, kind, 32)

// ---- per kind ----
// Bilinear: with the region test, smooth-edge, and without the test (8u, 16u, 32f).
#define OWNPI_KERNELS_L(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClip, L)
#define OWNPI_KERNELS_S_L(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClipS, L)
#define OWNPI_KERNELS_NOCLIP_L(X)                                                  \
  OWNPI_LAYOUTS(X, dInterVector, L, 8u) OWNPI_LAYOUTS(X, dInterVector, L, 16u)     \
  OWNPI_LAYOUTS(X, dInterVector, L, 32f)
// Cubic (Lagrange): plain (the 32f kernels take extra words, kernels.h) and smooth-edge.
#define OWNPI_KERNELS_C(X)                                                             \
  OWNPI_LAYOUTS(X, dInterVectorClip, C, 8u) OWNPI_LAYOUTS(X, dInterVectorClip, C, 16u) \
  OWNPI_LAYOUTS(X, dInterVectorClip, C, 16s) OWNPI_LAYOUTS(X, dInterVectorClip, C, 64f)
#define OWNPI_KERNELS_S_C(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClipS, C)
// Catmull-Rom: plain and smooth-edge.
#define OWNPI_KERNELS_CR(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClip, CR)
#define OWNPI_KERNELS_S_CR(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClipS, CR)
// Lanczos-3: plain and smooth-edge, no 64f row kernels.
#define OWNPI_L3_TYPES_LAYOUTS(X, stem)                                      \
  OWNPI_LAYOUTS(X, stem, L3, 8u) OWNPI_LAYOUTS(X, stem, L3, 16u)             \
  OWNPI_LAYOUTS(X, stem, L3, 16s) OWNPI_LAYOUTS(X, stem, L3, 32f)
#define OWNPI_KERNELS_L3(X) OWNPI_L3_TYPES_LAYOUTS(X, dInterVectorClip)
#define OWNPI_KERNELS_S_L3(X) OWNPI_L3_TYPES_LAYOUTS(X, dInterVectorClipS)
// Nearest neighbour: row kernels without and with the test, whole-region kernels.
#define OWNPI_KERNELS_NN(X) OWNPI_SIZES_LAYOUTS(X, dInterVector, NN)
#define OWNPI_KERNELS_CLIP_NN(X) OWNPI_SIZES_LAYOUTS(X, dInterVectorClip, NN)
#define OWNPI_KERNELS_WHOLE_NN(X) \
  OWNPI_TYPES_LAYOUTS(X, RemapS, NN) OWNPI_LAYOUTS(X, Remap, NN, 64)

// ---- by signature ----
// Row kernels of twelve words (ownpi_RemapRowKernel): dInterVectorClip, dInterVectorClipS.
#define OWNPI_ROW_KERNELS(X)                                          \
  OWNPI_KERNELS_L(X) OWNPI_KERNELS_S_L(X) OWNPI_KERNELS_C(X) OWNPI_KERNELS_S_C(X) \
  OWNPI_KERNELS_CR(X) OWNPI_KERNELS_S_CR(X) OWNPI_KERNELS_L3(X) OWNPI_KERNELS_S_L3(X)

// Row kernels without the region test (eight words: ..., width, xLast, yLast).
#define OWNPI_ROW_KERNELS_NOCLIP(X) OWNPI_KERNELS_NOCLIP_L(X)

// Nearest-neighbour row kernels by element size: six words, and ten words with the test.
#define OWNPI_ROW_KERNELS_NN(X) OWNPI_KERNELS_NN(X)
#define OWNPI_ROW_KERNELS_NN_CLIP(X) OWNPI_KERNELS_CLIP_NN(X)

// Whole-region kernels (ownpi_RemapKernel).
#define OWNPI_WHOLE_KERNELS(X) OWNPI_KERNELS_WHOLE_NN(X)
