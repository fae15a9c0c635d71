// The plan of a sweep's runs, and the pool that runs them: the same results
// in the same order whatever the number of workers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SweepPlan.h"
#include "SweepPool.h"

namespace NorvelHost {
namespace {

// Turns axis texts into axes, one for each text and in the same order. A text that fails to parse
// marks the test as failed but its axis is still added, so the positions in the list keep matching
// the texts.
std::vector<SweepPlan::Axis> Axes(const std::vector<std::string>& texts) {
    std::vector<SweepPlan::Axis> axes;
    for (const std::string& t : texts) {
        SweepPlan::Axis axis;
        std::string error;
        EXPECT_TRUE(SweepPlan::ParseAxis(t, axis, error)) << t << ": " << error;
        axes.push_back(axis);
    }
    return axes;
}

// With the last axis fastest, the index of a run is the Eta position times 3 plus the seed
// position: runs[3] is 1 * 3 + 0, so Eta=0.3 with seed=1. The values stay text, just as the axis
// spelled them.
TEST(SweepPlan, AGridIsEveryCombinationTheLastAxisFastest) {
    std::vector<SweepPlan::Run> runs;
    std::string error;
    ASSERT_TRUE(SweepPlan::Grid(Axes({"Eta=0.1,0.3", "seed=1..3"}), runs, error));
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0], (SweepPlan::Run{{"Eta", "0.1"}, {"seed", "1"}}));
    EXPECT_EQ(runs[2], (SweepPlan::Run{{"Eta", "0.1"}, {"seed", "3"}}));
    EXPECT_EQ(runs[3], (SweepPlan::Run{{"Eta", "0.3"}, {"seed", "1"}}));
}

TEST(SweepPlan, RefusesWhatNamesNoRuns) {
    // In turn: no equals sign, no name, no values, an empty value inside a list, a range that runs
    // downwards, a range with a bound that is no number, and a range that is too long.
    const char* wrong[] = {"Eta", "=1", "Eta=", "Eta=1,,2", "seed=3..1", "seed=a..4", "seed=0..999999999"};
    for (const char* text : wrong) {
        SweepPlan::Axis axis;
        std::string error;
        EXPECT_FALSE(SweepPlan::ParseAxis(text, axis, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::vector<SweepPlan::Run> runs;
    std::string error;
    // Each of these axes parses on its own; the repeated name shows only when they are combined,
    // so it is Grid that has to refuse it.
    EXPECT_FALSE(SweepPlan::Grid(Axes({"Eta=1", "Eta=2"}), runs, error));
    // Beyond the bound on runs, before anything is made.
    EXPECT_FALSE(SweepPlan::Grid(Axes({"a=1..1000", "b=1..1000"}), runs, error));
    // The product here is 1000 * 1000 runs. Checking the message makes sure that the refusal comes
    // from the bound and not from some other rule.
    EXPECT_NE(error.find("more than"), std::string::npos);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> layers;
    // The number after the x repeats the size before it, and without an x the count is 1: "16-8x2"
    // gives {16, 1} and {8, 2}.
    EXPECT_TRUE(SweepPlan::ParseHidden("16-8x2", layers, error));
    EXPECT_EQ(layers, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{16, 1}, {8, 2}}));
    for (const char* text : {"", "0", "8-", "x2", "8x", "8-x"}) EXPECT_FALSE(SweepPlan::ParseHidden(text, layers, error)) << text;
}

TEST(SweepPlan, ASampleIsTheSameForTheSameSeed) {
    // The grid behind these axes has 4 * 100 = 400 combinations, so a sample of 20 leaves plenty
    // of room for two seeds to differ.
    const std::vector<SweepPlan::Axis> axes = Axes({"Eta=0.1,0.2,0.3,0.4", "seed=1..100"});
    std::vector<SweepPlan::Run> a, b, c;
    std::string error;
    ASSERT_TRUE(SweepPlan::Sample(axes, 20, 7, a, error));
    ASSERT_TRUE(SweepPlan::Sample(axes, 20, 7, b, error));
    ASSERT_TRUE(SweepPlan::Sample(axes, 20, 8, c, error));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(SweepPlan::Sample(axes, 0, 7, a, error));
}

// The result depends on the run number alone, so any worker can make it and the test can make it
// again to compare. Runs 1, 4, 7 and so on fail, with quotes and a newline in the message; run 0
// has an empty document and empty curves, and run 24 a document of 24000 characters.
SweepRun::Result Made(std::size_t run) {
    SweepRun::Result r;
    r.ok = run % 3 != 1;
    r.failure = r.ok ? "" : "run " + std::to_string(run) + " failed, with \"quotes\"\n";
    r.stopped = "epochs";
    r.epochs = run * 7;
    r.finalError = 1.0 / (run + 1);
    r.tested = run % 2 == 0;
    r.bestTestError = run * 0.25;
    r.document = std::string(run * 1000, 'x');
    r.errors.assign(run, 0.5);
    r.testErrors.assign(run / 2, 0.25);
    return r;
}

// The real numbers are compared exactly, without a tolerance: encoding must carry every bit, also
// of values such as 1.0 / 3 that have no finite binary form.
void ExpectSame(const SweepRun::Result& a, const SweepRun::Result& b) {
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.epochs, b.epochs);
    EXPECT_EQ(a.finalError, b.finalError);
    EXPECT_EQ(a.tested, b.tested);
    EXPECT_EQ(a.bestTestError, b.bestTestError);
    EXPECT_EQ(a.document, b.document);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.testErrors, b.testErrors);
}

TEST(SweepPool, ResultsComeBackWholeAndInOrderWhateverTheWorkers) {
    const SweepPool::Work work = [](std::size_t run, SweepRun::Result& r) { r = Made(run); };
    SweepRun::Result decoded;
    ASSERT_TRUE(SweepPool::Decode(SweepPool::Encode(Made(5)), decoded));
    ExpectSame(decoded, Made(5));
    std::string bytes = SweepPool::Encode(Made(4));
    // Nothing at all, a piece from the start, and everything but the last byte: a shortened
    // message must be refused wherever it breaks off.
    for (std::size_t cut : {std::size_t{0}, std::size_t{9}, bytes.size() - 1}) {
        EXPECT_FALSE(SweepPool::Decode(bytes.substr(0, cut), decoded)) << cut;
    }
    // A surplus byte is refused too, so decoding has to use up exactly the whole message.
    EXPECT_FALSE(SweepPool::Decode(bytes + "x", decoded));
    // One worker, several that share the 25 runs, and more workers than there are runs.
    for (std::size_t jobs : {1u, 3u, 40u}) {
        std::vector<SweepRun::Result> results;
        std::string error;
        ASSERT_TRUE(SweepPool::Run(25, jobs, work, nullptr, results, error)) << error;
        ASSERT_EQ(results.size(), 25u);
        // Runs 1, 4, 7 and so on report a failure of their own, yet Run has returned true: a
        // failed run is a result like the others and keeps its place.
        for (std::size_t i = 0; i < results.size(); ++i) ExpectSame(results[i], Made(i));
    }
}

}  // namespace
}  // namespace NorvelHost
