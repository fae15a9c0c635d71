/*
 * Draws training progress on a stream in one of two forms, chosen by `terminal_`: a bar rewritten
 * in place, or plain lines at tenths of the run. Update decides whether an epoch is worth output,
 * and Finish completes the bar if one was drawn before writing a sentence on how the run ended.
 * Both forms take their rate from Speed, which leaves out epochs done before this run.
 */
#include "Progress.h"

#include <algorithm>
#include <string>

#include "NumberText.h"

namespace NorvelHost {

namespace {

constexpr int kBarWidth = 30;

std::string SpeedText(double epochsPerSecond) {
    // The upper limit keeps the rounded value within int32 for the cast; 1234.6 prints as 1235.
    if (epochsPerSecond >= 100.0 && epochsPerSecond < 2e9) {
        return std::to_string(static_cast<std::int32_t>(epochsPerSecond + 0.5));
    }
    return NumberText::FormatReal(epochsPerSecond, 3);
}

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, std::uint64_t totalEpochs, std::uint64_t doneEpochs)
    : out_(out), terminal_(terminal), total_(totalEpochs), done_(doneEpochs), start_(Clock::now()), lastDraw_(start_) {}

double Progress::Speed(std::uint64_t epoch) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
    const double seconds = elapsed > 0 ? NumberText::CountToReal(static_cast<std::uint64_t>(elapsed)) / 1e6 : 0.0;
    // Resumed at 100 and now at epoch 150 after 10 seconds, the speed is 50 / 10 = 5. The test on
    // `done_` also keeps the unsigned subtraction from wrapping.
    return seconds > 0.0 && epoch > done_ ? NumberText::CountToReal(epoch - done_) / seconds : 0.0;
}

void Progress::Bar(std::uint64_t epoch, double error) {
    // Epoch 45 of 60 gives 22 marks and 8 dots. An epoch past the total would give more than 30
    // marks, which the resize below cuts back.
    const int filled = total_ > 0 ? static_cast<int>(NumberText::CountToReal(epoch) / NumberText::CountToReal(total_) * kBarWidth) : kBarWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kBarWidth, '.');
    // The carriage return overwrites the previous bar, and the trailing spaces cover what a
    // slightly longer text left behind.
    out_ << "\r[" << bar << "] epoch " << epoch << "/" << total_ << "  error " << NumberText::FormatReal(error, 6)
         << "  " << SpeedText(Speed(epoch)) << " epochs/s   " << std::flush;
    barShown_ = true;
}

void Progress::Update(std::uint64_t epoch, double error) {
    if (terminal_) {
        const Clock::time_point now = Clock::now();
        // The last epoch is drawn however soon it follows the previous one, so the bar does not
        // stop short.
        if (epoch == total_ || now - lastDraw_ >= std::chrono::milliseconds(100) || !barShown_) {
            lastDraw_ = now;
            Bar(epoch, error);
        }
        return;
    }
    // One line at each tenth of the run that this epoch reaches or passes.
    bool due = false;
    const std::uint64_t run = total_ - std::min(done_, total_);
    // Multiplying avoids rounding a tenth: in a run of 25 epochs the first line comes at the 3rd,
    // as 30 >= 25. In a run of 3 the first epoch passes three tenths at once and still prints one
    // line.
    while (nextTenth_ <= 10 && (epoch - std::min(done_, epoch)) * 10 >= run * static_cast<std::uint64_t>(nextTenth_)) {
        due = true;
        ++nextTenth_;
    }
    if (due) {
        out_ << "epoch " << epoch << "/" << total_ << ": error " << NumberText::FormatReal(error, 6) << " ("
             << SpeedText(Speed(epoch)) << " epochs/s)\n";
    }
}

void Progress::Finish(std::uint64_t epochs, double error, bool goalGiven, double goal, bool goalReached) {
    if (terminal_ && barShown_) {
        Bar(epochs, error);
        out_ << '\n';
    }
    if (epochs == 0) {
        out_ << "trained 0 epochs\n" << std::flush;
        return;
    }
    if (goalReached) {
        out_ << "reached the goal " << NumberText::FormatReal(goal, 6) << " after " << epochs
             << (epochs == 1 ? " epoch" : " epochs") << ": error " << NumberText::FormatReal(error, 6) << '\n';
    } else if (goalGiven) {
        out_ << "stopped after " << epochs << (epochs == 1 ? " epoch" : " epochs") << " without reaching the goal "
             << NumberText::FormatReal(goal, 6) << ": error " << NumberText::FormatReal(error, 6) << '\n';
    } else if (done_ > 0 && epochs > done_) {
        out_ << "trained epochs " << done_ + 1 << " to " << epochs << ": error " << NumberText::FormatReal(error, 6)
             << '\n';
    } else {
        out_ << "trained " << epochs << (epochs == 1 ? " epoch" : " epochs") << ": error "
             << NumberText::FormatReal(error, 6) << '\n';
    }
    out_ << std::flush;
}

}  // namespace NorvelHost
