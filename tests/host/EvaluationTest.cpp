/*
 * Checks the measures taken from network outputs and their targets, and the two reports made from
 * them. The tests feed rows of outputs and targets through an Evaluation and compare its Summary:
 * squared errors, and, when the targets name classes, accuracy and a confusion matrix. The same
 * Summary then goes to EvaluationReport as text or JSON. The last test runs a real paradigm module
 * and compares its own pattern error with SquaredError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Evaluation.h"
#include "EvaluationReport.h"
#include "NetworkDriver.h"
#include "NumberText.h"
#include "ParadigmModule.h"

namespace {

using NorvelHost::Evaluation;
using NorvelHost::EvaluationReport;
using Matrix = std::vector<std::vector<std::uint64_t>>;

struct Row {
    std::vector<double> outputs;
    std::vector<double> targets;
};

// Adds the rows in order and takes the result once at the end. The number of outputs is fixed when
// the Evaluation is made, so it has to match the length of each row.
Evaluation::Summary Evaluate(std::size_t outputs, const std::vector<Row>& rows) {
    Evaluation e(outputs);
    for (const Row& r : rows) e.Add(r.outputs, r.targets);
    return e.Result();
}

TEST(Evaluation, ThreeClassesByTheLargestOutput) {
    const Evaluation::Summary s = Evaluate(3, {{{0.8, 0.1, 0.1}, {1, 0, 0}},
                                               {{0.2, 0.7, 0.3}, {0, 1, 0}},
                                               {{0.6, 0.5, 0.1}, {0, 1, 0}},   // wrong: predicts 0
                                               {{0.4, 0.4, 0.1}, {0.1, 0.9, 0.1}},  // tie: the first, 0
                                               {{0.1, 0.2, 0.9}, {0, 0, 1}}});
    EXPECT_EQ(s.patterns, 5u);
    ASSERT_TRUE(s.classification);
    EXPECT_EQ(s.classes, 3u);
    EXPECT_EQ(s.correct, 3u);
    EXPECT_DOUBLE_EQ(s.accuracy, 0.6);
    // Rows are target classes and columns predicted ones. Three patterns have class 1 as target:
    // one is predicted as 1 and two as 0, which gives the row {2, 1, 0}. The diagonal adds up to
    // the 3 correct ones.
    EXPECT_EQ(s.confusion, (Matrix{{1, 0, 0}, {2, 1, 0}, {0, 0, 1}}));
    // One bracket for each pattern. The fourth uses its real targets: (0.4 - 0.1)² + (0.4 - 0.9)²
    // + 0 = 0.09 + 0.25, so reading 0.9 as class 1 does not round the error.
    const double sse = (0.04 + 0.01 + 0.01) + (0.04 + 0.09 + 0.09) + (0.36 + 0.25 + 0.01) + (0.09 + 0.25 + 0) +
                       (0.01 + 0.04 + 0.01);
    EXPECT_NEAR(s.sumSquaredError, sse, 1e-12);
    // The mean is taken over output values, not patterns: 5 patterns of 3 outputs make 15.
    EXPECT_NEAR(s.meanSquaredError, sse / 15, 1e-12);
}

TEST(Evaluation, OneOutputIsTwoClassesSplitAtOneHalf) {
    const Evaluation::Summary s =
        Evaluate(1, {{{0.5}, {1}}, {{0.49}, {1}}, {{0.2}, {0}}, {{0.7}, {0.05}}, {{0.9}, {0.95}}});
    ASSERT_TRUE(s.classification);
    EXPECT_EQ(s.classes, 2u);
    EXPECT_EQ(s.correct, 3u);
    // An output of exactly 0.5 counts as class 1, while 0.49 counts as class 0. Target class 0 is
    // hit by 0.2 and missed by 0.7; target class 1 is hit by 0.5 and 0.9 and missed by 0.49.
    EXPECT_EQ(s.confusion, (Matrix{{1, 1}, {1, 2}}));
}

TEST(Evaluation, TargetsThatNameNoClassGiveErrorsOnly) {
    // A single row without a clear class switches classification off for the whole set: the first
    // two sets begin with a row that does name one.
    const std::vector<std::vector<Row>> sets = {
        {{{0.2}, {1}}, {{0.5}, {0.5}}},                       // one output, a target in between
        {{{0.2, 0.7}, {1, 0}}, {{0.2, 0.7}, {1, 1}}},         // two classes at once
        {{{0.2, 0.7}, {0, 0}}},                               // no class at all
        {{{0.2, 0.7}, {0, 0.8}}},                             // 0.8 is not near 1
        {{{0.2, 0.7, 0.1}, {0, 1, -0.2}}},                    // nor -0.2 near 0
    };
    for (const auto& rows : sets) {
        const Evaluation::Summary s = Evaluate(rows[0].outputs.size(), rows);
        EXPECT_FALSE(s.classification) << rows.back().targets[0];
        EXPECT_EQ(s.patterns, rows.size());
        EXPECT_TRUE(s.confusion.empty());
    }
    // With no patterns the mean must be 0, not the NaN of 0 / 0.
    const Evaluation::Summary none = Evaluation(2).Result();
    EXPECT_FALSE(none.classification);
    EXPECT_EQ(none.meanSquaredError, 0.0);
}

TEST(Evaluation, ManyClassesKeepTheAccuracyButNoMatrix) {
    // One class above the limit for the matrix. The accuracy needs no matrix and must still be
    // counted.
    const std::size_t n = Evaluation::kMaxConfusionClasses + 1;
    std::vector<double> outputs(n, 0.0);
    std::vector<double> targets(n, 0.0);
    outputs[7] = targets[7] = 1.0;
    const Evaluation::Summary s = Evaluate(n, {{outputs, targets}});
    ASSERT_TRUE(s.classification);
    EXPECT_EQ(s.correct, 1u);
    EXPECT_TRUE(s.confusion.empty());
    EXPECT_NE(EvaluationReport::Text(s, 6).find("not shown for more than 256 classes"), std::string::npos);
    EXPECT_NE(EvaluationReport::Json(s).find("\"confusion\": null}"), std::string::npos);
}

TEST(Evaluation, ReportsForPeopleAndForScripts) {
    const Evaluation::Summary s =
        Evaluate(3, {{{0.8, 0.1, 0.1}, {1, 0, 0}}, {{0.6, 0.5, 0.1}, {0, 1, 0}}, {{0.1, 0.2, 0.9}, {0, 0, 1}}});
    // The three rows have errors 0.06, 0.62 and 0.06, together 0.74; divided by 9 output values
    // that is 0.0822 to three digits.
    EXPECT_EQ(EvaluationReport::Text(s, 3),
              "patterns              3\n"
              "summed squared error  0.74\n"
              "mean squared error    0.0822 (per output value)\n"
              "accuracy              66.67% (2 of 3, by the largest output)\n"
              "confusion matrix (rows: target class, columns: predicted class)\n"
              "        0  1  2\n"
              "     0  1  0  0\n"
              "     1  1  0  0\n"
              "     2  0  0  1\n");
    // The error sums are formatted from the summary itself, because adding decimal fractions in
    // binary may change the last of 17 digits.
    EXPECT_EQ(EvaluationReport::Json(s),
              "{\"patterns\": 3, \"outputs\": 3, \"sum_squared_error\": " +
                  NorvelHost::NumberText::FormatReal(s.sumSquaredError, 17) +
                  ", \"mean_squared_error\": " + NorvelHost::NumberText::FormatReal(s.meanSquaredError, 17) +
                  ", \"classification\": true, \"classes\": 3, \"correct\": 2, \"accuracy\": 0.66666666666666663, "
                  "\"confusion\": [[1, 0, 0], [1, 0, 0], [0, 0, 1]]}\n");
    // These values are exact in binary, so (0.25 - 0.5)² can be written out as 0.0625. The target
    // 0.5 names no class, and the class fields are then left out of the JSON.
    const Evaluation::Summary regression = Evaluate(1, {{{0.25}, {0.5}}});
    EXPECT_EQ(EvaluationReport::Json(regression),
              "{\"patterns\": 1, \"outputs\": 1, \"sum_squared_error\": 0.0625, \"mean_squared_error\": 0.0625, "
              "\"classification\": false}\n");
}

// The test error that training logs beside the training error is the same
// measure: the paradigm's "TSE" of a pattern, bit for bit.
TEST(Evaluation, SquaredErrorIsThePatternErrorOfTheParadigm) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    NorvelHost::ParadigmModule::ParadigmPtr paradigm = module.Create();
    ASSERT_TRUE(paradigm);
    paradigm->SetSeed(3);
    NorvelHost::NetworkDriver driver(*paradigm);
    Norvel::IDX layer;
    // The widths set the sizes used below: two inputs and five targets.
    for (Norvel::ULong width : {2u, 3u, 5u}) ASSERT_TRUE(driver.InsertLayer(width, 1, layer)) << driver.Error();
    ASSERT_TRUE(driver.InsertTract(0, 1) && driver.InsertTract(1, 2)) << driver.Error();
    NorvelHost::NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends)) << driver.Error();
    const std::vector<double> targets = {0.1, 0.9, 0.3, 0.7, 0.55};
    std::vector<double> outputs;
    for (int i = 0; i < 20; ++i) {
        const std::vector<double> inputs = {0.1 * i, 1.0 - 0.05 * i};
        // The order matters: the pattern is presented, the upsweep computes the outputs, and they
        // are read before the downsweep. PatternError is asked for after that. The && stops at the
        // first step that fails.
        ASSERT_TRUE(driver.PresentPattern(ends, inputs, &targets) && driver.Upsweep() &&
                    driver.ReadOutputs(ends, outputs) && driver.Downsweep());
        double tse = 0.0;
        ASSERT_TRUE(driver.PatternError(tse));
        // Compared with EXPECT_EQ, without a tolerance, so even a different order of summing could
        // make this fail.
        EXPECT_EQ(Evaluation::SquaredError(outputs, targets), tse) << i;
    }
}

}  // namespace
