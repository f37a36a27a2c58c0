/* zvqcore: the platform layer under zvqr (allocation, cache size, thread count). */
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

/* A 64-byte aligned block of size bytes; null for a size of 0 or less or when memory is short. */
ZVQCORE_API void* zvqMalloc(int size);
/* Releases a block of zvqMalloc; null is ignored. */
ZVQCORE_API void zvqFree(void* ptr);
/* Status 0 and the size in bytes of the largest cache of this machine in *pSize. */
ZVQCORE_API int zvqGetMaxCacheSizeB(int* pSize);
/* The thread count the library uses: the one set by zvqSetNumThreads, or else the OpenMP
   runtime's omp_get_max_threads() at the time of the call, lowered to the maximum. The maximum
   is the larger of 4 x omp_get_num_procs() and 64, but at most omp_get_thread_limit(); no team
   the library opens is larger. */
ZVQCORE_API int ownGetNumThreads(void);
/* Sets the thread count; status 0, or -6 (bad size) for a count below 1 or above
   the maximum; a refused count keeps the previous one. */
ZVQCORE_API int zvqSetNumThreads(int numThr);
/* Status 0 and the current thread count in *pNumThr; -8 (null pointer) for a null pointer. */
ZVQCORE_API int zvqGetNumThreads(int* pNumThr);

#ifdef __cplusplus
}
#endif

#endif /* ZVQCORE_H */
