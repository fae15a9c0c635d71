#ifndef RETROVANE_TRACTKERNELS_H
#define RETROVANE_TRACTKERNELS_H

#include <cstddef>

#include "Logistic.h"
#include "TractView.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// Kernels for processors with AVX, compiled for it function by function and
// chosen at run time: the build itself stays at the portable baseline.
#define RETROVANE_AVX_KERNELS 1
#include <immintrin.h>
#endif

// The loops of the learning step over one tract, as TractView describes it:
// `rows` rows of `cols` values each, rows in interleaved pairs. The entry
// points below take a TractView and, where rows learn, their LearnTerms;
// everything in Detail is theirs alone. This file and Logistic.h are the
// only places with vector instructions.
//
// Every value is computed as the learning rule writes it, one rounding per
// operation and in its order: each net input and each sum passed back adds
// its terms one at a time in ascending order. Only the order of the loops
// differs: a vector holds the same column of a pair of rows, one row per
// lane, so that each lane adds its own row's terms in column order, and the
// updates, in which no value depends on another, go two at a time. Products
// and sums are commutative in IEEE arithmetic, so a*b and b*a, a+b and b+a
// are the same value.

// The entry points unpack their views where they are called, so that the
// bodies outside the sweep's loop get their values in registers.
#if defined(__GNUC__)
#define RETROVANE_UNPACK inline __attribute__((always_inline))
#else
#define RETROVANE_UNPACK inline
#endif

namespace Norvel {
namespace TractKernels {

namespace Detail {

// Row r on its own, value by value.
inline double RowNet(const double* w, std::size_t r, std::size_t cols, const double* a, double start) noexcept {
    const double* row = w + TractView::Offset(r, 0, cols);
    double sum = start;
    for (std::size_t s = 0; s < cols; ++s) sum += row[2 * s] * a[s];
    return sum;
}

inline void LearnRow(double* w, double* c, std::size_t r, std::size_t cols, const double* learned, double d,
                     double rate, double momentum) noexcept {
    double* wr = w + TractView::Offset(r, 0, cols);
    double* cr = c + TractView::Offset(r, 0, cols);
    for (std::size_t s = 0; s < cols; ++s) {
        cr[2 * s] = d * learned[s] * rate + momentum * cr[2 * s];
        wr[2 * s] += cr[2 * s];
    }
}

inline double LearnRowNet(double* w, double* c, std::size_t r, std::size_t cols, const double* learned, double d,
                          double rate, double momentum, const double* a, double start) noexcept {
    double* wr = w + TractView::Offset(r, 0, cols);
    double* cr = c + TractView::Offset(r, 0, cols);
    double sum = start;
    for (std::size_t s = 0; s < cols; ++s) {
        cr[2 * s] = d * learned[s] * rate + momentum * cr[2 * s];
        wr[2 * s] += cr[2 * s];
        sum += wr[2 * s] * a[s];
    }
    return sum;
}

#if defined(__SSE2__)
// Q pairs of rows from pair 0 of w: net[0..2Q) = start[0..2Q) + their terms,
// or the activations of those net inputs (`activate`).
template <int Q, bool activate>
inline void NetPairs(const double* w, std::size_t cols, const double* a, const double* start, double* net) noexcept {
    const std::size_t stride = 2 * cols;
    __m128d acc[Q];
    for (int q = 0; q < Q; ++q) acc[q] = _mm_loadu_pd(start + 2 * q);
    for (std::size_t s = 0; s < cols; ++s) {
        const __m128d x = _mm_set1_pd(a[s]);
        for (int q = 0; q < Q; ++q) acc[q] = _mm_add_pd(acc[q], _mm_mul_pd(_mm_loadu_pd(w + q * stride + 2 * s), x));
    }
    for (int q = 0; q < Q; ++q) _mm_storeu_pd(net + 2 * q, activate ? LogisticPair(acc[q]) : acc[q]);
}

// One pair of weights learns: c = d × o × rate + momentum × c; w += c.
// Returns the new weights.
inline __m128d LearnPair(double* wp, double* cp, __m128d d, __m128d o, __m128d vRate, __m128d vMomentum) noexcept {
    const __m128d change = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(d, o), vRate), _mm_mul_pd(vMomentum, _mm_loadu_pd(cp)));
    _mm_storeu_pd(cp, change);
    const __m128d weight = _mm_add_pd(_mm_loadu_pd(wp), change);
    _mm_storeu_pd(wp, weight);
    return weight;
}

// Q pairs of rows learn: c = d × learned × rate + momentum × c; w += c.
template <int Q>
inline void LearnPairs(double* w, double* c, std::size_t cols, const double* learned, const double* delta,
                       double rate, double momentum) noexcept {
    const std::size_t stride = 2 * cols;
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    __m128d d[Q];
    for (int q = 0; q < Q; ++q) d[q] = _mm_loadu_pd(delta + 2 * q);
    for (std::size_t s = 0; s < cols; ++s) {
        const __m128d o = _mm_set1_pd(learned[s]);
        for (int q = 0; q < Q; ++q) LearnPair(w + q * stride + 2 * s, c + q * stride + 2 * s, d[q], o, vRate, vMomentum);
    }
}

// LearnPairs, then the net inputs (or their activations) from the changed
// weights.
template <int Q, bool activate>
inline void LearnNetPairs(double* w, double* c, std::size_t cols, const double* learned, const double* delta,
                          double rate, double momentum, const double* a, const double* start, double* net) noexcept {
    const std::size_t stride = 2 * cols;
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    __m128d d[Q];
    __m128d acc[Q];
    for (int q = 0; q < Q; ++q) {
        d[q] = _mm_loadu_pd(delta + 2 * q);
        acc[q] = _mm_loadu_pd(start + 2 * q);
    }
    for (std::size_t s = 0; s < cols; ++s) {
        const __m128d o = _mm_set1_pd(learned[s]);
        const __m128d x = _mm_set1_pd(a[s]);
        for (int q = 0; q < Q; ++q) {
            const __m128d weight = LearnPair(w + q * stride + 2 * s, c + q * stride + 2 * s, d[q], o, vRate, vMomentum);
            acc[q] = _mm_add_pd(acc[q], _mm_mul_pd(weight, x));
        }
    }
    for (int q = 0; q < Q; ++q) _mm_storeu_pd(net + 2 * q, activate ? LogisticPair(acc[q]) : acc[q]);
}
#endif

#if defined(RETROVANE_AVX_KERNELS)
// LearnNetPairs<4>'s sums for eight rows, two columns to a 256-bit vector:
// the pair's two rows at column s in the low half, at s + 1 in the high
// half, as they lie in memory. The updates are the same operations on wider
// vectors; each lane's terms are still added one column at a time, the low
// half's before the high half's.
__attribute__((target("avx"))) inline void LearnNetBlockAvx(double* w, double* c, std::size_t cols,
                                                           const double* learned, const double* delta,
                                                           double rate, double momentum, const double* a,
                                                           const double* start, double* net) noexcept {
    constexpr int Q = 4;
    const std::size_t stride = 2 * cols;
    const __m256d vRate = _mm256_set1_pd(rate);
    const __m256d vMomentum = _mm256_set1_pd(momentum);
    __m256d d[Q];
    __m128d acc[Q];
    for (int q = 0; q < Q; ++q) {
        d[q] = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(delta + 2 * q));
        acc[q] = _mm_loadu_pd(start + 2 * q);
    }
    std::size_t s = 0;
    for (; s + 2 <= cols; s += 2) {
        // (v[s], v[s + 1]) as (v[s], v[s], v[s + 1], v[s + 1]).
        const __m256d o = _mm256_permute_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(learned + s)), 0xC);
        const __m256d x = _mm256_permute_pd(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(a + s)), 0xC);
        for (int q = 0; q < Q; ++q) {
            double* wp = w + q * stride + 2 * s;
            double* cp = c + q * stride + 2 * s;
            const __m256d change = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(d[q], o), vRate),
                                                 _mm256_mul_pd(vMomentum, _mm256_loadu_pd(cp)));
            _mm256_storeu_pd(cp, change);
            const __m256d weight = _mm256_add_pd(_mm256_loadu_pd(wp), change);
            _mm256_storeu_pd(wp, weight);
            const __m256d term = _mm256_mul_pd(weight, x);
            acc[q] = _mm_add_pd(acc[q], _mm256_castpd256_pd128(term));
            acc[q] = _mm_add_pd(acc[q], _mm256_extractf128_pd(term, 1));
        }
    }
    if (s < cols) {
        const __m128d o = _mm_set1_pd(learned[s]);
        const __m128d x = _mm_set1_pd(a[s]);
        for (int q = 0; q < Q; ++q) {
            const __m128d weight = LearnPair(w + q * stride + 2 * s, c + q * stride + 2 * s,
                                             _mm256_castpd256_pd128(d[q]), o, _mm256_castpd256_pd128(vRate),
                                             _mm256_castpd256_pd128(vMomentum));
            acc[q] = _mm_add_pd(acc[q], _mm_mul_pd(weight, x));
        }
    }
    for (int q = 0; q < Q; ++q) _mm_storeu_pd(net + 2 * q, acc[q]);
}
#endif

}  // namespace Detail

// Whether this processor runs the AVX kernels (the operating system keeping
// their registers included).
inline bool AvxKernelsAvailable() noexcept {
#if defined(RETROVANE_AVX_KERNELS)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

// net[k] = start[k] + Σ_s w[k][s] × a[s], for every row k; start may be net.
// With `activate`, net[k] is then replaced by its logistic activation.
namespace Detail {
template <bool activate>
inline void AddNetInputsBody(const double* w, std::size_t rows, std::size_t cols, const double* a, const double* start,
                             double* net) noexcept {
    std::size_t k = 0;
#if defined(__SSE2__)
    const std::size_t stride = 2 * cols;
    for (; k + 8 <= rows; k += 8) Detail::NetPairs<4, activate>(w + k / 2 * stride, cols, a, start + k, net + k);
    if (k + 4 <= rows) {
        Detail::NetPairs<2, activate>(w + k / 2 * stride, cols, a, start + k, net + k);
        k += 4;
    }
    if (k + 2 <= rows) {
        Detail::NetPairs<1, activate>(w + k / 2 * stride, cols, a, start + k, net + k);
        k += 2;
    }
#endif
    for (; k < rows; ++k) {
        const double sum = Detail::RowNet(w, k, cols, a, start[k]);
        net[k] = activate ? Logistic(sum) : sum;
    }
}
}  // namespace Detail

template <bool activate = false>
RETROVANE_UNPACK void AddNetInputs(const TractView& tract, const double* a, const double* start, double* net) noexcept {
    Detail::AddNetInputsBody<activate>(tract.weights, tract.rows, tract.cols, a, start, net);
}

// Every row k learns with the error term delta[k], from the activations
// `learned`: c[k][s] = delta[k] × learned[s] × rate + momentum × c[k][s];
// w[k][s] += c[k][s].
inline void LearnRows(const TractView& tract, const LearnTerms& terms) noexcept {
    double* w = tract.weights;
    double* c = tract.changes;
    const std::size_t rows = tract.rows;
    const std::size_t cols = tract.cols;
    const double* learned = terms.learned;
    const double* delta = terms.delta;
    const double rate = terms.rate;
    const double momentum = terms.momentum;
    std::size_t k = 0;
#if defined(__SSE2__)
    const std::size_t stride = 2 * cols;
    for (; k + 8 <= rows; k += 8) {
        Detail::LearnPairs<4>(w + k / 2 * stride, c + k / 2 * stride, cols, learned, delta + k, rate, momentum);
    }
    for (; k + 2 <= rows; k += 2) {
        Detail::LearnPairs<1>(w + k / 2 * stride, c + k / 2 * stride, cols, learned, delta + k, rate, momentum);
    }
#endif
    for (; k < rows; ++k) Detail::LearnRow(w, c, k, cols, learned, delta[k], rate, momentum);
}

// LearnRows, each row's net input then added from its changed weights: the
// tract's learning step and the next feed-forward pass in one walk. No row
// depends on another, so the walk may go up or down the matrix (`downwards`):
// alternating, each walk starts where the last one ended, on the rows that
// are still in cache. With `activate`, the activations of the net inputs.
// `avx`: blocks of eight rows through the AVX kernel. Kept out of the
// sweep's loop: inlined there, its registers crowd the small layers' steps.
namespace Detail {
template <bool activate>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
inline void LearnRowsAndAddNetInputsBody(double* w, double* c, std::size_t rows, std::size_t cols,
                                         const double* learned, const double* delta, double rate,
                                         double momentum, const double* a, const double* start, double* net,
                                         bool downwards, bool avx) noexcept {
    (void)avx;  // without SSE2 there is no AVX kernel
    // Rows [0, blocks) go eight at a time, the rest in pairs and alone.
    std::size_t blocks = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const std::size_t stride = 2 * cols;
    blocks = rows - rows % 8;
    auto block = [&](std::size_t b) {
#if defined(RETROVANE_AVX_KERNELS)
        if (avx) {
            Detail::LearnNetBlockAvx(w + b / 2 * stride, c + b / 2 * stride, cols, learned, delta + b, rate, momentum,
                                     a, start + b, net + b);
            if (activate) LogisticInPlace(net + b, 8);
            return;
        }
#endif
        Detail::LearnNetPairs<4, activate>(w + b / 2 * stride, c + b / 2 * stride, cols, learned, delta + b, rate,
                                           momentum, a, start + b, net + b);
    };
    if (!downwards) {
        for (std::size_t b = 0; b < blocks; b += 8) block(b);
    }
    for (k = blocks; k + 2 <= rows; k += 2) {
        Detail::LearnNetPairs<1, activate>(w + k / 2 * stride, c + k / 2 * stride, cols, learned, delta + k, rate,
                                           momentum, a, start + k, net + k);
    }
#endif
    for (; k < rows; ++k) {
        const double sum = Detail::LearnRowNet(w, c, k, cols, learned, delta[k], rate, momentum, a, start[k]);
        net[k] = activate ? Logistic(sum) : sum;
    }
#if defined(__SSE2__)
    if (downwards) {
        for (std::size_t b = blocks; b > 0; b -= 8) block(b - 8);
    }
#endif
}
}  // namespace Detail

template <bool activate = false>
RETROVANE_UNPACK void LearnRowsAndAddNetInputs(const TractView& tract, const LearnTerms& terms, const double* a,
                                               const double* start, double* net, bool downwards = false,
                                               bool avx = false) noexcept {
    Detail::LearnRowsAndAddNetInputsBody<activate>(tract.weights, tract.changes, tract.rows, tract.cols, terms.learned,
                                                   terms.delta, terms.rate, terms.momentum, a, start, net,
                                                   downwards, avx);
}

// The rows learn in ascending order, and sum[s] = Σ_k w[k][s] × delta[k]
// from the weights before (`before` true) or after their change. The first
// row's terms are added to 0.0, as a sum that starts at zero adds them.
// Then, as the last row's terms are added, each sum becomes an error term:
// sum[s] = ((1 - a[s]) × a[s] + addend) × sum[s], the slope of the
// logistic function at the activations `learned` times the sum.
namespace Detail {
template <bool before>
inline void LearnRowsPassingBackBody(double* w, double* c, std::size_t rows, std::size_t cols, const double* learned,
                                     const double* delta, double rate, double momentum, double* sum,
                                     double addend) noexcept {
    std::size_t k = 0;
#if defined(__SSE2__)
    const std::size_t stride = 2 * cols;
    const __m128d vRate = _mm_set1_pd(rate);
    const __m128d vMomentum = _mm_set1_pd(momentum);
    const __m128d vAddend = _mm_set1_pd(addend);
    for (; k + 2 <= rows; k += 2) {
        double* wp = w + k / 2 * stride;
        double* cp = c + k / 2 * stride;
        const __m128d d = _mm_loadu_pd(delta + k);
        const bool first = k == 0;
        const bool last = k + 2 == rows;
        // The pair's two rows at one column: its terms of the sum, rows k and k + 1.
        auto column = [&](std::size_t s) {
            const __m128d old = _mm_loadu_pd(wp + 2 * s);
            const __m128d change = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(d, _mm_set1_pd(learned[s])), vRate),
                                              _mm_mul_pd(vMomentum, _mm_loadu_pd(cp + 2 * s)));
            const __m128d weight = _mm_add_pd(old, change);
            _mm_storeu_pd(cp + 2 * s, change);
            _mm_storeu_pd(wp + 2 * s, weight);
            return _mm_mul_pd(before ? old : weight, d);
        };
        std::size_t s = 0;
        for (; s + 2 <= cols; s += 2) {
            const __m128d t0 = column(s);
            const __m128d t1 = column(s + 1);
            __m128d partial = first ? _mm_setzero_pd() : _mm_loadu_pd(sum + s);
            partial = _mm_add_pd(partial, _mm_unpacklo_pd(t0, t1));  // row k at s and s + 1
            partial = _mm_add_pd(partial, _mm_unpackhi_pd(t0, t1));  // row k + 1
            if (last) {
                const __m128d x = _mm_loadu_pd(learned + s);
                partial = _mm_mul_pd(LogisticSlopePair(x, vAddend), partial);
            }
            _mm_storeu_pd(sum + s, partial);
        }
        if (s < cols) {
            double t[2];
            _mm_storeu_pd(t, column(s));
            const double total = ((first ? 0.0 : sum[s]) + t[0]) + t[1];
            sum[s] = last ? LogisticSlope(learned[s], addend) * total : total;
        }
    }
#endif
    for (; k < rows; ++k) {
        double* wr = w + TractView::Offset(k, 0, cols);
        double* cr = c + TractView::Offset(k, 0, cols);
        const double d = delta[k];
        const bool first = k == 0;
        const bool last = k + 1 == rows;
        std::size_t s = 0;
#if defined(__SSE2__)
        // An odd last row, alone in its pair: two columns at a time, so that
        // the sums, which the next steps read in pairs, are stored in pairs.
        const __m128d vd = _mm_set1_pd(d);
        for (; s + 2 <= cols; s += 2) {
            double* wp = wr + 2 * s;
            double* cp = cr + 2 * s;
            const __m128d old = _mm_loadh_pd(_mm_load_sd(wp), wp + 2);
            const __m128d x = _mm_loadu_pd(learned + s);
            const __m128d change = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(vd, x), vRate),
                                              _mm_mul_pd(vMomentum, _mm_loadh_pd(_mm_load_sd(cp), cp + 2)));
            const __m128d weight = _mm_add_pd(old, change);
            _mm_store_sd(cp, change);
            _mm_storeh_pd(cp + 2, change);
            _mm_store_sd(wp, weight);
            _mm_storeh_pd(wp + 2, weight);
            __m128d total = _mm_add_pd(first ? _mm_setzero_pd() : _mm_loadu_pd(sum + s),
                                       _mm_mul_pd(before ? old : weight, vd));
            if (last) total = _mm_mul_pd(LogisticSlopePair(x, vAddend), total);
            _mm_storeu_pd(sum + s, total);
        }
#endif
        for (; s < cols; ++s) {
            const double partial = first ? 0.0 : sum[s];
            const double old = wr[2 * s];
            cr[2 * s] = d * learned[s] * rate + momentum * cr[2 * s];
            wr[2 * s] += cr[2 * s];
            const double total = partial + (before ? old : wr[2 * s]) * d;
            sum[s] = last ? LogisticSlope(learned[s], addend) * total : total;
        }
    }
}
}  // namespace Detail

template <bool before>
RETROVANE_UNPACK void LearnRowsPassingBack(const TractView& tract, const LearnTerms& terms, double* sum,
                                           double addend) noexcept {
    Detail::LearnRowsPassingBackBody<before>(tract.weights, tract.changes, tract.rows, tract.cols, terms.learned,
                                             terms.delta, terms.rate, terms.momentum, sum, addend);
}

// The output layer's error terms, delta[k] = ((1 - a[k]) × a[k] + addend) ×
// (target[k] - a[k]), stored in pairs as the next steps read them; returns
// the sum of the squared errors, added in ascending order.
inline double OutputErrors(const double* a, const double* target, double* delta, std::size_t n,
                           double addend) noexcept {
    double squares = 0.0;
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d vAddend = _mm_set1_pd(addend);
    for (; k + 2 <= n; k += 2) {
        const __m128d x = _mm_loadu_pd(a + k);
        const __m128d e = _mm_sub_pd(_mm_loadu_pd(target + k), x);
        _mm_storeu_pd(delta + k, _mm_mul_pd(LogisticSlopePair(x, vAddend), e));
        const __m128d e2 = _mm_mul_pd(e, e);
        squares += _mm_cvtsd_f64(e2);
        squares += _mm_cvtsd_f64(_mm_unpackhi_pd(e2, e2));
    }
#endif
    for (; k < n; ++k) {
        const double e = target[k] - a[k];
        delta[k] = LogisticSlope(a[k], addend) * e;
        squares += e * e;
    }
    return squares;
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
