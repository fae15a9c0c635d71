/*
 * Checks how a paradigm module is picked for a document from the document's beginning alone.
 * GeneralNames takes the parameter names out of the first bytes, and Choose looks for the one
 * candidate that has them all. The last test covers the InputBuffer that makes this possible:
 * bytes looked at with Peek must still reach the later reader, and must pass a watcher on the way.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "InputBuffer.h"
#include "ModuleChoice.h"
#include "ScratchDir.h"

#if defined(_WIN32)
#include <io.h>
#endif

namespace {

using NorvelHost::InputBuffer;
using NorvelHost::ModuleChoice;

TEST(ModuleChoice, ReadsTheGeneralParametersOfADocumentsBeginning) {
    struct Case {
        const char* head;
        bool document;
        std::vector<std::string> names;
    };
    // The names keep the order in which they first appear, and a repeated Rate is listed once. In
    // the first case Width is left out, since it belongs to the Layer and not to General. A tag
    // that merely begins like General, or one cut off before its ">", does not make a document.
    const Case cases[] = {
        {"<General>\n<Par Name = \"Eta\" Value = \"0.6\"></Par>\n<Par Name = \"TSE\" Value = \"0\"></Par>\n"
         "<Layer Index = \"0\">\n<Par Name = \"Width\" Value = \"2\"></Par>",
         true, {"Eta", "TSE"}},
        // Blanks and a byte-order mark before it, attributes in any order,
        // a Par line ended by "</>", as the reader takes them.
        {"\xEF\xBB\xBF  \n<General >\n<Par Value = \"1\" Name = \"Rate\"></Par><Par Name=\"Steps\" Value=\"2\"></>\n"
         "<Par Name = \"Rate\"></Par>",
         true, {"Rate", "Steps"}},
        // A line end inside a tag is dropped, as the reader drops it.
        {"<General>\n<Par Name = \"Radius\"\r\n Value = \"1\"></Par>", true, {"Radius"}},
        // Cut short inside a Par: the names before it.
        {"<General>\n<Par Name = \"Rate\"></Par>\n<Par Name = \"Ste", true, {"Rate"}},
        {"<General></General>", true, {}},
        {"<Generality>", false, {}},
        {"<Layer Index = \"0\">", false, {}},
        {"not a document", false, {}},
        {"", false, {}},
        {"<General", false, {}},
    };
    for (const Case& c : cases) {
        // Starts with a stale entry, so a document without names must really empty the list.
        std::vector<std::string> names{"left over"};
        const std::string head = c.head;
        // The length is passed along with the pointer, so the beginning need not end with a zero
        // byte.
        EXPECT_EQ(ModuleChoice::GeneralNames(head.data(), head.size(), names), c.document) << c.head;
        if (c.document) {
            EXPECT_EQ(names, c.names) << c.head;
        }
    }
}

TEST(ModuleChoice, ChoosesTheOneModuleWhoseCatalogueHasEveryName) {
    // TSE and InitWts are in both catalogues, while Eta is only in the first and Rate only in the
    // second. The third candidate stands for a module that failed to load: it has an error and no
    // names.
    const std::vector<ModuleChoice::Candidate> candidates = {
        {"/m/Back.np", "Back Propagation", {"Epochs", "TSE", "Eta", "Alpha", "InitWts"}, ""},
        {"/m/Map.np", "Map", {"Rate", "Radius", "TSE", "TopoError", "InitWts"}, ""},
        {"/m/Broken.np", "", {}, "cannot load module"},
    };
    struct Case {
        std::vector<std::string> names;
        bool chosen;
        std::string path;       // when chosen
        std::string message;    // part of the error otherwise
    };
    // One candidate must have all the names. Eta and Rate each fit one module, but no module has
    // both, so the choice fails just as it does when two modules fit.
    const Case cases[] = {
        {{"Eta", "TSE"}, true, "/m/Back.np", ""},
        {{"Rate", "TopoError"}, true, "/m/Map.np", ""},
        {{"TSE", "InitWts"}, false, "", "several installed paradigms have the General parameters of net.nnml "
                                        "(TSE, InitWts): Back (Back Propagation), Map (Map)"},
        {{"Eta", "Rate"}, false, "", "no installed paradigm has the General parameters of net.nnml (Eta, Rate); "
                                     "installed: Back (Back Propagation), Map (Map)"},
    };
    for (const Case& c : cases) {
        std::string chosen;
        std::string error;
        EXPECT_EQ(ModuleChoice::Choose(candidates, c.names, "net.nnml", chosen, error), c.chosen) << error;
        if (c.chosen) {
            EXPECT_EQ(chosen, c.path);
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // Both kinds of failure must point to --plugin, with which the user can name the
            // module.
            EXPECT_NE(error.find("--plugin"), std::string::npos) << error;
        }
    }
}

// The beginning read to choose the module is read again by the reader, and
// a watcher set afterwards sees it first and may cut it.
TEST(ModuleChoice, ThePeekedBeginningIsReadAndWatchedAgain) {
    ScratchDir dir("peek");
    std::string text;
    // About 209000 bytes, so that the text goes on well past the part that is peeked at.
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    const std::string path = dir.Path("doc.txt");
    ScratchDir::Write(path, text);
    // A cut of 0 lets everything through; 100 makes the watcher stop the input after 100 bytes.
    for (const std::size_t cut : {std::size_t(0), std::size_t(100)}) {
        int fd = -1;
        std::string error;
        ASSERT_TRUE(InputBuffer::OpenFile(path, fd, error)) << error;
        InputBuffer in(fd, true, path);
        const std::size_t peeked = in.Peek(ModuleChoice::kHeadBytes);
        // The file is longer than the head, so Peek must deliver the full amount and not a short
        // first read.
        ASSERT_EQ(peeked, ModuleChoice::kHeadBytes);
        EXPECT_EQ(std::string(in.PeekData(), 10), text.substr(0, 10));
        std::string watched;
        // The watcher returns how many bytes it accepts. Returning fewer than it was given ends
        // the input there: with a cut of 100, a larger piece is accepted up to byte 100.
        in.Watch([&watched, cut](const char* data, std::size_t size) {
            watched.append(data, size);
            return cut != 0 && size > cut ? cut : size;
        });
        std::istream stream(&in);
        // The extra brackets around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string read((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (cut == 0) {
            EXPECT_EQ(read, text);
            // Equality also shows that the watcher got the peeked bytes exactly once, although it
            // was set after Peek.
            EXPECT_EQ(watched, text);
            EXPECT_FALSE(in.Cut());
        } else {
            // The cut falls inside the bytes already peeked at, and the reader must still get none
            // of those beyond it.
            EXPECT_EQ(read, text.substr(0, cut));
            EXPECT_TRUE(in.Cut());
        }
    }
}

}  // namespace
