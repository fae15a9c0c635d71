/*
 * Chooses round axis ticks. Both methods also overwrite the caller's limits with the first and
 * last tick, so a caller that needs its own range afterwards must pass copies.
 */
#include "Ticks.h"

#include <cmath>

namespace NorvelPictures {

std::vector<double> Ticks::Linear(double& low, double& high, int count) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        low = 0.0;
        high = 1.0;
    }
    // Equal limits are spread by a tenth of their size: 5 and 5 become 4.5 and 5.5, while 0 and 0
    // become -1 and 1.
    if (!(high > low)) {
        const double pad = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
        low -= pad;
        high += pad;
    }
    if (count < 1) count = 1;
    const double raw = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // Takes the first round step not below raw: 0 to 7 with a count of 6 gives raw 1.17, step 2
    // and ticks 0 to 8.
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) break;
    }
    // The 1e-9 keeps a limit that is already a multiple of the step from moving one step further
    // through rounding.
    const double first = std::floor(low / step + 1e-9);
    const double last = std::ceil(high / step - 1e-9);
    low = first * step;
    high = last * step;
    std::vector<double> ticks;
    for (double k = first; k <= last + 0.5 && ticks.size() < 100; k += 1.0) ticks.push_back(k * step);
    return ticks;
}

std::vector<double> Ticks::Decades(double& low, double& high) {
    double first = std::floor(std::log10(low) + 1e-9);
    double last = std::ceil(std::log10(high) - 1e-9);
    if (last <= first) last = first + 1.0;
    if (last - first <= 3) {
        // Few decades: the axis from 1, 2 or 5 times a power of ten to
        // another, a tick at each of them.
        std::vector<double> steps;
        for (double k = first - 1; k <= last; k += 1.0) {
            for (double m : {1.0, 2.0, 5.0}) steps.push_back(m * std::pow(10.0, k));
        }
        // a ends at the last step not above low, b at the first not below high: 0.3 to 40 gives
        // 0.2 to 50.
        std::size_t a = 0;
        while (a + 1 < steps.size() && steps[a + 1] <= low * (1 + 1e-9)) ++a;
        std::size_t b = steps.size() - 1;
        while (b > a + 1 && steps[b - 1] >= high * (1 - 1e-9)) --b;
        low = steps[a];
        high = steps[b];
        return std::vector<double>(steps.begin() + static_cast<std::ptrdiff_t>(a),
                                   steps.begin() + static_cast<std::ptrdiff_t>(b) + 1);
    }
    // Very wide ranges keep every other decade, and so on.
    double every = std::ceil((last - first) / 10.0);
    if (every < 1.0) every = 1.0;
    // Exponents become multiples of `every`: 24 decades from -12 to 12 get a tick at every third.
    first = std::floor(first / every) * every;
    last = std::ceil(last / every) * every;
    low = std::pow(10.0, first);
    high = std::pow(10.0, last);
    std::vector<double> ticks;
    for (double k = first; k <= last + 0.5; k += every) ticks.push_back(std::pow(10.0, k));
    return ticks;
}

}  // namespace NorvelPictures
