/* zvqcore: the platform layer under zvqr: aligned allocation, the largest cache size and the
 * library-wide thread count. Valid C and C++. */
#ifndef ZVQCORE_H
#define ZVQCORE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZVQCORE_BUILD)
#define ZVQCORE_API __attribute__((visibility("default")))
#else
#define ZVQCORE_API
#endif

/* Statuses are the ints of zvqr.h's ZvqStatusCode: 0 success, -6 bad size, -8 null pointer. */

/* zvqMalloc: a 64-byte aligned block of size bytes, or null for a size of 0 or less or when
 * memory is short. Release it with zvqFree. */
ZVQCORE_API void* zvqMalloc(int size);

/* zvqFree: releases a block of zvqMalloc; null is ignored. */
ZVQCORE_API void zvqFree(void* ptr);

/* zvqGetMaxCacheSizeB: the size in bytes of the largest cache of this machine.
 * Returns: -8  pSize null;
 *           0  *pSize written. */
ZVQCORE_API int zvqGetMaxCacheSizeB(int* pSize);

/* ownGetNumThreads: the thread count the library uses (at least 1): the count set by
 * zvqSetNumThreads, or else the OpenMP runtime's omp_get_max_threads() at the time of the call
 * (so OMP_NUM_THREADS applies until a count is set), lowered to the maximum. The maximum is the
 * larger of 4 x omp_get_num_procs() and 64, but at most omp_get_thread_limit(); no team the
 * library opens is larger. */
ZVQCORE_API int ownGetNumThreads(void);

/* zvqSetNumThreads: sets the library-wide thread count, the one state the library keeps. It is
 * the team size of the threaded functions and a factor of every work-buffer size
 * (zvqrFilterGetBufSize, zvqrResizeGetBufSize): a buffer sized under one count must not be
 * used after the count changes. Not meant to change while other threads call the library.
 * Returns: -6  numThr below 1 or above the maximum (the count is unchanged);
 *           0  success. */
ZVQCORE_API int zvqSetNumThreads(int numThr);

/* zvqGetNumThreads: the current thread count (as ownGetNumThreads).
 * Returns: -8  pNumThr null;
 *           0  *pNumThr written. */
ZVQCORE_API int zvqGetNumThreads(int* pNumThr);

#ifdef __cplusplus
}
#endif

#endif /* ZVQCORE_H */
