// The plane split of the volume remap and warp: one parallel region of the library's thread
// count; the master shares the granted team size, and after a barrier every thread runs its
// share of the destination planes (a thread with no planes runs an empty share).
#pragma once

#include <omp.h>

#include "volume/remap/remap.h"
#include "zvqcore.h"

namespace zvqr::volume {

// body(first, count) for each thread's planes of `planes`.
template <class Body>
void splitPlanes(int planes, const Body& body) {
  int n = 1, per = planes, rem = 0;
#pragma omp parallel num_threads(ownGetNumThreads())
  {
#pragma omp master
    {
      n = omp_get_num_threads();
      per = planes / n;
      rem = planes % n;
    }
#pragma omp barrier
    const ownrPlaneShare s = ownrPlaneShareOf(omp_get_thread_num(), n, per, rem);
    body(s.first, s.count);
  }
}

}  // namespace zvqr::volume
