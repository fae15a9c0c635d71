// The studio prepares a CSV file as norvel prepare does: the columns to
// choose a target from, then the parts as pattern sets and the preparation.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "StudioSession.h"

namespace {

using nlohmann::json;
using NorvelStudio::StudioSession;

const char* const kFlowers =
    "petal,colour,kind\n"
    "1.0,red,<b>rose</b>\n1.2,red,<b>rose</b>\n0.9,red,<b>rose</b>\n1.1,red,<b>rose</b>\n"
    "3.0,blue,\"tulip, \"\"dark\"\"\"\n3.2,blue,\"tulip, \"\"dark\"\"\"\n2.9,white,\"tulip, \"\"dark\"\"\"\n"
    "3.1,blue,\"tulip, \"\"dark\"\"\"\n";

TEST(StudioData, ColumnsThenPatternSetsAndThePreparation) {
    std::string error;
    StudioSession::Options options;
    options.modulePath = NORVEL_TEST_MODULE;
    auto session = StudioSession::Open(options, error);
    ASSERT_TRUE(session) << error;

    const json columns = session->Call({{"command", "prepare"}, {"name", "flowers.csv"}, {"text", kFlowers}});
    ASSERT_TRUE(columns.value("ok", false)) << columns.dump();
    ASSERT_EQ(columns["columns"].size(), 3u);
    EXPECT_EQ(columns["columns"][0]["kind"], "number");
    EXPECT_EQ(columns["columns"][2]["kind"], "category");
    EXPECT_EQ(columns["columns"][2]["first"], "<b>rose</b>");

    const json prepared = session->Call({{"command", "prepare"}, {"name", "flowers.csv"}, {"text", kFlowers},
                                         {"target", "kind"}, {"split", 0.5}, {"seed", 3}});
    ASSERT_TRUE(prepared.value("ok", false)) << prepared.dump();
    // Class names are data: kept as they are, for the page to show as text.
    EXPECT_EQ(prepared["preparation"]["target"]["classes"], json({"<b>rose</b>", "tulip, \"dark\""}));
    EXPECT_EQ(prepared["inputWidth"], 4);  // petal, and red, blue, white
    EXPECT_EQ(prepared["outputWidth"], 2);
    ASSERT_EQ(prepared["sets"].size(), 2u);
    EXPECT_EQ(prepared["sets"][0]["name"], "flowers.train.txt");
    EXPECT_EQ(prepared["sets"][1]["name"], "flowers.test.txt");
    EXPECT_EQ(prepared["ids"]["train"], prepared["sets"][0]["id"]);

    const json broken = session->Call(
        {{"command", "prepare"}, {"name", "b.csv"}, {"text", "a,b\n1,2\n3\n"}, {"target", "b"}});
    EXPECT_FALSE(broken.value("ok", true));
    EXPECT_EQ(broken.value("error", ""), "b.csv:3: 1 fields, the header has 2");
}

}  // namespace
