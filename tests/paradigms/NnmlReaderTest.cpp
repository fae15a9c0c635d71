// The NNML reader: what it reads, how it builds and applies tags, where a
// load ends, and its safety against any document.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "MiniNet.h"
#include "norvel/Paradigm.h"

namespace Norvel {
namespace {

// The target of most loads, and the parent expected for layers that lie directly in the network.
const IDX kGeneral(kTypeGeneral, 0);

// The result is the number of characters up to where the load ended, counted from the start of the
// text, or -1 when the text ran out or the reader gave up. The tests therefore compare it with
// offsets into the document.
Long Load(Paradigm& p, const std::string& text, const IDX& target = kGeneral) {
    std::istringstream in(text);
    return p.LoadNNML(target, in);
}

// The stream's precision decides how many digits are written. Seventeen significant digits bring a
// double back exactly; six, the usual stream default, do not.
std::string Save(Paradigm& p, int precision = 6) {
    std::ostringstream out;
    out.precision(precision);
    EXPECT_TRUE(p.SaveNNML(kGeneral, out));
    return out.str();
}

// Every value the network holds, for comparing two networks.
std::string State(const MiniNet& n) {
    // Seventeen digits make any difference between two doubles visible. Unused slots and empty
    // weight vectors are left out below, so networks that differ only in the length of those
    // vectors compare equal.
    std::ostringstream s;
    s.precision(17);
    s << n.epochs << ' ' << n.rate << ' ' << n.level << ' ' << n.verbose << ' ' << n.label << '\n';
    for (std::size_t i = 0; i < n.layers.size(); ++i) {
        const MiniNet::Layer& l = n.layers[i];
        if (!l.used) continue;
        s << "layer " << i << ' ' << l.width << 'x' << l.height << ':';
        for (std::size_t k = 0; k < l.act.size(); ++k) s << ' ' << l.act[k] << '/' << l.bias[k] << '/' << l.clamped[k];
        for (std::size_t f = 0; f < l.weights.size(); ++f) {
            if (l.weights[f].empty()) continue;
            s << " tract from " << f << ':';
            for (double w : l.weights[f]) s << ' ' << w;
        }
        s << '\n';
    }
    return s.str();
}

// The last index of a type that the reader asked about, or None.
IDX LastAsked(const MiniNet& n, ULong type) {
    // Searches from the back. MiniNet removes the questions raised by its own parameter calls, so
    // the entries come from the reader's direct calls.
    for (auto it = n.existsAsked.rbegin(); it != n.existsAsked.rend(); ++it) {
        if (it->GetType() == type) return *it;
    }
    return IDX();
}

// A small network: two layers, a tract between them and one from a layer to
// itself, and values that need all seventeen digits.
void Build(MiniNet& n) {
    // Without a slot argument the layers go to the lowest free slots, 0 and then 1, which the
    // tracts and the values below count on.
    ASSERT_TRUE(n.InsertLayer(2, 1));
    ASSERT_TRUE(n.InsertLayer(3, 1));
    ASSERT_TRUE(n.InsertTract(1, 0));
    ASSERT_TRUE(n.InsertTract(1, 1));
    // The values are set in the fields directly, so nothing here depends on the parameter calls
    // that a load uses.
    n.epochs = -42;
    n.rate = 0.1;
    n.level = 1.0 / 3.0;
    n.verbose = true;
    n.label = "two-layer";
    n.layers[0].act[1] = 2.0 / 3.0;
    n.layers[1].bias[2] = -1e-300;
    n.layers[1].clamped[0] = true;
    // The tract from layer 1 to itself has 3 x 3 weights, so entry 4 joins node 1 to node 1: 1 * 3
    // + 1.
    n.layers[1].weights[1][4] = 123456.789012345;
}

// Width and Height stand before the nodes because the layer is created from them. Inside Nodes,
// Par lines without a value name the columns, and each row starts with the node's index: "0 0.5 1
// 1" sets node 0 to Act 0.5, Bias 1 and Clamped true.
const char* const kLayerDoc =
    "<General>\n"
    "<Par Name = \"Epochs\" Value = \"7\"></Par>\n"
    "<Layer Index = \"0\">\n"
    "<Par Name = \"Width\" Value = \"2\"></Par>\n"
    "<Par Name = \"Height\" Value = \"1\"></Par>\n"
    "<Nodes>\n"
    "<Par Name = \"Act\"></Par>\n<Par Name = \"Bias\"></Par>\n<Par Name = \"Clamped\"></Par>\n"
    "<ParList>\n"
    "0 0.5 1 1\n"
    "1 0.25 2 0\n"
    "</ParList>\n"
    "</Nodes>\n"
    "</Layer>\n"
    "</General>\n";

// What kLayerDoc gives in a new network.
void ExpectLayerDoc(const MiniNet& n) {
    EXPECT_EQ(n.epochs, 7);
    // This and the next check leave the helper before layers[0] is read from an empty or unused
    // slot.
    ASSERT_EQ(n.layers.size(), 1u);
    ASSERT_TRUE(n.layers[0].used);
    EXPECT_EQ(n.layers[0].act, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(n.layers[0].bias, (std::vector<double>{1, 2}));
    EXPECT_EQ(n.layers[0].clamped, (std::vector<bool>{true, false}));
}

TEST(NnmlReader, RoundTripRestoresTheNetwork) {
    MiniNet original;
    Build(original);
    const std::string text = Save(original, 17);

    MiniNet loaded;
    // The load ends just after the outermost closing tag's '>'.
    EXPECT_EQ(Load(loaded, text), static_cast<Long>(text.size() - 1));
    // The networks are compared by value first; the texts saved again must then match character
    // for character, at full and at default precision.
    EXPECT_EQ(State(loaded), State(original));
    EXPECT_EQ(Save(loaded, 17), text);
    EXPECT_EQ(Save(loaded), Save(original));
}

// The reader's forms all read like the writer's.
TEST(NnmlReader, CaseSpacingQuotesAndSeparators) {
    // The search goes on behind the inserted text. Replacing "\n" by "\r\n" would otherwise find
    // the new "\n" again and never finish.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) {
            s.replace(p, from.size(), to);
        }
        return s;
    };
    const std::string doc = kLayerDoc;
    std::string lower = doc;
    // "Par " carries its blank so that it leaves ParList to its own entry, and "/Par>" covers the
    // closing tags. Parameter names such as Epochs and Width are not listed and keep their case,
    // so only keywords change.
    for (const char* word : {"General", "Par ", "Name", "Value", "Layer", "Index", "Nodes", "ParList", "/Par>"}) {
        std::string w = word;
        std::string l = w;
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lower = replace(lower, w, l);
    }
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"writer's form", doc},
        {"lower-case keywords", lower},
        {"no spaces around =", replace(doc, " = ", "=")},
        {"value without opening quote", replace(doc, "Value = \"7\"", "Value = 7\"")},
        {"CR LF line ends", replace(doc, "\n", "\r\n")},
        {"text between tags", replace(doc, ">\n<", "> text <")},
        {"short end tags", replace(replace(doc, "</Par>", "</>"), "</ParList>", "</>")},
        {"rows on one line", replace(doc, "1\n1 0.25", "1 1 0.25")},
        {"a row over two lines", replace(doc, "0 0.5 1 1\n", "0 0.5\n1 1\n")},
        {"extra Par attribute", replace(doc, "Value = \"7\"", "Unit = \"x\" Value = \"7\"")},
    };
    for (const auto& [what, text] : variants) {
        MiniNet n;
        // The variants differ in length, so only a successful end is asked for here; the content
        // is checked next.
        EXPECT_GT(Load(n, text), 0) << what;
        ExpectLayerDoc(n);
        // A fatal check inside ExpectLayerDoc leaves only that helper. Testing HasFailure here
        // stops at the first bad variant and prints its text.
        if (HasFailure()) FAIL() << what << ":\n" << text;
    }
}

// A rejected element is skipped: its Par lines go to the enclosing element.
TEST(NnmlReader, RejectedTagsAndAttributes) {
    struct Case {
        const char* what;
        const char* layerTag;
    };
    const std::vector<Case> cases = {
        {"value without closing quote", "<Layer Index = \"0>"},
        {"attribute outside the keywords", "<Layer Index = \"0\" Colour = \"red\">"},
        {"repeated Name", "<Layer Name = \"a\" Name = \"b\">"},
        {"line break before the first attribute", "<Layer\nIndex = \"0\">"},
        {"element of type None", "<None Index = \"0\">"},
        {"element of type Unknown", "<Unknown Index = \"0\">"},
        {"bad index path", "<Tract FromLayer = \"Lay(0)\" ToLayer = \"Layer(0)\">"},
    };
    for (const Case& c : cases) {
        // Width, Height and Epochs follow the rejected tag, so the checks show whether any of them
        // is applied after all. Layer 3 brings no size of its own, and the 8 added to the expected
        // position is the length of "</Layer>".
        const std::string text = std::string("<General>\n") + c.layerTag +
                                 "\n<Par Name = \"Width\" Value = \"2\"></Par>\n"
                                 "<Par Name = \"Height\" Value = \"1\"></Par>\n"
                                 "<Par Name = \"Epochs\" Value = \"9\"></Par>\n"
                                 "<Layer Index = \"3\">\n</Layer>\n</General>\n";
        MiniNet n;
        // The General element was applied when the rejected tag came, so the
        // Par lines after it are collected but not applied; the next layer,
        // without its size, cannot be inserted, which ends the load there.
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.find("</Layer>") + 8)) << c.what;
        EXPECT_EQ(n.epochs, 100) << c.what;
        EXPECT_TRUE(n.layers.empty()) << c.what;
        // Insert Layer was not even tried: MiniNet records refused calls too, so an attempt would
        // show here.
        EXPECT_TRUE(n.executed.empty()) << c.what;
    }
}

TEST(NnmlReader, ParLinesThatEndTheLoadOrAreUnreadable) {
    {
        // A Par line before any element, and one not followed by its end tag.
        MiniNet n;
        // The expected position is just behind the Par line's own closing tag, so the General
        // element after it is not reached.
        const std::string before = "<Par Name = \"Epochs\" Value = \"3\"></Par><General>";
        EXPECT_EQ(Load(n, before), static_cast<Long>(before.find("<General>")));
        // The layer tag stands where "</Par>" is due. The load ends just after that tag, before
        // General was applied, so Epochs keeps its default of 100.
        const std::string unended = "<General><Par Name = \"Epochs\" Value = \"3\"><Layer Index = \"0\"></General>";
        EXPECT_EQ(Load(n, unended), static_cast<Long>(unended.find("</General>")));
        EXPECT_EQ(n.epochs, 100);
    }
    {
        // An empty value makes the Par line unreadable; its "</Par>" closes
        // nothing, and the document goes on.
        MiniNet n;
        const std::string text =
            "<General><Par Name = \"Label\" Value = \"\"></Par><Par Name = \"Epochs\" Value = \"3\"></Par>"
            "<Layer Index = \"0\"><Par Name = \"Width\" Value = \"1\"></Par><Par Name = \"Height\" Value = \"1\"></Par>"
            "</Layer></General>";
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size()));
        EXPECT_EQ(n.label, "net");
        EXPECT_EQ(n.epochs, 100);  // the General element was applied at the unreadable line
        ASSERT_EQ(n.layers.size(), 1u);
        // General as the parent shows that the leftover "</Par>" did not close the General
        // element.
        EXPECT_EQ(LastAsked(n, kTypeLayer).GetParentIndex(), kGeneral);
    }
}

TEST(NnmlReader, ValuesFromText) {
    struct Case {
        ULong number;
        const char* text;
        std::function<bool(const MiniNet&)> check;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Numbers are read from the front of the text as far as they go: "-12x" gives -12, and text
    // without a number gives 0. Integers out of range stop at the 32-bit limits, so 99999999999
    // becomes 2147483647. Reals accept hexadecimal, inf and nan, overflow to infinity, and
    // underflow to a zero that keeps its sign. A boolean is true for a number other than 0, so the
    // word "true" reads as false. A string loses its leading blank but keeps inner blanks and "<".
    const std::vector<Case> cases = {
        {MiniNet::kEpochs, "-12x", [](const MiniNet& n) { return n.epochs == -12; }},
        {MiniNet::kEpochs, "99999999999", [](const MiniNet& n) { return n.epochs == 2147483647; }},
        {MiniNet::kEpochs, "-99999999999", [](const MiniNet& n) { return n.epochs == -2147483647 - 1; }},
        {MiniNet::kEpochs, "abc", [](const MiniNet& n) { return n.epochs == 0; }},
        {MiniNet::kRate, " +2.5abc", [](const MiniNet& n) { return n.rate == 2.5; }},
        {MiniNet::kRate, "0x1p-2", [](const MiniNet& n) { return n.rate == 0.25; }},
        {MiniNet::kRate, "0x", [](const MiniNet& n) { return n.rate == 0; }},
        {MiniNet::kRate, "1e999", [inf](const MiniNet& n) { return n.rate == inf; }},
        {MiniNet::kRate, "-1e-999", [](const MiniNet& n) { return n.rate == 0 && std::signbit(n.rate); }},
        {MiniNet::kRate, "-inf", [inf](const MiniNet& n) { return n.rate == -inf; }},
        {MiniNet::kRate, "nan", [](const MiniNet& n) { return std::isnan(n.rate); }},
        {MiniNet::kRate, "0.10000000000000001", [](const MiniNet& n) { return n.rate == 0.1; }},
        {MiniNet::kLevel, "1.5e1", [](const MiniNet& n) { return n.level == 15; }},
        {MiniNet::kVerbose, "1", [](const MiniNet& n) { return n.verbose; }},
        {MiniNet::kVerbose, "2", [](const MiniNet& n) { return n.verbose; }},
        {MiniNet::kVerbose, "true", [](const MiniNet& n) { return !n.verbose; }},
        {MiniNet::kLabel, " a b<c", [](const MiniNet& n) { return n.label == "a b<c"; }},
    };
    // Indexed by entry number. The first three entries are methods, which no case uses, so their
    // names stay empty.
    const char* names[] = {"", "", "", "Epochs", "Rate", "Level", "Verbose", "Label"};
    for (const Case& c : cases) {
        MiniNet n;
        // The boolean starts opposite to the expected result: false for "1" and "2", true for
        // "true". A load that left it alone would fail the check.
        n.verbose = c.number != MiniNet::kVerbose || std::strcmp(c.text, "true") == 0;
        const std::string text = std::string("<General><Par Name = \"") + names[c.number] + "\" Value = \"" +
                                 c.text + "\"></Par></General>";
        // Text that is no proper number does not end the load; the document is read to its last
        // character.
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size())) << c.text;
        EXPECT_TRUE(c.check(n)) << names[c.number] << " from " << c.text;
    }
}

// Rows are counted by cells, not by lines.
TEST(NnmlReader, ListRows) {
    // Three columns are named, so a full row is four cells: the node's index, Act, Bias and
    // Clamped.
    const std::string head =
        "<General><Layer Index = \"0\"><Par Name = \"Width\" Value = \"3\"></Par>"
        "<Par Name = \"Height\" Value = \"1\"></Par>\n<Nodes>\n"
        "<Par Name = \"Act\"></Par>\n<Par Name = \"Bias\"></Par>\n<Par Name = \"Clamped\"></Par>\n<ParList>\n";
    // The second layer stands behind the list, so its presence shows that reading went on properly
    // after the list's end.
    const std::string tail = "</Nodes></Layer><Layer Index = \"1\"><Par Name = \"Width\" Value = \"1\"></Par>"
                             "<Par Name = \"Height\" Value = \"1\"></Par></Layer></General>";
    struct Case {
        const char* what;
        const char* rows;
        std::vector<double> act;
        std::vector<double> bias;
        std::vector<bool> clamped;
    };
    // In the first case the cells 0 0.5 1 1 make up row one although the last 1 stands on the next
    // line. What is left, 0.25 2 0, begins a second row: the key 0.25 reads as 0, Act becomes 2
    // and Bias 0, and Clamped keeps the true of the row before. In the tab case "1\t0.5" is one
    // cell whose number is 1, so the next 0.5 is the Act of node 1.
    const std::vector<Case> cases = {
        {"short rows run together; the last is applied with earlier values",
         "0 0.5 1\n1 0.25 2 0\n</ParList>\n",
         {2, 0, 0},
         {0, -0.25, 0},
         {true, false, false}},
        {"a key that is no number is 0", "x 0.5 1 1\n</ParList>\n", {0.5, 0, 0}, {1, -0.25, 0}, {true, false, false}},
        {"boolean cells", "0 0 0 1\n1 0 0 true\n2 0 0 0\n</ParList>\n", {0, 0, 0}, {0, 0, 0}, {true, false, false}},
        {"a list end right after a cell", "2 0.5 1 1</ParList>", {0, 0, 0.5}, {-0.5, -0.25, 1}, {false, false, true}},
        {"a short row ended right at the list end", "2 0.5</ParList>", {0, 0, 0.5}, {-0.5, -0.25, 0},
         {false, false, false}},
        {"a tab belongs to the cell", "1\t0.5 0.5 1 1\n</ParList>\n", {0, 0.5, 0}, {-0.5, 1, 0},
         {false, true, false}},
    };
    for (const Case& c : cases) {
        MiniNet n;
        const std::string text = head + c.rows + tail;
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size())) << c.what;
        ASSERT_EQ(n.layers.size(), 2u) << c.what;
        EXPECT_EQ(n.layers[0].act, c.act) << c.what;
        // Nodes that no row names keep the biases they were inserted with: -0.5, -0.25 and 0.
        EXPECT_EQ(n.layers[0].bias, c.bias) << c.what;
        EXPECT_EQ(n.layers[0].clamped, c.clamped) << c.what;
    }
    // A list end other than "/ParList" or "/" ends the load.
    MiniNet n;
    const std::string text = head + "0 1 1 1\n</Nodes>" + tail;
    // Sixteen is the row with its line break, 8 characters, plus "</Nodes>", another 8.
    EXPECT_EQ(Load(n, text), static_cast<Long>(head.size() + 16));
    // Layer 0 was already inserted when the load ended; layer 1 in the tail was not reached.
    EXPECT_EQ(n.layers.size(), 1u);
}

TEST(NnmlReader, OutermostElementTakesTheTargetIndex) {
    MiniNet n;
    // Slot 5 differs from the index 0 in the text, so the result shows which of the two was used.
    ASSERT_TRUE(n.InsertLayer(2, 1, 5));
    const std::string layer =
        "<Layer Index = \"0\"><Par Name = \"Width\" Value = \"7\"></Par>\n<Nodes>"
        "<Par Name = \"Act\"></Par><ParList>0 0.5\n1 0.75</ParList></Nodes></Layer>trailing text";
    // The 13 characters of "trailing text" stay unread.
    EXPECT_EQ(Load(n, layer, MiniNet::LayerIndex(5)), static_cast<Long>(layer.size() - 13));
    ASSERT_EQ(n.layers.size(), 6u);
    // Only the width field changes. The layer already existed, so it is not inserted again and
    // keeps its 2 nodes.
    EXPECT_EQ(n.layers[5].width, 7);
    EXPECT_EQ(n.layers[5].act, (std::vector<double>{0.5, 0.75}));

    // A first element of another type than the target ends the load at once.
    MiniNet fresh;
    // Nineteen is the length of the opening layer tag.
    EXPECT_EQ(Load(fresh, layer), 19);
    EXPECT_TRUE(fresh.existsAsked.empty());
    EXPECT_TRUE(fresh.layers.empty());
}

TEST(NnmlReader, TruncatedDocuments) {
    MiniNet original;
    Build(original);
    const std::string text = Save(original, 17);
    const std::size_t tract = text.find("<Tract");
    // The cuts are an empty text, one inside the first tag, one shortly before the first tract,
    // one shortly after its start, and one that takes away the final ">" and line break. Without
    // that ">" the outermost element is not closed, so even this text counts as incomplete.
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, tract - 3, tract + 20, text.size() - 2}) {
        MiniNet n;
        EXPECT_EQ(Load(n, text.substr(0, cut)), -1) << cut;
        if (cut == tract + 20) {
            // What was applied before the end stays applied.
            EXPECT_EQ(n.layers.size(), 2u);
            EXPECT_EQ(n.layers[0].act, original.layers[0].act);
        }
    }
    // A last element still waiting for the tag after its Par lines is not applied.
    MiniNet n;
    EXPECT_EQ(Load(n, "<General><Par Name = \"Epochs\" Value = \"9\"></Par>"), -1);
    EXPECT_EQ(n.epochs, 100);
}

TEST(NnmlReader, IndexPaths) {
    const IDX model(kTypeModel, 0, kGeneral);
    const IDX module(kTypeModule, 1, model);
    const IDX layer2(kTypeLayer, 2, kGeneral);
    // A trailing dot opens a component without a type, which carries on the index 2 and has the
    // layer as its parent.
    IDX afterDot(kTypeNone, 2, layer2);
    std::string deepest;
    // The string ends in a dot. Without it the path has exactly the greatest number of components
    // allowed; with "Layer(0)" added it has one too many.
    for (ULong i = 0; i < Paradigm::kNnmlMaxPathComponents; ++i) deepest += "Module(1).";
    struct Case {
        std::string path;
        bool accepted;
        IDX from;
    };
    // Text after the closing bracket is ignored at the end of a path, but not when another
    // component follows, so "Layer(2)x" passes and "Layer(2)x.Node(1)" does not. A negative index
    // wraps to unsigned: -1 becomes 0xFFFFFFFF.
    const std::vector<Case> cases = {
        {"Layer(2)", true, layer2},
        {"layer(2)", true, layer2},
        {"Layer(2)x", true, layer2},
        {"Layer(2).", true, afterDot},
        {"Model(0).Module(1).Layer(2)", true, IDX(kTypeLayer, 2, module)},
        {"Layer(-1)", true, IDX(kTypeLayer, 0xFFFFFFFFu, kGeneral)},
        {"Layer(2)x.Node(1)", false, IDX()},
        {"Lay(2)", false, IDX()},
        {"Layer(2", false, IDX()},
        {deepest.substr(0, deepest.size() - 1), true, IDX()},
        {deepest + "Layer(0)", false, IDX()},
    };
    for (const Case& c : cases) {
        MiniNet n;
        const std::string text = "<General><Tract FromLayer = \"" + c.path + "\" ToLayer = \"Layer(0)\"></General>";
        // The position is the same for accepted and rejected paths, since both loads end at the
        // closing tag. Only the question about the tract tells them apart.
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size()));
        const IDX tract = LastAsked(n, kTypeTract);
        EXPECT_EQ(tract.GetType() == kTypeTract, c.accepted) << c.path.substr(0, 40);
        // The deepest path has an empty index in the table and is checked for acceptance alone.
        if (c.accepted && !c.from.IsNone()) {
            EXPECT_EQ(tract.GetFromLayerIndex(), c.from) << c.path;
            EXPECT_EQ(tract.GetToLayerIndex(), IDX(kTypeLayer, 0, kGeneral));
            EXPECT_EQ(tract.GetParentIndex(), kGeneral);
        }
    }
}

// Elements are created by the General method with their type's insertion
// number, its arguments taken from the element's Par lines by name.
TEST(NnmlReader, InsertionMethods) {
    MiniNet n;
    // Layer 4 gives Height before Width and comes before layer 1, so neither the order of the Par
    // lines nor that of the indexes can stand in for names and index values.
    const std::string text =
        "<General><Model Index = \"3\"><Layer Index = \"4\"><Par Name = \"Height\" Value = \"2\"></Par>"
        "<Par Name = \"Width\" Value = \"1\"></Par></Layer><Layer Index = \"1\"><Par Name = \"Width\" "
        "Value = \"1\"></Par><Par Name = \"Height\" Value = \"1\"></Par></Layer>"
        "<Tract FromLayer = \"Layer(4)\" ToLayer = \"Layer(1)\"><Connections ToNode = \"0\"><Par Name = \"Weight\">"
        "</Par><ParList>1 0.5</ParList></Connections></Tract></Model></General>";
    EXPECT_EQ(Load(n, text), static_cast<Long>(text.size()));
    // A model's index is not read; the model has no insertion method, so
    // nothing is created for it, and its layers lie in model 0.
    const IDX model(kTypeModel, 0, kGeneral);
    ASSERT_EQ(n.executed.size(), 3u);
    EXPECT_EQ(n.executed[0], std::make_pair(ULong{MiniNet::kInsertLayer}, IDX(kTypeLayer, 4, model)));
    EXPECT_EQ(n.executed[1], std::make_pair(ULong{MiniNet::kInsertLayer}, IDX(kTypeLayer, 1, model)));
    EXPECT_EQ(n.executed[2].first, ULong{MiniNet::kInsertTract});
    // The path "Layer(4)" starts at General, not at the model, yet MiniNet finds the layer made
    // below the model because it reads only the slot number.
    EXPECT_EQ(n.executed[2].second.GetFromLayerIndex(), IDX(kTypeLayer, 4, kGeneral));
    EXPECT_EQ(n.layers[4].height, 2);
    // Layer 4 has two nodes and layer 1 has one, so the tract starts as 0.125 and 0.25. The row "1
    // 0.5" names from-node 1 of to-node 0 and replaces the second weight.
    EXPECT_EQ(n.layers[1].weights[4], (std::vector<double>{0.125, 0.5}));
}

TEST(NnmlReader, FailedApplicationsEndTheLoad) {
    const std::string width = "<Par Name = \"Width\" Value = \"1\"></Par>";
    const std::string height = "<Par Name = \"Height\" Value = \"1\"></Par>";
    auto layer = [&](const char* index) { return std::string("<Layer Index = \"") + index + "\">" + width + height + "</Layer>"; };
    // Index 1 is left out, so putting layer 2 into its own slot and into the lowest free slot give
    // different results.
    const std::string text = "<General>" + layer("0") + layer("2") + layer("3") + "</General>";
    // Where the load ends: just after the closing tag of layer 0 or 2.
    const Long afterFirst = static_cast<Long>(text.find("</Layer>") + 8);
    // The search starts behind layer 0, so it finds the closing tag of layer 2.
    const Long afterSecond = static_cast<Long>(text.find("</Layer>", afterFirst) + 8);
    struct Case {
        const char* what;
        std::function<void(MiniNet&, std::string&)> setUp;
        Long result;
        std::vector<ULong> slots;
    };
    // Each case gives the position where the load ends and the slots then in use. Erasing layer
    // 2's Height line moves its closing tag forward by the length of that line, hence the
    // subtraction. In the last case layer 0 has been inserted before its Height finds no holder,
    // so slot 0 stays in use although the load ends there.
    const std::vector<Case> cases = {
        {"every element applies", [](MiniNet&, std::string&) {}, static_cast<Long>(text.size()), {0, 2, 3}},
        {"an argument without its Par line",
         [&](MiniNet&, std::string& t) { t.erase(t.find(height, afterFirst), height.size()); },
         afterSecond - static_cast<Long>(height.size()),
         {0}},
        {"the method refuses",
         [](MiniNet& n, std::string&) {
             // Layer 0 is made beforehand, so the load need not insert it and meets the refusal
             // first at layer 2. It has to come before refuseInsert is set, which would refuse
             // this call too.
             ASSERT_TRUE(n.InsertLayer(1, 1, 0));
             n.refuseInsert = true;
         },
         afterSecond,
         {0}},
        // A paradigm that fills the lowest free slot puts layer 2 into slot
        // 1, finds no layer 2 for its parameters, and the load ends there.
        {"insertion into the lowest slot", [](MiniNet& n, std::string&) { n.insertAtActive = false; }, afterSecond,
         {0, 1}},
        {"no value holder", [](MiniNet& n, std::string&) { n.noHolder.insert({kTypeLayer, MiniNet::kHeight}); },
         afterFirst, {0}},
    };
    for (const Case& c : cases) {
        MiniNet n;
        // Set-up may cut the document, so each case works on its own copy.
        std::string t = text;
        c.setUp(n, t);
        EXPECT_EQ(Load(n, t), c.result) << c.what;
        std::vector<ULong> slots;
        for (ULong s = 0; s < n.layers.size(); ++s) {
            if (n.layers[s].used) slots.push_back(s);
        }
        EXPECT_EQ(slots, c.slots) << c.what;
    }
}

// A closing tag ends the innermost open element of its type, and every
// element still open inside it.
TEST(NnmlReader, ClosingTags) {
    // Neither the layer nor the nodes string closes its element; the cases supply the closing
    // tags.
    const std::string layer1 = "<Layer Index = \"1\"><Par Name = \"Width\" Value = \"1\"></Par>"
                               "<Par Name = \"Height\" Value = \"1\"></Par>";
    const std::string nodes = "<Nodes><Par Name = \"Act\"></Par><ParList>0 0.5</ParList>";
    struct Case {
        const char* what;
        std::string body;
    };
    // Bare "</>" closes the innermost open element, so two of them end Nodes and then Layer. Tags
    // naming a type that is not open, such as "</Tract>" here, are passed over.
    const std::vector<Case> cases = {
        {"matching closing tags", layer1 + nodes + "</Nodes></Layer>"},
        {"an element closed with its list", layer1 + nodes + "</Layer>"},
        {"bare closing tags", layer1 + nodes + "</></>"},
        {"closing tags naming nothing open", layer1 + nodes + "</Tract></Par></Nodes></Model></Layer>"},
        {"closing tags in another case", layer1 + nodes + "</NODES></layer>"},
    };
    for (const Case& c : cases) {
        MiniNet n;
        // A second layer follows the body. Its parent, checked below, tells whether layer 1 was
        // really closed; the word "after" must remain unread.
        const std::string text = "<General>" + c.body +
                                 "<Par Name = \"Epochs\" Value = \"5\"></Par>"
                                 "<Layer Index = \"2\"><Par Name = \"Width\" Value = \"1\"></Par>"
                                 "<Par Name = \"Height\" Value = \"1\"></Par></Layer></General>after";
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size() - 5)) << c.what;
        // Slot 0 is not in use; layers 1 and 2 took the slots of their indexes, which makes three.
        ASSERT_EQ(n.layers.size(), 3u) << c.what;
        EXPECT_EQ(n.layers[1].act[0], 0.5) << c.what;
        // The next element lies in the General object again.
        EXPECT_EQ(LastAsked(n, kTypeLayer), IDX(kTypeLayer, 2, kGeneral)) << c.what;
    }
    // Ending the outermost element ends the load, whatever is still open.
    MiniNet n;
    const std::string text = "<General>" + layer1 + nodes + "</General><Layer Index = \"3\">";
    // The 19 characters left are the layer tag behind "</General>".
    EXPECT_EQ(Load(n, text), static_cast<Long>(text.size() - 19));
}

// A stream buffer that gives a prefix, then `count` copies of a unit, then a
// suffix, without holding the text.
class RepeatBuf : public std::streambuf {
public:
    RepeatBuf(std::string prefix, std::string unit, std::size_t count, std::string suffix)
        : prefix_(std::move(prefix)), unit_(std::move(unit)), suffix_(std::move(suffix)), count_(count) {}

protected:
    // Called when the current block is used up; each call hands out one more block. part_ is 0
    // before the prefix, 1 while units are given and 2 once the suffix was handed out, after which
    // only the end of the stream is reported. With a count of 0 the suffix follows the prefix at
    // once.
    int_type underflow() override {
        if (part_ == 0) {
            part_ = 1;
            return Serve(prefix_);
        }
        if (part_ == 1 && done_ < count_) {
            ++done_;
            return Serve(unit_);
        }
        if (part_ == 1) {
            part_ = 2;
            return Serve(suffix_);
        }
        return traits_type::eof();
    }

private:
    // An empty block would leave no character to return, so it moves on to the next one. The
    // callers advance part_ or done_ first, which keeps this from asking for the same block again.
    // The read area points into the member string itself, so a unit is served again and again
    // without a copy.
    int_type Serve(std::string& s) {
        if (s.empty()) return underflow();
        setg(&s[0], &s[0], &s[0] + s.size());
        return traits_type::to_int_type(s[0]);
    }
    std::string prefix_, unit_, suffix_;
    std::size_t count_;
    std::size_t done_ = 0;
    int part_ = 0;
};

Long LoadRepeated(Paradigm& p, std::string prefix, std::string unit, std::size_t count, std::string suffix) {
    // The stream only points to the buffer, so buf is declared first and outlives it.
    RepeatBuf buf(std::move(prefix), std::move(unit), count, std::move(suffix));
    std::istream in(&buf);
    return p.LoadNNML(kGeneral, in);
}

// Past its limits the reader stops, fails the stream and returns -1.
TEST(NnmlReader, Limits) {
    const std::size_t depth = Paradigm::kNnmlMaxDepth;
    {
        MiniNet n;  // the deepest nesting that is read
        std::string text = "<General>";
        // Counting starts at 1 because General is the first level; that makes depth elements in
        // all, and "</General>" closes them together.
        for (std::size_t i = 1; i < depth; ++i) text += "<Module>";
        text += "</General>";
        EXPECT_EQ(Load(n, text), static_cast<Long>(text.size()));
    }
    MiniNet n;
    EXPECT_EQ(LoadRepeated(n, "<General>", "<Module>", 100000, "</General>"), -1);
    // This load and the two after it put kNnmlMaxTextLength repeated characters into a single
    // piece of text: a tag, a quoted value and a list cell.
    EXPECT_EQ(LoadRepeated(n, "<General><Layer ", "a", Paradigm::kNnmlMaxTextLength, ">"), -1);
    EXPECT_EQ(LoadRepeated(n, "<General><Par Name = \"Label\" Value = \"", "a", Paradigm::kNnmlMaxTextLength,
                           "\"></Par>"),
              -1);
    EXPECT_EQ(LoadRepeated(n, "<General><Nodes><ParList>0 ", "7",
                           Paradigm::kNnmlMaxTextLength, "</ParList>"),
              -1);
    // Par lines pile up on an element until the held storage passes its bound.
    EXPECT_EQ(LoadRepeated(n, "<General>", "<Par Name = \"x\" Value = \"y\"></Par>",
                           Paradigm::kNnmlMaxHeldBytes / 64, "</General>"),
              -1);
    // Column values count too; wide rows of long cells would hold them all.
    std::string columns;
    for (int i = 0; i < 64; ++i) columns += "<Par Name = \"c\"></Par>";
    const std::string cell(64 * 1024, '5');
    std::string rows;
    // Fifteen cells are fewer than the 64 columns, so the row is still incomplete when its list
    // ends. Each unit carries 15 * 65536 = 983040 bytes of cells, and 512 units come to 480 MiB.
    for (int i = 0; i < 15; ++i) rows += " " + cell;
    EXPECT_EQ(LoadRepeated(n, "<General>", "<Nodes>" + columns + "<ParList>0" + rows + "</ParList>", 512, ""), -1);
}

TEST(NnmlReader, SafeAgainstHostileInput) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        // Every 97th byte becomes one of six characters that have a meaning in the syntax, so that
        // the noise also forms tags, quotes and attributes.
        for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = "<>\" =/"[random() % 6];
        MiniNet n;
        // The result is not checked, as it depends on the noise. The load has to return, and the
        // network must still be fit to save afterwards.
        Load(n, "<General>" + bytes);
        Save(n);
    }
    MiniNet n;
    // One network serves all the texts because none may leave a layer behind. The sizes given are
    // negative or far above kMaxNodes, which DoInsertLayer refuses before it allocates; the other
    // texts name tracts or lists without any layer to hold them.
    for (const char* text : {
             "<General><Layer Index = \"4294967296\"><Par Name = \"Width\" Value = \"-5\"></Par>"
             "<Par Name = \"Height\" Value = \"99999999999\"></Par></Layer></General>",
             "<General><Layer Index = \"-1\"><Par Name = \"Width\" Value = \"2147483647\"></Par>"
             "<Par Name = \"Height\" Value = \"2147483647\"></Par><Nodes><ParList>4294967295 1</ParList>",
             "<General><Tract FromLayer = \"Layer(99999999999)\" ToLayer = \"Layer(-7)\">"
             "<Connections ToNode = \"-1\"><Par Name = \"Weight\"></Par><ParList>-1 5 4294967295 6</ParList>",
             "<General><Nodes><Nodes><Connections><ParList>1 2 3</ParList></Connections>",
             "<><General><>",
         }) {
        Load(n, text);
        EXPECT_TRUE(n.layers.empty()) << text;
    }
    // A stream that throws on failure.
    {
        std::istringstream in("<General>");
        // Reaching the end of the text now makes the stream itself throw. The reader has to turn
        // that into the same -1 as for any incomplete document.
        in.exceptions(std::ios_base::failbit | std::ios_base::eofbit | std::ios_base::badbit);
        // Starts at 0 so that the -1 checked below can only come from the call.
        Long result = 0;
        EXPECT_NO_THROW(result = n.LoadNNML(kGeneral, in));
        EXPECT_EQ(result, -1);
    }
}

TEST(NnmlReader, ParadigmExceptionsAreContained) {
#ifdef _WIN32
    // Every module links its own static runtime there, and an exception
    // cannot unwind from this program through the Paradigms DLL.
    GTEST_SKIP() << "exceptions do not cross module boundaries on this platform";
#endif
    struct Throwing : MiniNet {
        // The reader calls this while it applies an element, so the exception arises in the middle
        // of a load.
        bool ExistsObject(IDX&) override { throw std::runtime_error("no"); }
    } throwing;
    Long result = 0;
    EXPECT_NO_THROW(result = Load(throwing, "<General><Layer Index = \"0\"><Nodes>"));
    EXPECT_EQ(result, -1);
}

}  // namespace
}  // namespace Norvel
