#ifndef NORVEL_HOST_SWEEPCOMMAND_H
#define NORVEL_HOST_SWEEPCOMMAND_H

#include <cstdint>
#include <string>
#include <vector>

#include "SweepPlan.h"

namespace NorvelHost {

// The arguments of `norvel sweep`: many training runs of one network, a
// grid (or a sample) of values, on worker processes of this machine.
class SweepCommand {
public:
    // Parses argv[2..argc-1] (argv[1] is "sweep"). False with `error` set.
    bool Parse(int argc, const char* const* argv, std::string& error);
    static std::string Usage();

    bool help = false;
    std::string net;
    std::string patterns;
    std::vector<SweepPlan::Axis> axes;
    std::uint64_t sample = 0;  // 0: the whole grid
    std::uint32_t sampleSeed = 1;
    std::string test;
    std::uint64_t jobs = 0;  // 0: one per core
    std::uint64_t epochs = 1000;
    bool hasGoal = false;
    double goal = 0.0;
    bool shuffle = false;
    std::uint32_t seed = 1;  // shuffled orders of runs without a seed of their own
    std::uint64_t patience = 0;
    bool keepBest = false;
    int precision = 17;
    std::string plugin;
    std::string output;     // the table (CSV); empty or "-": standard output
    std::string best;       // the best run's network
    std::string documents;  // a folder for every run's network
};

}  // namespace NorvelHost

#endif
