// The load check through the paradigm itself, as another front end uses it:
// a document saved whole loads checked; each damage is named with its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Document.h"
#include "InputBuffer.h"
#include "LoadCheck.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "SweepRule.h"

namespace {

using NorvelHost::Document;

struct Damage {
    const char* find;
    const char* replace;
    const char* error;  // what the checked load says after the name
};

TEST(LoadCheck, ACheckedLoadNamesWhatDidNotComeBack) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    auto original = module.Create();
    ASSERT_TRUE(original);
    NorvelHost::NetworkDriver driver(*original);
    Norvel::IDX layer;
    ASSERT_TRUE(driver.InsertLayer(2, 1, layer) && driver.InsertLayer(1, 1, layer) && driver.InsertTract(0, 1));
    std::string text;
    std::string error;
    ASSERT_TRUE(Document::Save(*original, 6, text, error)) << error;

    auto whole = module.Create();
    NorvelHost::InputBuffer wholeInput(text, "net");
    ASSERT_TRUE(Document::Load(*whole, wholeInput, false, error)) << error;
    std::string problem;
    ASSERT_TRUE(NorvelHost::SweepRule::Check(*whole, problem)) << problem;

    const Damage damages[] = {
        {"<Par Name = \"Width\" Value = \"2\">", "<Par Name = \"Width\" Value = \"3\">",
         "net:17: the Nodes list of Layer(0) has 2 rows for the 3 nodes of Width 3 and Height 1: node 2 has none"},
        {"<Connections ToNode = \"0\">", "<Connections ToNode = \"1\">",
         "net:39: ToNode 1 is outside Layer(1), which has 1 nodes"},
        {"</ParList>\n</Connections>", "0 0.5\n</ParList>\n</Connections>",
         "net:44: a second row for Weight(0,0) of Tract(1,0)"},
        {"<Par Name = \"Alpha\" Value = \"0.1\">", "<Par Name = \"Alpha\" Value = \"inf\">",
         "net:5: Alpha = 'inf' is not a finite number"},
    };
    for (const Damage& d : damages) {
        std::string damaged = text;
        const std::size_t at = damaged.find(d.find);
        ASSERT_NE(at, std::string::npos) << d.find << "\n" << text;
        damaged.replace(at, std::string(d.find).size(), d.replace);
        auto paradigm = module.Create();
        NorvelHost::InputBuffer input(damaged, "net");
        EXPECT_FALSE(Document::Load(*paradigm, input, false, error)) << d.find;
        EXPECT_EQ(error, d.error) << damaged;
        // The reader alone takes it.
        auto lenient = module.Create();
        EXPECT_TRUE(Document::Load(*lenient, damaged, "net", error)) << error;
    }
}

// The watcher sees a document in whatever pieces the input gives: a cell,
// a tag or a list's end tag cut between two pieces is the same as whole.
TEST(LoadCheck, PiecesOfAnySizeGiveTheVerdictOfTheWhole) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    auto paradigm = module.Create();
    ASSERT_TRUE(paradigm);
    NorvelHost::NetworkDriver driver(*paradigm);
    Norvel::IDX layer;
    ASSERT_TRUE(driver.InsertLayer(2, 1, layer) && driver.InsertLayer(1, 1, layer) && driver.InsertTract(0, 1));
    std::string text;
    std::string error;
    ASSERT_TRUE(Document::Save(*paradigm, 17, text, error)) << error;

    const std::pair<const char*, const char*> damages[] = {
        {"", ""},  // the document as saved
        {"\"></Par>\n<Par Name = \"Alpha\"", "\"></>\n<Par Name = \"Alpha\""},
        {"</ParList>\n</Nodes>", "</Parlist >\n</Nodes>"},
        {"<Par Name = \"Bias\"></Par>", "<Par Name = \"Bias\"></Par>\n<Par Name = \"Bias\"></Par>"},
        {"<Layer Index = \"1\">", "<Layer Index = \"1\" Index = \"1\">"},
        {"<Connections ToNode = \"0\">", "<Connections ToNode = \"0\" Side = \"left\">"},
        {"\n1 ", "\n1 x "},
    };
    struct Verdict {
        std::size_t taken;
        std::string problem;
        std::uint64_t line;
        // Where the input is cut may differ by the cell's length; what is
        // said, and of which line, may not.
        bool operator==(const Verdict& o) const { return problem == o.problem && line == o.line; }
    };
    auto see = [&paradigm](const std::string& doc, std::size_t piece) {
        NorvelHost::LoadCheck check(*paradigm, false);
        std::size_t taken = 0;
        while (taken < doc.size()) {
            const std::size_t n = std::min(piece, doc.size() - taken);
            const std::size_t seen = check.See(doc.data() + taken, n);
            taken += seen;
            if (seen < n) break;
        }
        return Verdict{taken, check.Problem(), check.FaultLine()};
    };
    for (const auto& d : damages) {
        std::string damaged = text;
        if (*d.first != '\0') {
            const std::size_t at = damaged.find(d.first);
            ASSERT_NE(at, std::string::npos) << d.first;
            damaged.replace(at, std::string(d.first).size(), d.second);
        }
        const Verdict whole = see(damaged, damaged.size());
        // The first two read whole; the others fail at their line.
        EXPECT_EQ(whole.taken == damaged.size(), &d - damages < 2) << d.second << ": " << whole.problem;
        for (const std::size_t piece : {1, 2, 3, 7, 64}) {
            EXPECT_TRUE(see(damaged, piece) == whole) << d.second << " in pieces of " << piece << ": "
                                                     << see(damaged, piece).problem << " / " << whole.problem;
        }
    }
}

}  // namespace
