/*
 * Builds small networks through a driver, sets their weights or biases to chosen numbers and
 * checks what a view reports about them. A module is opened first and creates the paradigm; driver
 * and view then share that one paradigm, so values set in it reach the view. The first test takes
 * one tract through lookup, statistics and printed matrix, the second puts pairs of extreme biases
 * through the statistics alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "NetworkDriver.h"
#include "NetworkView.h"
#include "ParadigmModule.h"
#include "norvel/ParInfo.h"

namespace {

using NorvelHost::NetworkDriver;
using NorvelHost::NetworkView;

TEST(NetworkView, FindsObjectsByNameAndGivesTheSpreadOfTheirValues) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    NorvelHost::ParadigmModule::ParadigmPtr paradigm = module.Create();
    ASSERT_TRUE(paradigm);
    NetworkDriver driver(*paradigm);
    Norvel::IDX layer;
    ASSERT_TRUE(driver.InsertLayer(2, 1, layer) && driver.InsertLayer(3, 1, layer) && driver.InsertTract(0, 1));

    NetworkView view(*paradigm);
    Norvel::IDX tract;
    // Spaces around the numbers and before the name must not matter: this finds the object that is
    // later reported as Tract(1,0).
    ASSERT_TRUE(view.Find(" Tract( 1 , 0 )", tract)) << view.Error();
    ASSERT_EQ(tract.GetType(), Norvel::kTypeTract);
    // Weight(to,from) = 1 + 2·to + from: the values 1 to 6.
    Norvel::ULong weight = 0;
    ASSERT_TRUE(driver.FindParameter(Norvel::kTypeConnection, "Weight", weight));
    // The walk gets its own copy, so tract still names the same object for Summarize and
    // WriteMatrix below.
    Norvel::IDX t = tract;
    for (Norvel::IDX c = paradigm->GetFirstObject(Norvel::kTypeConnection, t); !paradigm->IsEndObject(c);
         paradigm->NextObject(c)) {
        Norvel::ParInfo value;
        // The formula is not symmetric, so swapped indices would show: to 0, from 1 gives 2, while
        // to 1, from 0 gives 3.
        value.SetContinuous(1.0 + 2.0 * c.GetToNodeIndex() + c.GetFromNodeIndex());
        ASSERT_TRUE(paradigm->SetParameter(weight, c, &value));
    }
    const auto summaries = view.Summarize(&tract);
    ASSERT_EQ(summaries.size(), 1u);
    const NetworkView::Statistics& s = summaries[0].values;
    EXPECT_EQ(summaries[0].name, "Tract(1,0)");
    EXPECT_EQ(summaries[0].from, "Layer(0)");
    EXPECT_EQ(summaries[0].height, 3);
    EXPECT_EQ(summaries[0].width, 2);
    EXPECT_EQ(s.count, 6u);
    EXPECT_EQ(s.minimum, 1.0);
    EXPECT_EQ(s.maximum, 6.0);
    EXPECT_DOUBLE_EQ(s.mean, 3.5);
    // The deviation divides by the count, not by one less: the squares 6.25, 2.25 and 0.25, each
    // twice, sum to 17.5, and 17.5 / 6 = 35 / 12.
    EXPECT_NEAR(s.deviation, std::sqrt(35.0 / 12.0), 1e-12);
    EXPECT_EQ(view.Summarize().size(), 3u);  // Layer(0), Layer(1), Tract(1,0)
    EXPECT_EQ(view.CountValues(), 2u + 3u + 6u);

    std::ostringstream matrix;
    ASSERT_TRUE(view.WriteMatrix(matrix, tract, 3));
    EXPECT_EQ(matrix.str(),
              "Tract(1,0) from Layer(0): Weight(to,from), a row per node of Layer(1), a column per node of Layer(0)\n"
              "            0          1\n"
              " 0          1          2\n"
              " 1          3          4\n"
              " 2          5          6\n");

    Norvel::IDX found;
    EXPECT_TRUE(view.Find("Layer(1)", found));
    EXPECT_EQ(found.GetType(), Norvel::kTypeLayer);
    EXPECT_FALSE(view.WriteMatrix(matrix, found, 3));
    EXPECT_EQ(view.Error(), "--weights needs a tract, such as 'Tract(1,0)'");
    // Two layers end at Layer(1), the tract runs from 0 to 1 and not back, and names are matched
    // with their capitals.
    for (const char* missing : {"Layer(2)", "Tract(0,1)", "Node(0)", "", "layer(1)"}) {
        EXPECT_FALSE(view.Find(missing, found)) << missing;
    }
}

// The spread of a layer's biases whatever their magnitude: squares of
// values beyond 1e154 pass the largest double, and the spread must not.
TEST(NetworkView, SpreadsOfHugeAndTinyValuesStayFinite) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    struct Case {
        double a, b, mean, deviation;
    };
    // For two values the mean is (a + b) / 2 and the deviation |b - a| / 2. In the second case
    // even the difference, 3e308, overflows; in the third the squares, near 1e-600, vanish to zero
    // and would give a deviation of 0.
    const Case cases[] = {
        {1e160, 3e160, 2e160, 1e160},
        {-1.5e308, 1.5e308, 0.0, 1.5e308},
        {1e-300, 3e-300, 2e-300, 1e-300},
        {0.0, 8e200, 4e200, 4e200},
    };
    for (const Case& c : cases) {
        NorvelHost::ParadigmModule::ParadigmPtr paradigm = module.Create();
        ASSERT_TRUE(paradigm);
        NetworkDriver driver(*paradigm);
        Norvel::IDX layer;
        ASSERT_TRUE(driver.InsertLayer(2, 1, layer));
        Norvel::ULong bias = 0;
        ASSERT_TRUE(driver.FindParameter(Norvel::kTypeNode, "Bias", bias));
        for (const Norvel::IDX& node : driver.Children(Norvel::kTypeNode, layer)) {
            Norvel::ParInfo value;
            value.SetContinuous(node.GetIndex() == 0 ? c.a : c.b);
            ASSERT_TRUE(paradigm->SetParameter(bias, node, &value));
        }
        NetworkView view(*paradigm);
        const NetworkView::Statistics s = view.Summarize(&layer)[0].values;
        EXPECT_EQ(s.count, 2u);
        EXPECT_DOUBLE_EQ(s.mean, c.mean) << c.a << " " << c.b;
        EXPECT_DOUBLE_EQ(s.deviation, c.deviation) << c.a << " " << c.b;
    }
}

}  // namespace
