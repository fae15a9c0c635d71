#ifndef NORVEL_HOST_SWEEPPOOL_H
#define NORVEL_HOST_SWEEPPOOL_H

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "SweepRun.h"

namespace NorvelHost {

// The runs of a sweep on worker processes forked from this one, once
// everything they share (the module, the network, the patterns) is loaded:
// each worker takes the next run as soon as it is free and sends its result
// back whole. Where processes cannot be forked (Windows), or with one job,
// the runs go one after another here.
class SweepPool {
public:
    using Work = std::function<void(std::size_t run, SweepRun::Result& result)>;

    // Runs 0 to count-1 on `jobs` processes into `results` (in run order).
    // False with `error` when a worker ends without its result, or when
    // *stop is set (a signal came): the workers are ended then.
    static bool Run(std::size_t count, std::size_t jobs, const Work& work, const volatile std::sig_atomic_t* stop,
                    std::vector<SweepRun::Result>& results, std::string& error);

    // A result as bytes, and back (what a worker sends).
    static std::string Encode(const SweepRun::Result& result);
    static bool Decode(const std::string& bytes, SweepRun::Result& result);
};

}  // namespace NorvelHost

#endif
