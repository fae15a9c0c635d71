#ifndef RETROVANE_LOGISTIC_H
#define RETROVANE_LOGISTIC_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ExpTable.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Norvel {

// The constants of PortableExp, shared by its two-lane form.
namespace ExpConstants {
constexpr double kOverflow = 7.09782712893383973096e+02;    // above: +inf
constexpr double kUnderflow = -7.45133219101941108420e+02;  // below: 0
constexpr double kPlain = 708.0;  // |x| up to here: 2^k needs no care
constexpr double kInvLn2N = 0x1.71547652b82fep+7;  // 128 / ln 2
constexpr double kShift = 0x1.8p52;  // x + kShift rounds x to an integer, kept in the low bits
constexpr double kLn2HiN = 0x1.62e42fefa0000p-8;  // ln 2 / 128 in 36 bits: k * kLn2HiN is exact
constexpr double kLn2LoN = 0x1.cf79abc9e3b3ap-47;  // the rest of ln 2 / 128
constexpr double kC2 = 0.5;
constexpr double kC3 = 0x1.5555555555555p-3;  // 1/6
constexpr double kC4 = 0x1.5555555555555p-5;  // 1/24
constexpr double kC5 = 0x1.1111111111111p-7;  // 1/120
}  // namespace ExpConstants

// e^x in plain IEEE double arithmetic, so that it gives the same bits on
// every platform: the C libraries' exp functions differ in the last bit for
// about one argument in a thousand (glibc and MinGW-w64 do), and a trained
// network would then be saved differently on Linux and Windows. Error within
// one unit in the last place (about half a unit but for the table's and the
// polynomial's few 2^-60).
//
// x = (128 m + j) ln2/128 + r with |r| <= ln2/256; e^x = 2^m 2^(j/128) e^r,
// 2^(j/128) from a table with its rounding error, e^r - 1 from its Taylor
// polynomial to r^5 (the first term left out is below 2^-60). No division
// and a short chain of dependent operations: the learning step waits for
// every activation in turn.
inline double PortableExp(double x) {
    using namespace ExpConstants;
    if (!(x == x)) return x;  // NaN
    if (x > kOverflow) return std::numeric_limits<double>::infinity();
    if (x < kUnderflow) return 0.0;

    // n = 128 m + j = x · 128/ln2 rounded to nearest, in the low bits of kd.
    const double kd = x * kInvLn2N + kShift;
    std::uint64_t kbits;
    std::memcpy(&kbits, &kd, sizeof kbits);
    const double n = kd - kShift;
    const double r = (x - n * kLn2HiN) - n * kLn2LoN;
    const ExpTable::Entry& entry = ExpTable::kEntries[kbits & 127u];
    // The entry's bits with m added to the exponent (two's complement n,
    // shifted: its low 7 bits fall on those the entry left out).
    std::uint64_t scaleBits = entry.scaleBits + (kbits << 45);

    const double r2 = r * r;
    const double tail = ((entry.tail + r) + r2 * (kC2 + r * kC3)) + (r2 * r2) * (kC4 + r * kC5);
    auto asDouble = [](std::uint64_t bits) {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    };
    if (x > kPlain) {
        // 2^m may be 2^1024: scaled by half, then doubled.
        const double scale = asDouble(scaleBits - (std::uint64_t{1} << 52));
        return 2.0 * (scale + scale * tail);
    }
    if (x < -kPlain) {
        // Below the normal range: computed 2^1022 times larger, so that only
        // the last product rounds to a subnormal.
        const double scale = asDouble(scaleBits + (std::uint64_t{1022} << 52));
        return (scale + scale * tail) * 0x1p-1022;
    }
    const double scale = asDouble(scaleBits);
    return scale + scale * tail;
}

// The logistic activation 1 / (1 + e^-x).
inline double Logistic(double x) { return 1.0 / (1.0 + PortableExp(-x)); }

#if defined(__SSE2__)
// Two logistic activations at once: PortableExp's operations, one for one,
// on both lanes of a vector, so each lane gives Logistic's bits. Lanes whose
// argument takes one of PortableExp's special branches (NaN, beyond ±708)
// are computed one by one.
inline __m128d LogisticPair(__m128d net) {
    using namespace ExpConstants;
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d x = _mm_xor_pd(net, sign);
    if (_mm_movemask_pd(_mm_cmple_pd(_mm_andnot_pd(sign, x), _mm_set1_pd(kPlain))) != 3) {
        double v[2];
        _mm_storeu_pd(v, net);
        return _mm_set_pd(Logistic(v[1]), Logistic(v[0]));
    }
    const __m128d kd = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kInvLn2N)), _mm_set1_pd(kShift));
    const __m128i kbits = _mm_castpd_si128(kd);
    const __m128d n = _mm_sub_pd(kd, _mm_set1_pd(kShift));
    const __m128d r =
        _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(n, _mm_set1_pd(kLn2HiN))), _mm_mul_pd(n, _mm_set1_pd(kLn2LoN)));
    // Each lane's entry, tail and scale bits, in one load.
    const int j0 = _mm_cvtsi128_si32(kbits) & 127;
    const int j1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(kbits, _MM_SHUFFLE(3, 2, 3, 2))) & 127;
    const __m128i e0 = _mm_load_si128(reinterpret_cast<const __m128i*>(&ExpTable::kEntries[j0]));
    const __m128i e1 = _mm_load_si128(reinterpret_cast<const __m128i*>(&ExpTable::kEntries[j1]));
    const __m128d entryTail = _mm_castsi128_pd(_mm_unpacklo_epi64(e0, e1));
    const __m128d scale = _mm_castsi128_pd(_mm_add_epi64(_mm_unpackhi_epi64(e0, e1), _mm_slli_epi64(kbits, 45)));

    const __m128d r2 = _mm_mul_pd(r, r);
    const __m128d low = _mm_add_pd(_mm_set1_pd(kC2), _mm_mul_pd(r, _mm_set1_pd(kC3)));
    const __m128d high = _mm_add_pd(_mm_set1_pd(kC4), _mm_mul_pd(r, _mm_set1_pd(kC5)));
    const __m128d tail = _mm_add_pd(_mm_add_pd(_mm_add_pd(entryTail, r), _mm_mul_pd(r2, low)),
                                    _mm_mul_pd(_mm_mul_pd(r2, r2), high));
    const __m128d y = _mm_add_pd(scale, _mm_mul_pd(scale, tail));
    const __m128d one = _mm_set1_pd(1.0);
    return _mm_div_pd(one, _mm_add_pd(one, y));
}
#endif

// The slope of the logistic function at activation a, (1 - a) × a, plus the
// addend that keeps learning going where the slope vanishes.
inline double LogisticSlope(double a, double addend) noexcept { return (1.0 - a) * a + addend; }
#if defined(__SSE2__)
inline __m128d LogisticSlopePair(__m128d a, __m128d addend) noexcept {
    return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), a), addend);
}
#endif

// Replaces every value of v[0..n) by its logistic activation.
inline void LogisticInPlace(double* v, std::size_t n) {
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 2 <= n; k += 2) _mm_storeu_pd(v + k, LogisticPair(_mm_loadu_pd(v + k)));
    if (k < n) _mm_store_sd(v + k, LogisticPair(_mm_load1_pd(v + k)));
#else
    for (; k < n; ++k) v[k] = Logistic(v[k]);
#endif
}

}  // namespace Norvel

#endif
