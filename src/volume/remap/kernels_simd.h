// Eight-voxel vector paths of the nearest and trilinear remap kernels; each returns how many
// leading voxels of the row it has done (the scalar kernel finishes the rest).
#pragma once

#include "volume/remap/voxel.h"

namespace zvqr::volume {

template <class T>
int remapNearestSimd(const T* const*, T*, int, const BoxF&, int, const float*, const float*,
                     const float*) {
  return 0;
}

template <class T>
int remapLinearSimd(const T* const*, T*, int, const BoxF&, int, int, int, int, int, int, int,
                    const float*, const float*, const float*) {
  return 0;
}

}  // namespace zvqr::volume
