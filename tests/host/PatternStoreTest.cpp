/*
 * Checks a store that packs patterns under a limit on its bytes, and how the pattern reader
 * behaves when that limit or a signal ends a read. The store is filled directly through Add, which
 * reports whether the pattern went in; the reader gets its limit or its signal flag before Read.
 * In both reader tests a read cut off keeps none of its patterns.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "PatternFile.h"
#include "PatternStore.h"

namespace {

using NorvelHost::PatternFile;
using NorvelHost::PatternStore;
using NorvelHost::Values;

TEST(PatternStore, HoldsValuesInOneArrayWithTheirLines) {
    PatternStore set(2, 1);
    const std::vector<std::vector<double>> rows = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0.5, 0.5, 0.5}};
    // Lines 3, 4, 5 run on; 9 and 10 start a second run.
    const std::vector<std::uint64_t> lines = {3, 4, 5, 9, 10};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each row is split by pointer and length: its first two numbers are the inputs, the third
        // is the target.
        ASSERT_EQ(set.Add(Values(rows[i].data(), 2), Values(rows[i].data() + 2, 1), lines[i]), PatternStore::Added::Yes);
    }
    ASSERT_EQ(set.Size(), 5u);
    EXPECT_EQ(set.AllValues().size, 15u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(set.Inputs(i).ToVector(), (std::vector<double>{rows[i][0], rows[i][1]})) << i;
        EXPECT_EQ(set.Targets(i).ToVector(), (std::vector<double>{rows[i][2]})) << i;
        EXPECT_EQ(set.Line(i), lines[i]) << i;
    }
    // A copy holds its own values.
    PatternStore copy = set;
    // Resetting the original to another shape would show through in the copy if the two shared
    // their array.
    set.Reset(2, 0);
    EXPECT_EQ(copy.Size(), 5u);
    EXPECT_EQ(copy[4].inputs.ToVector(), (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(copy[4].line, 10u);
}

TEST(PatternStore, RefusesWhatWouldPassItsBoundAndStaysAsItWas) {
    // Room for about 1000 values of 8 bytes, lines included.
    PatternStore set(3, 1, 8 * 1024);
    const double row[4] = {1, 2, 3, 4};
    std::size_t added = 0;
    while (set.Add(Values(row, 3), Values(row + 3, 1), added + 1) == PatternStore::Added::Yes) ++added;
    // A pattern takes 4 x 8 = 32 bytes, so 8192 bytes hold at most 256. Passing 200 leaves little
    // room for the cost of the lines.
    EXPECT_GT(added, 200u);
    EXPECT_LE(set.Bytes(), set.Bound());
    EXPECT_EQ(set.Size(), added);
    EXPECT_EQ(set.Add(Values(row, 3), Values(row + 3, 1), added + 1), PatternStore::Added::OverBound);
    EXPECT_EQ(set.Size(), added);
    EXPECT_EQ(set.Targets(added - 1)[0], 4.0);
}

TEST(PatternFile, APatternSetPastItsBoundFailsAtTheLineThatPassesIt) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "0 1 1\n";
    std::istringstream in(text);
    PatternFile file;
    file.SetBound(64 * 1024);
    std::string error;
    EXPECT_FALSE(file.Read(in, "p", 2, 1, PatternFile::Targets::Required, error));
    EXPECT_TRUE(file.PassedBound());
    EXPECT_TRUE(file.Patterns().Empty());
    // The bound of 64 KiB is shown in whole MiB, hence the 0.
    EXPECT_NE(error.find("the patterns would take more than 0 MiB"), std::string::npos) << error;
    // The error begins with "p:", so the number starts at index 2, and stoul stops at the colon
    // after it.
    const std::size_t line = std::stoul(error.substr(2));
    // 3 values of 8 bytes a pattern: the bound gives out near 64 KiB / 24.
    EXPECT_GT(line, 2000u) << error;
    EXPECT_LE(line, 64u * 1024 / 24 + 1) << error;
}

TEST(PatternFile, ASignalDuringTheReadIsNoEndOfTheFile) {
    // A source cut in the middle of its second line, as a read that a
    // signal ends: neither a short file nor a fault of the file.
    volatile std::sig_atomic_t signal = 0;
    struct CutShort : std::streambuf {
        CutShort(std::string text, volatile std::sig_atomic_t& flag) : text_(std::move(text)), flag_(flag) {
            setg(&text_[0], &text_[0], &text_[0] + text_.size());
        }
        int_type underflow() override {
            // The flag goes up at the very moment the data run out, so the reader sees an end of
            // input and has to look at the flag to tell it from a real one.
            flag_ = SIGINT;
            return traits_type::eof();
        }
        std::string text_;
        volatile std::sig_atomic_t& flag_;
    };
    // Cut within a line, after a whole line, and after whole values without a line break. The last
    // two would pass as complete files if the flag went unnoticed.
    for (const char* text : {"0 1 1\n1 0", "0 1 1\n", "0 1 1"}) {
        // The previous buffer left the flag set, so it has to be cleared before the next read.
        signal = 0;
        CutShort buffer(text, signal);
        std::istream in(&buffer);
        PatternFile file;
        file.StopWhen(&signal);
        std::string error;
        EXPECT_FALSE(file.Read(in, "p", 2, 1, PatternFile::Targets::Required, error)) << text;
        EXPECT_EQ(error, "p: interrupted") << text;
        EXPECT_TRUE(file.Interrupted()) << text;
        EXPECT_TRUE(file.Patterns().Empty()) << text;
    }
}

}  // namespace
