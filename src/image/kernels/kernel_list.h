// The one list of image interpolation kernels, by signature. Each entry is
// X(stem, kind, type, layout) and names q4_ownpi_<stem>_<kind>_<type>_<layout>; kernels.h
// declares every entry and the test registry maps each name to its function.
//
// A kind adds its entries here, one OWNPI_LAYOUTS line per (stem, kind, type), and defines
// the kernels in its own source file.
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

// ---- per kind ----
// Cubic (Lagrange): plain (the 32f kernels take extra words, kernels.h) and smooth-edge.
#define OWNPI_KERNELS_C(X)                                                         \
  OWNPI_LAYOUTS(X, dInterVectorClip, C, 8u) OWNPI_LAYOUTS(X, dInterVectorClip, C, 16u) \
  OWNPI_LAYOUTS(X, dInterVectorClip, C, 16s) OWNPI_LAYOUTS(X, dInterVectorClip, C, 64f)
#define OWNPI_KERNELS_S_C(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClipS, C)
// Catmull-Rom: plain and smooth-edge.
#define OWNPI_KERNELS_CR(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClip, CR)
#define OWNPI_KERNELS_S_CR(X) OWNPI_TYPES_LAYOUTS(X, dInterVectorClipS, CR)

// ---- by signature ----
// Row kernels of twelve words (ownpi_RemapRowKernel): dInterVectorClip, dInterVectorClipS.
#define OWNPI_ROW_KERNELS(X) \
  OWNPI_KERNELS_C(X) OWNPI_KERNELS_S_C(X) OWNPI_KERNELS_CR(X) OWNPI_KERNELS_S_CR(X)

// Row kernels without the region test (eight words: ..., width, xLast, yLast).
#define OWNPI_ROW_KERNELS_NOCLIP(X)

// Nearest-neighbour row kernels by element size: six words, and ten words with the test.
#define OWNPI_ROW_KERNELS_NN(X)
#define OWNPI_ROW_KERNELS_NN_CLIP(X)

// Whole-region kernels (ownpi_RemapKernel).
#define OWNPI_WHOLE_KERNELS(X)
