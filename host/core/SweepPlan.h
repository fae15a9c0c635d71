#ifndef NORVEL_HOST_SWEEPPLAN_H
#define NORVEL_HOST_SWEEPPLAN_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NorvelHost {

// The runs of a sweep: every combination of the values of its axes (a grid),
// or a sample of them drawn with a seed. An axis is a General parameter by
// name, "seed" (the seed the run's first weights are drawn with) or
// "hidden" (the widths of the hidden layers: "8", "8x2", "16-8" for two).
class SweepPlan {
public:
    // More runs than this are refused: each is a whole training run.
    static constexpr std::size_t kMaxRuns = 100000;

    struct Axis {
        std::string name;
        std::vector<std::string> values;
    };
    // One run: a value for each axis, in the axes' order.
    using Run = std::vector<std::pair<std::string, std::string>>;

    // "NAME=V1,V2,..." where a value "A..B" stands for the whole numbers
    // from A to B. False, with `error`, for anything else.
    static bool ParseAxis(const std::string& text, Axis& axis, std::string& error);

    // Every combination, the first axis changing slowest.
    static bool Grid(const std::vector<Axis>& axes, std::vector<Run>& runs, std::string& error);
    // `count` runs, each axis's value drawn uniformly and independently
    // with `seed`: the same seed gives the same runs.
    static bool Sample(const std::vector<Axis>& axes, std::size_t count, std::uint32_t seed, std::vector<Run>& runs,
                       std::string& error);

    // "hidden" values: the layers, each WIDTH or WIDTHxHEIGHT, joined by '-'.
    static bool ParseHidden(const std::string& text, std::vector<std::pair<std::uint32_t, std::uint32_t>>& layers,
                            std::string& error);
};

}  // namespace NorvelHost

#endif
