// The sweep rule and the pictures' layout: the back-propagation module's
// order applies to its networks alone; another module's network of the
// same shape is judged by that module's own answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MiniNet.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PictureSource.h"
#include "RetrovaneRule.h"
#include "SweepRule.h"

namespace {

using NorvelHost::SweepRule;

// Layers 2,2,2,1 with tracts 0->1, 0->2, 1->3, 2->3: the two hidden layers
// share a position in Retrovane's sweeps.
const std::vector<std::pair<Norvel::ULong, Norvel::ULong>> kSharedTracts = {{1, 0}, {2, 0}, {3, 1}, {3, 2}};

TEST(SweepRule, RetrovaneRefusesASharedPositionAndSaysWhy) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    auto net = module.Create();
    ASSERT_TRUE(net);
    EXPECT_TRUE(NorvelHost::RetrovaneRule::AppliesTo(*net));
    NorvelHost::NetworkDriver driver(*net);
    Norvel::IDX layer;
    for (Norvel::ULong w : {2u, 2u, 2u, 1u}) ASSERT_TRUE(driver.InsertLayer(w, 1, layer)) << driver.Error();
    for (const auto& t : kSharedTracts) ASSERT_TRUE(driver.InsertTract(t.second, t.first)) << driver.Error();
    std::string error;
    EXPECT_FALSE(SweepRule::Check(*net, error));
    EXPECT_EQ(error,
              "Layer(1) and Layer(2) share position 1 in the order of the sweeps, which visit one layer per position: "
              "Layer(1) would not learn");
}

TEST(SweepRule, AnotherModuleIsJudgedByItsOwnAnswers) {
    Norvel::MiniNet net;
    EXPECT_FALSE(NorvelHost::RetrovaneRule::AppliesTo(net));
    for (int k = 0; k < 4; ++k) ASSERT_TRUE(net.InsertLayer(k == 3 ? 1 : 2, 1));
    for (const auto& t : kSharedTracts) ASSERT_TRUE(net.InsertTract(t.first, t.second));
    std::string error;
    EXPECT_TRUE(SweepRule::Check(net, error)) << error;

    // Its pictures: each layer a column after the farthest layer feeding it.
    NorvelHost::PictureSource source(net);
    NorvelPictures::NetworkDescription description;
    ASSERT_TRUE(source.Describe(description, 16)) << source.Error();
    std::vector<std::pair<std::string, std::size_t>> columns;
    for (const auto& l : description.layers) columns.emplace_back(l.name, l.column);
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"Layer(0)", 0}, {"Layer(1)", 1}, {"Layer(2)", 1}, {"Layer(3)", 2}};
    EXPECT_EQ(columns, expected);
}

}  // namespace
