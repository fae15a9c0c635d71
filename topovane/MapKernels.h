#ifndef TOPOVANE_MAPKERNELS_H
#define TOPOVANE_MAPKERNELS_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// Kernels for processors with AVX, compiled for it function by function and
// chosen at run time: the build itself stays at the portable baseline.
#define TOPOVANE_AVX_KERNELS 1
#include <immintrin.h>
#endif

// The two loops of a map's learning step over its codebook, `rows` weight
// vectors of `cols` values each, one after the other:
//
// - Distances: every row's squared Euclidean distance to the input.
// - LearnRow: one row moves toward the input by a coefficient.
//
// Each gives the same bits on every processor and with every kernel: the
// distance of a row is defined as four partial sums, lane l adding the
// terms of the columns j with j mod 4 = l in ascending order, joined as
// (lane 0 + lane 2) + (lane 1 + lane 3); a vector of four (or two vectors of
// two) holds the four lanes. The update has no sums at all. So a document
// trained on one machine is the document trained on another.

namespace Norvel {
namespace MapKernels {

// The plain definition, column by column.
inline double RowDistance(const double* w, const double* x, std::size_t cols) noexcept {
    double lane[4] = {0.0, 0.0, 0.0, 0.0};
    for (std::size_t j = 0; j < cols; ++j) {
        const double e = x[j] - w[j];
        lane[j & 3u] += e * e;
    }
    return (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

namespace Detail {

// The columns after the last whole group of four, then the join.
inline double Finish(double lane[4], const double* w, const double* x, std::size_t from, std::size_t cols) noexcept {
    for (std::size_t j = from; j < cols; ++j) {
        const double e = x[j] - w[j];
        lane[j & 3u] += e * e;
    }
    return (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

#if defined(__SSE2__)
// Four rows at once, so that four chains of sums are under way.
inline void DistancesSse2(const double* w, std::size_t rows, std::size_t cols, const double* x, double* out) noexcept {
    const std::size_t quads = cols / 4 * 4;
    std::size_t r = 0;
    for (; r + 4 <= rows; r += 4) {
        __m128d lo[4], hi[4];
        for (int q = 0; q < 4; ++q) lo[q] = hi[q] = _mm_setzero_pd();
        for (std::size_t j = 0; j < quads; j += 4) {
            const __m128d x0 = _mm_loadu_pd(x + j);
            const __m128d x1 = _mm_loadu_pd(x + j + 2);
            for (int q = 0; q < 4; ++q) {
                const double* row = w + (r + q) * cols + j;
                const __m128d e0 = _mm_sub_pd(x0, _mm_loadu_pd(row));
                const __m128d e1 = _mm_sub_pd(x1, _mm_loadu_pd(row + 2));
                lo[q] = _mm_add_pd(lo[q], _mm_mul_pd(e0, e0));
                hi[q] = _mm_add_pd(hi[q], _mm_mul_pd(e1, e1));
            }
        }
        for (int q = 0; q < 4; ++q) {
            double lane[4];
            _mm_storeu_pd(lane, lo[q]);
            _mm_storeu_pd(lane + 2, hi[q]);
            out[r + q] = Finish(lane, w + (r + q) * cols, x, quads, cols);
        }
    }
    for (; r < rows; ++r) out[r] = RowDistance(w + r * cols, x, cols);
}

inline void LearnRowSse2(double* row, std::size_t cols, const double* x, double a) noexcept {
    const __m128d va = _mm_set1_pd(a);
    std::size_t j = 0;
    for (; j + 2 <= cols; j += 2) {
        const __m128d old = _mm_loadu_pd(row + j);
        _mm_storeu_pd(row + j, _mm_add_pd(old, _mm_mul_pd(va, _mm_sub_pd(_mm_loadu_pd(x + j), old))));
    }
    for (; j < cols; ++j) row[j] = row[j] + a * (x[j] - row[j]);
}
#endif

#if defined(TOPOVANE_AVX_KERNELS)
// Eight rows at once, the four lanes of each in one vector.
__attribute__((target("avx"))) inline void DistancesAvx(const double* w, std::size_t rows, std::size_t cols,
                                                       const double* x, double* out) noexcept {
    const std::size_t quads = cols / 4 * 4;
    std::size_t r = 0;
    for (; r + 8 <= rows; r += 8) {
        __m256d acc[8];
        for (int q = 0; q < 8; ++q) acc[q] = _mm256_setzero_pd();
        for (std::size_t j = 0; j < quads; j += 4) {
            const __m256d xv = _mm256_loadu_pd(x + j);
            for (int q = 0; q < 8; ++q) {
                const __m256d e = _mm256_sub_pd(xv, _mm256_loadu_pd(w + (r + q) * cols + j));
                acc[q] = _mm256_add_pd(acc[q], _mm256_mul_pd(e, e));
            }
        }
        for (int q = 0; q < 8; ++q) {
            double lane[4];
            _mm256_storeu_pd(lane, acc[q]);
            out[r + q] = Finish(lane, w + (r + q) * cols, x, quads, cols);
        }
    }
    for (; r + 4 <= rows; r += 4) {
        __m256d acc[4];
        for (int q = 0; q < 4; ++q) acc[q] = _mm256_setzero_pd();
        for (std::size_t j = 0; j < quads; j += 4) {
            const __m256d xv = _mm256_loadu_pd(x + j);
            for (int q = 0; q < 4; ++q) {
                const __m256d e = _mm256_sub_pd(xv, _mm256_loadu_pd(w + (r + q) * cols + j));
                acc[q] = _mm256_add_pd(acc[q], _mm256_mul_pd(e, e));
            }
        }
        for (int q = 0; q < 4; ++q) {
            double lane[4];
            _mm256_storeu_pd(lane, acc[q]);
            out[r + q] = Finish(lane, w + (r + q) * cols, x, quads, cols);
        }
    }
    for (; r < rows; ++r) out[r] = RowDistance(w + r * cols, x, cols);
}

__attribute__((target("avx"))) inline void LearnRowAvx(double* row, std::size_t cols, const double* x,
                                                      double a) noexcept {
    const __m256d va = _mm256_set1_pd(a);
    std::size_t j = 0;
    for (; j + 4 <= cols; j += 4) {
        const __m256d old = _mm256_loadu_pd(row + j);
        _mm256_storeu_pd(row + j,
                         _mm256_add_pd(old, _mm256_mul_pd(va, _mm256_sub_pd(_mm256_loadu_pd(x + j), old))));
    }
    for (; j < cols; ++j) row[j] = row[j] + a * (x[j] - row[j]);
}

__attribute__((target("avx"))) inline void LearnRowsAvx(double* w, std::size_t count, std::size_t cols,
                                                       const double* x, double rate, const double* factor,
                                                       double common) noexcept {
    for (std::size_t k = 0; k < count; ++k) LearnRowAvx(w + k * cols, cols, x, rate * (factor[k] * common));
}
#endif

}  // namespace Detail

// Whether this processor runs the AVX kernels (the operating system keeping
// their registers included).
inline bool AvxAvailable() noexcept {
#if defined(TOPOVANE_AVX_KERNELS)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

// out[r] = Σ_j (x[j] − w[r][j])², for every row r, as defined above.
inline void Distances(const double* w, std::size_t rows, std::size_t cols, const double* x, double* out,
                      bool avx) noexcept {
    (void)avx;
#if defined(TOPOVANE_AVX_KERNELS)
    if (avx) {
        Detail::DistancesAvx(w, rows, cols, x, out);
        return;
    }
#endif
#if defined(__SSE2__)
    Detail::DistancesSse2(w, rows, cols, x, out);
#else
    for (std::size_t r = 0; r < rows; ++r) out[r] = RowDistance(w + r * cols, x, cols);
#endif
}

// LearnRow for `count` rows one after the other from w, row k by the
// coefficient rate × (factor[k] × common): the units of one grid row, each
// by its neighbourhood value, in one call.
inline void LearnRows(double* w, std::size_t count, std::size_t cols, const double* x, double rate,
                      const double* factor, double common, bool avx) noexcept {
    (void)avx;
#if defined(TOPOVANE_AVX_KERNELS)
    if (avx) {
        Detail::LearnRowsAvx(w, count, cols, x, rate, factor, common);
        return;
    }
#endif
    for (std::size_t k = 0; k < count; ++k) {
        const double a = rate * (factor[k] * common);
        double* row = w + k * cols;
#if defined(__SSE2__)
        Detail::LearnRowSse2(row, cols, x, a);
#else
        for (std::size_t j = 0; j < cols; ++j) row[j] = row[j] + a * (x[j] - row[j]);
#endif
    }
}

// row[j] = row[j] + a × (x[j] − row[j]) for every column j: one weight
// vector moves toward the input.
inline void LearnRow(double* row, std::size_t cols, const double* x, double a, bool avx) noexcept {
    (void)avx;
#if defined(TOPOVANE_AVX_KERNELS)
    if (avx) {
        Detail::LearnRowAvx(row, cols, x, a);
        return;
    }
#endif
#if defined(__SSE2__)
    Detail::LearnRowSse2(row, cols, x, a);
#else
    for (std::size_t j = 0; j < cols; ++j) row[j] = row[j] + a * (x[j] - row[j]);
#endif
}

}  // namespace MapKernels
}  // namespace Norvel

#endif
