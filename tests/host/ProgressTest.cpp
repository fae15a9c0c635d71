/*
 * Checks the text that reports a training run, written to a string stream so that it can be
 * compared. A Progress is told whether it writes to a terminal and which epoch is the last; Update
 * is then called with rising epoch numbers, and Finish adds the summary. Without a terminal there
 * are separate lines at tenths of the run, with one a bar that is redrawn.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Progress.h"

namespace {

using NorvelHost::Progress;

// getline splits at '\n' alone, so a bar redrawn after '\r' counts as one line however often it is
// drawn.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Progress, WithoutATerminalOneLineEveryTenthOfTheRun) {
    std::ostringstream out;
    Progress progress(out, false, 1000);
    for (std::uint64_t e = 1; e <= 1000; ++e) progress.Update(e, 0.5);
    progress.Finish(1000, 0.5, false, 0.0, false);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 11u) << out.str();
    for (int k = 1; k <= 10; ++k) {
        // The comparison ends at the bracket; what follows it is left open.
        EXPECT_EQ(lines[k - 1].rfind("epoch " + std::to_string(k * 100) + "/1000: error 0.5 (", 0), 0u) << lines[k - 1];
    }
    EXPECT_EQ(lines[10], "trained 1000 epochs: error 0.5");
}

TEST(Progress, ShortRunsAndEarlyStops) {
    std::ostringstream out;
    Progress progress(out, false, 3);
    progress.Update(1, 0.25);
    progress.Update(2, 0.125);
    // The goal 0.2 counts as reached, since the error is 0.125.
    progress.Finish(2, 0.125, true, 0.2, true);
    const std::vector<std::string> lines = Lines(out.str());
    // Epoch 1 reaches three tenths, epoch 2 six: one line each.
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_EQ(lines[0].rfind("epoch 1/3: error 0.25", 0), 0u);
    EXPECT_EQ(lines[1].rfind("epoch 2/3: error 0.125", 0), 0u);
    EXPECT_EQ(lines[2], "reached the goal 0.2 after 2 epochs: error 0.125");

    std::ostringstream missed;
    Progress p2(missed, false, 1);
    p2.Update(1, 0.75);
    p2.Finish(1, 0.75, true, 0.1, false);
    EXPECT_EQ(Lines(missed.str()).back(), "stopped after 1 epoch without reaching the goal 0.1: error 0.75");
}

TEST(Progress, AResumedRunCountsItsOwnEpochs) {
    // Epochs 301 to 400 of a run: a line at each tenth of those hundred.
    std::ostringstream out;
    // 300 epochs are already done, so a tenth is (400 - 300) / 10 = 10 epochs and the first line
    // comes at 310.
    Progress progress(out, false, 400, 300);
    for (std::uint64_t e = 301; e <= 400; ++e) progress.Update(e, 0.5);
    progress.Finish(400, 0.5, false, 0.0, false);
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 11u) << out.str();
    EXPECT_EQ(lines[0].rfind("epoch 310/400: error 0.5 (", 0), 0u) << lines[0];
    EXPECT_EQ(lines[9].rfind("epoch 400/400: error 0.5 (", 0), 0u) << lines[9];
    EXPECT_EQ(lines[10], "trained epochs 301 to 400: error 0.5");
}

TEST(Progress, OnATerminalTheBarIsRedrawnInPlace) {
    std::ostringstream out;
    Progress progress(out, true, 4);
    for (std::uint64_t e = 1; e <= 4; ++e) progress.Update(e, 0.5);
    progress.Finish(4, 0.5, false, 0.0, false);
    const std::string text = out.str();
    EXPECT_EQ(text[0], '\r');
    EXPECT_NE(text.find("[##############################] epoch 4/4  error 0.5"), std::string::npos) << text;
    // The bar takes one line, the summary the next.
    EXPECT_EQ(Lines(text).size(), 2u) << text;
}

}  // namespace
