#ifndef RETROVANE_LOGISTIC_H
#define RETROVANE_LOGISTIC_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Norvel {

// The constants of PortableExp, shared by its two-lane form.
namespace ExpConstants {
constexpr double kOverflow = 7.09782712893383973096e+02;    // above: +inf
constexpr double kUnderflow = -7.45133219101941108420e+02;  // below: 0
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // trailing zeros: k * kLn2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kP1 = 1.66666666666666019037e-01;
constexpr double kP2 = -2.77777777770155933842e-03;
constexpr double kP3 = 6.61375632143793436117e-05;
constexpr double kP4 = -1.65339022054652515390e-06;
constexpr double kP5 = 4.13813679705723846039e-08;
}  // namespace ExpConstants

// e^x in plain IEEE double arithmetic, so that it gives the same bits on
// every platform: the C libraries' exp functions differ in the last bit for
// about one argument in a thousand (glibc and MinGW-w64 do), and a trained
// network would then be saved differently on Linux and Windows. Error below
// one unit in the last place.
//
// Method and coefficients of fdlibm's e_exp.c (Sun Microsystems, freely
// distributable): x = k ln2 + r with |r| <= ln2/2, e^r from a rational
// approximation, then scaled by 2^k with exact power-of-two products.
inline double PortableExp(double x) {
    using namespace ExpConstants;
    if (!(x == x)) return x;  // NaN
    if (x > kOverflow) return std::numeric_limits<double>::infinity();
    if (x < kUnderflow) return 0.0;
    if (x > -0x1p-28 && x < 0x1p-28) return 1.0 + x;

    // k = x / ln2 rounded to nearest, without depending on the rounding mode.
    const double kd = x * kInvLn2 + (x < 0 ? -0.5 : 0.5);
    const int k = static_cast<int>(kd);  // truncation toward zero
    const double hi = x - k * kLn2Hi;
    const double lo = k * kLn2Lo;
    const double r = hi - lo;

    const double t = r * r;
    const double c = r - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
    const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);

    // y * 2^k, built from exponent bits. For results below the normal range
    // the scaling is split so that only the last product rounds.
    auto power = [](int e) {
        const std::uint64_t bits = static_cast<std::uint64_t>(e + 1023) << 52;
        double p;
        std::memcpy(&p, &bits, sizeof p);
        return p;
    };
    if (k > 1023) return y * 2.0 * power(k - 1);
    if (k >= -1021) return y * power(k);
    return y * power(k + 1000) * 0x1p-1000;
}

// The logistic activation 1 / (1 + e^-x).
inline double Logistic(double x) { return 1.0 / (1.0 + PortableExp(-x)); }

#if defined(__SSE2__)
// Two logistic activations at once: PortableExp's operations, one for one,
// on both lanes of a vector, so each lane gives Logistic's bits. Lanes whose
// argument takes one of PortableExp's special branches (NaN, beyond ±708,
// below 2^-28 in magnitude) are computed one by one.
inline __m128d LogisticPair(__m128d net) {
    using namespace ExpConstants;
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d x = _mm_xor_pd(net, sign);
    const __m128d magnitude = _mm_andnot_pd(sign, x);
    const __m128d plain =
        _mm_and_pd(_mm_cmple_pd(magnitude, _mm_set1_pd(708.0)), _mm_cmpge_pd(magnitude, _mm_set1_pd(0x1p-28)));
    if (_mm_movemask_pd(plain) != 3) {
        double v[2];
        _mm_storeu_pd(v, net);
        return _mm_set_pd(Logistic(v[1]), Logistic(v[0]));
    }
    // |x| <= 708 keeps k within [-1021, 1021]: the plain scaling by 2^k.
    const __m128d half = _mm_or_pd(_mm_and_pd(x, sign), _mm_set1_pd(0.5));
    const __m128d kd = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(kInvLn2)), half);
    const __m128i k = _mm_cvttpd_epi32(kd);  // truncation toward zero
    const __m128d kf = _mm_cvtepi32_pd(k);
    const __m128d hi = _mm_sub_pd(x, _mm_mul_pd(kf, _mm_set1_pd(kLn2Hi)));
    const __m128d lo = _mm_mul_pd(kf, _mm_set1_pd(kLn2Lo));
    const __m128d r = _mm_sub_pd(hi, lo);
    const __m128d t = _mm_mul_pd(r, r);
    __m128d p = _mm_add_pd(_mm_set1_pd(kP4), _mm_mul_pd(t, _mm_set1_pd(kP5)));
    p = _mm_add_pd(_mm_set1_pd(kP3), _mm_mul_pd(t, p));
    p = _mm_add_pd(_mm_set1_pd(kP2), _mm_mul_pd(t, p));
    p = _mm_add_pd(_mm_set1_pd(kP1), _mm_mul_pd(t, p));
    const __m128d c = _mm_sub_pd(r, _mm_mul_pd(t, p));
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d q = _mm_div_pd(_mm_mul_pd(r, c), _mm_sub_pd(_mm_set1_pd(2.0), c));
    const __m128d y = _mm_sub_pd(one, _mm_sub_pd(_mm_sub_pd(lo, q), hi));
    // 2^k from exponent bits: k + 1023 into bits 52 to 62 of each lane.
    const __m128i e = _mm_add_epi32(k, _mm_set1_epi32(1023));
    const __m128d power = _mm_castsi128_pd(_mm_slli_epi64(_mm_shuffle_epi32(e, _MM_SHUFFLE(1, 1, 0, 0)), 52));
    return _mm_div_pd(one, _mm_add_pd(one, _mm_mul_pd(y, power)));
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
