// Real spherical harmonics: state, evaluation of bands 0 to L, one band, forward and inverse
// transforms.
#pragma once

#include "zvqr.h"

// ---- state ----

// Buffer size of a state for band limit L and a kind.
ZvqStatusCode q4_zvqrSHGetSize_32f(unsigned int L, int kind, int* size);
// Clears the state's buffer and writes L, kind and, for the recurrence, both tables.
ZvqStatusCode q4_zvqrSHInit_32f(ZvqrSHContext* state, unsigned int L, int kind);

// ---- evaluation ----

// (L + 1)^2 values per direction by the state's kind.
ZvqStatusCode q4_zvqrSH_32f(const float* x, const float* y, const float* z, int len, float* dst,
                            unsigned int L, const ZvqrSHContext* state);
// Closed forms of bands 0 to L (L <= 15): single-precision squares, double polynomials.
ZvqStatusCode q4_ownrSH15direct_32f(const float* x, const float* y, const float* z, int len,
                                    float* dst, unsigned int L);
// Single-precision three-term recurrence over tables A and B (L <= 15).
ZvqStatusCode q4_ownrSHrecurr_32f(const float* pA, const float* pB, const float* x,
                                  const float* y, const float* z, int len, float* dst,
                                  unsigned int L);
// The 2L + 1 values of band L alone, bit-identical to that band of the closed forms.
ZvqStatusCode q4_zvqrSHBand_32f(const float* x, const float* y, const float* z, int len,
                                float* dst, unsigned int L);

// ---- transforms ----

ZvqStatusCode q4_zvqrSHTFwd_32f_C1I(const float* x, const float* y, const float* z,
                                    const float* samples, int len, float* coeffs, unsigned int L,
                                    const ZvqrSHContext* state);
ZvqStatusCode q4_zvqrSHTFwd_32f_C3P3I(const float* x, const float* y, const float* z,
                                      const float* samples, int len, float* const coeffs[3],
                                      unsigned int L, const ZvqrSHContext* state);
ZvqStatusCode q4_zvqrSHTFwd_32f_P3I(const float* x, const float* y, const float* z,
                                    const float* const samples[3], int len,
                                    float* const coeffs[3], unsigned int L,
                                    const ZvqrSHContext* state);
ZvqStatusCode q4_zvqrSHTInv_32f_C1(const float* coeffs, unsigned int L, const float* x,
                                   const float* y, const float* z, float* results, int len,
                                   const ZvqrSHContext* state);
ZvqStatusCode q4_zvqrSHTInv_32f_P3C3(const float* const coeffs[3], unsigned int L,
                                     const float* x, const float* y, const float* z,
                                     float* results, int len, const ZvqrSHContext* state);
ZvqStatusCode q4_zvqrSHTInv_32f_P3(const float* const coeffs[3], unsigned int L, const float* x,
                                   const float* y, const float* z, float* const results[3],
                                   int len, const ZvqrSHContext* state);
