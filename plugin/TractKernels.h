#ifndef RETROVANE_TRACTKERNELS_H
#define RETROVANE_TRACTKERNELS_H

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The loops of the learning step over one tract: a matrix of `rows` rows of
// `cols` values each, stored row after row.
//
// Every value is computed as the learning rule writes it, one rounding per
// operation and in its order: each net input and each sum passed back adds
// its terms one at a time in ascending order. Only the order of the loops
// differs: the vector forms work on two columns of one row (the updates, in
// which no value depends on another), or on two rows at once, each lane one
// row (the net inputs, so that each lane still adds in column order).
// Products and sums are commutative in IEEE arithmetic, so a*b and b*a, a+b
// and b+a are the same value.

namespace Norvel {
namespace TractKernels {

#if defined(__SSE2__)
namespace Detail {

// net[0..2P) = start[0..2P) + rows 0..2P times a; lane j of acc[p] is row
// 2p + j.
template <int P>
inline void NetBlock(const double* w, std::size_t cols, const double* a, const double* start, double* net) noexcept {
    __m128d acc[P];
    for (int p = 0; p < P; ++p) acc[p] = _mm_loadu_pd(start + 2 * p);
    std::size_t s = 0;
    for (; s + 2 <= cols; s += 2) {
        const __m128d x = _mm_loadu_pd(a + s);
        for (int p = 0; p < P; ++p) {
            const double* r = w + static_cast<std::size_t>(2 * p) * cols + s;
            const __m128d even = _mm_mul_pd(_mm_loadu_pd(r), x);
            const __m128d odd = _mm_mul_pd(_mm_loadu_pd(r + cols), x);
            acc[p] = _mm_add_pd(acc[p], _mm_unpacklo_pd(even, odd));  // column s
            acc[p] = _mm_add_pd(acc[p], _mm_unpackhi_pd(even, odd));  // column s + 1
        }
    }
    if (s < cols) {
        const __m128d x = _mm_set1_pd(a[s]);
        for (int p = 0; p < P; ++p) {
            const double* r = w + static_cast<std::size_t>(2 * p) * cols + s;
            acc[p] = _mm_add_pd(acc[p], _mm_mul_pd(_mm_set_pd(r[cols], r[0]), x));
        }
    }
    for (int p = 0; p < P; ++p) _mm_storeu_pd(net + 2 * p, acc[p]);
}

// The weight changes of rows 0..2P from the error terms and the activations
// they were learned from, then, from the changed weights, their net inputs.
template <int P>
inline void LearnNetBlock(double* w, double* c, std::size_t cols, const double* learned, const double* delta,
                          double rate, double momentum, const double* a, const double* start, double* net) noexcept {
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    __m128d acc[P];
    __m128d d[2 * P];
    for (int p = 0; p < P; ++p) acc[p] = _mm_loadu_pd(start + 2 * p);
    for (int j = 0; j < 2 * P; ++j) d[j] = _mm_set1_pd(delta[j]);
    std::size_t s = 0;
    for (; s + 2 <= cols; s += 2) {
        const __m128d x = _mm_loadu_pd(a + s);
        const __m128d o = _mm_loadu_pd(learned + s);
        __m128d product[2 * P];
        for (int j = 0; j < 2 * P; ++j) {
            double* wr = w + static_cast<std::size_t>(j) * cols + s;
            double* cr = c + static_cast<std::size_t>(j) * cols + s;
            const __m128d change =
                _mm_add_pd(_mm_mul_pd(_mm_mul_pd(d[j], o), vRate), _mm_mul_pd(vMomentum, _mm_loadu_pd(cr)));
            _mm_storeu_pd(cr, change);
            const __m128d weight = _mm_add_pd(_mm_loadu_pd(wr), change);
            _mm_storeu_pd(wr, weight);
            product[j] = _mm_mul_pd(weight, x);
        }
        for (int p = 0; p < P; ++p) {
            acc[p] = _mm_add_pd(acc[p], _mm_unpacklo_pd(product[2 * p], product[2 * p + 1]));
            acc[p] = _mm_add_pd(acc[p], _mm_unpackhi_pd(product[2 * p], product[2 * p + 1]));
        }
    }
    if (s < cols) {
        double product[2 * P];
        for (int j = 0; j < 2 * P; ++j) {
            double& wr = w[static_cast<std::size_t>(j) * cols + s];
            double& cr = c[static_cast<std::size_t>(j) * cols + s];
            cr = delta[j] * learned[s] * rate + momentum * cr;
            wr += cr;
            product[j] = wr * a[s];
        }
        for (int p = 0; p < P; ++p) acc[p] = _mm_add_pd(acc[p], _mm_set_pd(product[2 * p + 1], product[2 * p]));
    }
    for (int p = 0; p < P; ++p) _mm_storeu_pd(net + 2 * p, acc[p]);
}

}  // namespace Detail
#endif

// net[k] = start[k] + Σ_s w[k][s] × a[s], for every row k; start may be net.
inline void AddNetInputs(const double* w, std::size_t rows, std::size_t cols, const double* a, const double* start,
                         double* net) noexcept {
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= rows; k += 8) Detail::NetBlock<4>(w + k * cols, cols, a, start + k, net + k);
    if (k + 4 <= rows) {
        Detail::NetBlock<2>(w + k * cols, cols, a, start + k, net + k);
        k += 4;
    }
    if (k + 2 <= rows) {
        Detail::NetBlock<1>(w + k * cols, cols, a, start + k, net + k);
        k += 2;
    }
#endif
    for (; k < rows; ++k) {
        const double* r = w + k * cols;
        double sum = start[k];
        for (std::size_t s = 0; s < cols; ++s) sum += r[s] * a[s];
        net[k] = sum;
    }
}

// One row learns: c[s] = d × learned[s] × rate + momentum × c[s]; w[s] += c[s].
inline void LearnRow(double* w, double* c, std::size_t cols, const double* learned, double d, double rate,
                     double momentum) noexcept {
    std::size_t s = 0;
#if defined(__SSE2__)
    const __m128d vd = _mm_set1_pd(d);
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    for (; s + 2 <= cols; s += 2) {
        const __m128d change = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(vd, _mm_loadu_pd(learned + s)), vRate),
                                          _mm_mul_pd(vMomentum, _mm_loadu_pd(c + s)));
        _mm_storeu_pd(c + s, change);
        _mm_storeu_pd(w + s, _mm_add_pd(_mm_loadu_pd(w + s), change));
    }
#endif
    for (; s < cols; ++s) {
        c[s] = d * learned[s] * rate + momentum * c[s];
        w[s] += c[s];
    }
}

// Every row k learns with the error term delta[k].
inline void LearnRows(double* w, double* c, std::size_t rows, std::size_t cols, const double* learned,
                      const double* delta, double rate, double momentum) noexcept {
    for (std::size_t k = 0; k < rows; ++k) LearnRow(w + k * cols, c + k * cols, cols, learned, delta[k], rate, momentum);
}

// LearnRows, each row's net input then added from its changed weights: the
// tract's learning step and the next feed-forward pass in one walk. No row
// depends on another, so the walk may go up or down the matrix (`downwards`):
// alternating, each walk starts where the last one ended, on the rows that
// are still in cache.
inline void LearnRowsAndAddNetInputs(double* w, double* c, std::size_t rows, std::size_t cols,
                                     const double* learned, const double* delta, double rate, double momentum,
                                     const double* a, const double* start, double* net,
                                     bool downwards = false) noexcept {
    // Rows [0, blocks) go four at a time, the rest one by one (or two).
    std::size_t blocks = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    blocks = rows - rows % 4;
    auto block = [&](std::size_t b) {
        Detail::LearnNetBlock<2>(w + b * cols, c + b * cols, cols, learned, delta + b, rate, momentum, a, start + b,
                                 net + b);
    };
    if (!downwards) {
        for (std::size_t b = 0; b < blocks; b += 4) block(b);
    }
    k = blocks;
    if (k + 2 <= rows) {
        Detail::LearnNetBlock<1>(w + k * cols, c + k * cols, cols, learned, delta + k, rate, momentum, a, start + k,
                                 net + k);
        k += 2;
    }
#endif
    for (; k < rows; ++k) {
        double* wr = w + k * cols;
        double* cr = c + k * cols;
        const double d = delta[k];
        double sum = start[k];
        for (std::size_t s = 0; s < cols; ++s) {
            cr[s] = d * learned[s] * rate + momentum * cr[s];
            wr[s] += cr[s];
            sum += wr[s] * a[s];
        }
        net[k] = sum;
    }
#if defined(__SSE2__)
    if (downwards) {
        for (std::size_t b = blocks; b > 0; b -= 4) block(b - 4);
    }
#endif
}

// The rows learn in ascending order, and sum[s] = Σ_k w[k][s] × delta[k]
// from the weights before (`before` true) or after their change. The first
// row's terms are added to 0.0, as a sum that starts at zero adds them.
template <bool before>
inline void LearnRowsPassingBack(double* w, double* c, std::size_t rows, std::size_t cols, const double* learned,
                                 const double* delta, double rate, double momentum, double* sum) noexcept {
    for (std::size_t k = 0; k < rows; ++k) {
        double* wr = w + k * cols;
        double* cr = c + k * cols;
        const double d = delta[k];
        const bool first = k == 0;
        std::size_t s = 0;
#if defined(__SSE2__)
        const __m128d vd = _mm_set1_pd(d);
        const __m128d vRate = _mm_set1_pd(rate);
        const __m128d vMomentum = _mm_set1_pd(momentum);
        for (; s + 2 <= cols; s += 2) {
            const __m128d old = _mm_loadu_pd(wr + s);
            const __m128d change = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(vd, _mm_loadu_pd(learned + s)), vRate),
                                              _mm_mul_pd(vMomentum, _mm_loadu_pd(cr + s)));
            const __m128d weight = _mm_add_pd(old, change);
            _mm_storeu_pd(cr + s, change);
            _mm_storeu_pd(wr + s, weight);
            const __m128d partial = first ? _mm_setzero_pd() : _mm_loadu_pd(sum + s);
            _mm_storeu_pd(sum + s, _mm_add_pd(partial, _mm_mul_pd(before ? old : weight, vd)));
        }
#endif
        for (; s < cols; ++s) {
            const double partial = first ? 0.0 : sum[s];
            const double old = wr[s];
            cr[s] = d * learned[s] * rate + momentum * cr[s];
            wr[s] += cr[s];
            sum[s] = partial + (before ? old : wr[s]) * d;
        }
    }
}

// Bias changes with momentum: change[k] = delta[k] × rate + momentum ×
// change[k]; bias[k] += change[k].
inline void LearnBiases(double* bias, double* change, const double* delta, std::size_t n, double rate,
                        double momentum) noexcept {
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    for (; k + 2 <= n; k += 2) {
        const __m128d ch = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(delta + k), vRate),
                                      _mm_mul_pd(vMomentum, _mm_loadu_pd(change + k)));
        _mm_storeu_pd(change + k, ch);
        _mm_storeu_pd(bias + k, _mm_add_pd(_mm_loadu_pd(bias + k), ch));
    }
#endif
    for (; k < n; ++k) {
        change[k] = delta[k] * rate + momentum * change[k];
        bias[k] += change[k];
    }
}

// Error terms from the sums passed back: sum[s] = ((1 - a[s]) × a[s] +
// addend) × sum[s], the slope of the logistic function times the sum.
inline void ScaleBySlopes(double* sum, const double* a, std::size_t n, double addend) noexcept {
    std::size_t s = 0;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d vAddend = _mm_set1_pd(addend);
    for (; s + 2 <= n; s += 2) {
        const __m128d x = _mm_loadu_pd(a + s);
        const __m128d slope = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, x), x), vAddend);
        _mm_storeu_pd(sum + s, _mm_mul_pd(slope, _mm_loadu_pd(sum + s)));
    }
#endif
    for (; s < n; ++s) sum[s] = ((1.0 - a[s]) * a[s] + addend) * sum[s];
}

// to[0..n) = from[0..n), without a library call for the few values of a
// small layer.
inline void CopyValues(double* to, const double* from, std::size_t n) noexcept {
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) _mm_storeu_pd(to + k, _mm_loadu_pd(from + k));
#endif
    for (; k < n; ++k) to[k] = from[k];
}

}  // namespace TractKernels
}  // namespace Norvel

#endif
