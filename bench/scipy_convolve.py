#!/usr/bin/python3
"""Peer baseline for bench_volume_filter: SciPy's ndimage.convolve of a 16-bit volume with the
same 3x3x3 and 5x5x5 binomial kernels into int32, 256^3 output samples as in the filter (SciPy
handles the border itself). Single-threaded, as SciPy is.

Run with Debian's interpreter and python3-scipy: /usr/bin/python3 bench/scipy_convolve.py
"""
import time

import numpy as np
from scipy import ndimage

SIDE = 256


def binomial(k):
    w = np.array([1], dtype=np.int64)
    for _ in range(k - 1):
        w = np.convolve(w, [1, 1])
    return np.einsum("i,j,k->ijk", w, w, w).astype(np.int32)


def main():
    rng = np.random.default_rng(1)
    for k in (3, 5):
        src = rng.integers(-12000, 12001, size=(SIDE, SIDE, SIDE), dtype=np.int16)
        weights = binomial(k)
        out = np.empty((SIDE, SIDE, SIDE), dtype=np.int32)
        best = float("inf")
        for _ in range(3):
            t0 = time.perf_counter()
            ndimage.convolve(src, weights, output=out, mode="constant")
            best = min(best, time.perf_counter() - t0)
        print(f"scipy.ndimage.convolve {k}x{k}x{k}: {best * 1e3:.1f} ms, "
              f"{SIDE ** 3 / best / 1e6:.1f} M samples/s")


if __name__ == "__main__":
    main()
