#ifndef NORVEL_HOST_PROGRESS_H
#define NORVEL_HOST_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <ostream>

namespace NorvelHost {

// Training progress on standard error: on a terminal a progress bar with the
// epoch, the error and the speed, redrawn a few times a second; otherwise one
// line every tenth of the run.
class Progress {
public:
    // `doneEpochs`: epochs run before this run (resumed from a checkpoint);
    // epochs are numbered on from them.
    Progress(std::ostream& out, bool terminal, std::uint64_t totalEpochs, std::uint64_t doneEpochs = 0);

    // After each epoch, numbered from 1.
    void Update(std::uint64_t epoch, double error);
    // The closing line. `epochs` is the number of epochs run.
    void Finish(std::uint64_t epochs, double error, bool goalGiven, double goal, bool goalReached);

private:
    using Clock = std::chrono::steady_clock;

    double Speed(std::uint64_t epoch) const;
    void Bar(std::uint64_t epoch, double error);

    std::ostream& out_;
    bool terminal_;
    std::uint64_t total_;
    std::uint64_t done_;
    int nextTenth_ = 1;
    bool barShown_ = false;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

}  // namespace NorvelHost

#endif
