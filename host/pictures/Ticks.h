#ifndef NORVEL_PICTURES_TICKS_H
#define NORVEL_PICTURES_TICKS_H

#include <vector>

namespace NorvelPictures {

// Tick values for an axis: round numbers (1, 2 or 5 times a power of ten)
// that cover a range, or the powers of ten of a logarithmic axis.
class Ticks {
public:
    // Widens [low, high] to whole steps and gives the ticks from low to high,
    // about `count` of them. An empty or reversed range becomes one around low.
    static std::vector<double> Linear(double& low, double& high, int count);
    // Widens [low, high] (both positive) to whole decades and gives each one;
    // over three decades or fewer, to 1, 2 or 5 times a power of ten, with
    // a tick at each of those between.
    static std::vector<double> Decades(double& low, double& high);
};

}  // namespace NorvelPictures

#endif
