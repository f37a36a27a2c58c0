// The lists of the 2D remap: the rows of its two kernel tables in table order, and the drivers
// and whole-region functions it defines, as X(stem, kind, type, layout) entries naming
// q4_ownpi_<stem>_<kind>_<type>_<layout> (kernel_list.h).
#pragma once

#include "image/kernels/kernel_list.h"

// Table rows, X(type, size, layout): the pixel type, the element size of its nearest-neighbour
// kernel and the layout, in row order.
#define OWNPI_REMAP_SIX(X, type, size)                                                      \
  X(type, size, C1) X(type, size, C3) X(type, size, AC4) X(type, size, P3) X(type, size, C4) \
  X(type, size, P4)
#define OWNPI_REMAP_ROWS(X)                                                                  \
  X(8u, 8, C1) X(8u, 8, C3) X(8u, 8, AC4) X(8u, 8, P3) X(32f, 32, C1) X(32f, 32, C3)         \
  X(32f, 32, AC4) X(32f, 32, P3) X(8u, 8, C4) X(8u, 8, P4) X(32f, 32, C4) X(32f, 32, P4)     \
  OWNPI_REMAP_SIX(X, 16u, 16) OWNPI_REMAP_SIX(X, 64f, 64) OWNPI_REMAP_SIX(X, 16s, 16)

// Row drivers that pass the twelve row-kernel words: every kind, type and layout but the plain
// 32f cubic ones (OWNPI_REMAP_DRIVERS_C32F) and Lanczos-3 of 64f (OWNPI_REMAP_L3_64F).
#define OWNPI_REMAP_DRIVERS(X)                                                        \
  OWNPI_TYPES_LAYOUTS(X, Remap, L) OWNPI_TYPES_LAYOUTS(X, RemapS, L)                   \
  OWNPI_LAYOUTS(X, Remap, C, 8u) OWNPI_LAYOUTS(X, Remap, C, 16u)                       \
  OWNPI_LAYOUTS(X, Remap, C, 16s) OWNPI_LAYOUTS(X, Remap, C, 64f)                      \
  OWNPI_TYPES_LAYOUTS(X, RemapS, C) OWNPI_TYPES_LAYOUTS(X, Remap, CR)                  \
  OWNPI_TYPES_LAYOUTS(X, RemapS, CR) OWNPI_REMAP_L3_DRIVERS(X)
#define OWNPI_REMAP_DRIVERS_C32F(X) OWNPI_LAYOUTS(X, Remap, C, 32f)
#define OWNPI_REMAP_L3_DRIVERS(X) \
  OWNPI_L3_TYPES_LAYOUTS(X, Remap) OWNPI_L3_TYPES_LAYOUTS(X, RemapS)

// Nearest-neighbour whole-region kernels by element size (the 16u and 16s rows share 16).
#define OWNPI_REMAP_NN(X) OWNPI_SIZES_LAYOUTS(X, Remap, NN)

// Lanczos-3 of 64f images, plain and smooth-edge, point by point.
#define OWNPI_REMAP_L3_64F(X) OWNPI_LAYOUTS(X, Remap, L3, 64f) OWNPI_LAYOUTS(X, RemapS, L3, 64f)
