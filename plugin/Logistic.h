#ifndef RETROVANE_LOGISTIC_H
#define RETROVANE_LOGISTIC_H

#include <cstdint>
#include <cstring>
#include <limits>

namespace Norvel {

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

}  // namespace Norvel

#endif
