// The NNML writer: line forms, content rules, values and index paths.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "MiniNet.h"
#include "norvel/Paradigm.h"

namespace Norvel {
namespace {

// Builds small networks in memory, saves them as NNML into string streams and compares the
// resulting text with documents spelled out in full. Layered cases use MiniNet. Other shapes use
// TreeNet, whose overrides answer the writer's questions about children and values from two plain
// containers. A test first declares parameters, objects and values, then saves. The order of those
// calls matters, because it fixes both the order of the lines and the position under which a value
// is found.
const IDX kGeneral(kTypeGeneral, 0);

// A failed save is recorded without stopping the test, and whatever reached the stream is still
// returned, so the text comparison shows how far the writer got. The stream is new on each call,
// so numbers appear in default formatting with six significant digits.
std::string Save(Paradigm& p, const IDX& index = kGeneral) {
    std::ostringstream out;
    EXPECT_TRUE(p.SaveNNML(index, out));
    return out.str();
}

// A paradigm whose objects and values are listed one by one, for the shapes
// a layered network cannot take: models, modules, odd types, missing values.
class TreeNet : public Paradigm {
public:
    TreeNet() { InitNormal(); }

    // Lists `object` among the children of `container`, after those listed before.
    IDX Add(const IDX& container, const IDX& object) {
        // Find scans this list from the front, so siblings of one type are saved in the order they
        // were added. The object is handed back so that it can serve as the container of the next
        // call.
        entries.push_back({container, object});
        return object;
    }
    // `number` is the position in the parameter list of the object's type, counted from 0 with
    // methods included. A second call for the same object and number replaces the first value.
    void Value(const IDX& object, ULong number, const ParInfo& value) { values[{object, number}] = value; }
    // Param and Method append to one list per type, so the order of their calls gives each entry
    // the number that Value must use.
    void Param(ULong type, const char* name, ULong valueType) {
        AddParameter(type, new ParInfo(name, valueType), 0);
    }
    void Method(ULong type, const char* name) {
        ParInfo* m = new ParInfo();
        m->MakeFunDeclaration(name, "", 0);
        AddParameter(type, m, 0);
    }

    // With NextObject and IsEndObject this forms one walk over the children of a single type. When
    // no child matches, Find returns an empty IDX, which IsEndObject takes as the end.
    IDX GetFirstObject(ULong type, IDX& parent) override { return Find(0, parent, type); }
    void NextObject(IDX& index) override {
        for (std::size_t k = 0; k < entries.size(); ++k) {
            // The walk keeps no cursor: it finds the current object again by equality and searches
            // on from the entry after it. Each object must therefore be listed only once. With X
            // listed twice, the first entry would match each time, the search would return the
            // second X again, and the walk would never end.
            if (entries[k].object == index) {
                index = Find(k + 1, entries[k].container, index.GetType());
                return;
            }
        }
        // An index that was never listed ends the walk too.
        index = IDX();
    }
    bool IsEndObject(IDX& index) override { return index.IsNone(); }
    ParInfo* GetParameter(ULong number, IDX object) override {
        auto it = values.find({object, number});
        // Null means that no value was set. That differs from a stored ParInfo without a value,
        // which still gets its line, with Value = "".
        if (it == values.end()) return nullptr;
        *GetParRetVal() = it->second;
        return GetParRetVal();
    }
    void GetPattern(IDX&, PatternSet&) override {}
    void SetPattern(IDX&, PatternSet&) override {}

private:
    struct Entry {
        IDX container;
        IDX object;
    };
    // Container and type must both match, so children of different types may be added in any mix
    // and each walk still sees only its own type.
    IDX Find(std::size_t from, const IDX& container, ULong type) const {
        for (std::size_t k = from; k < entries.size(); ++k) {
            if (entries[k].container == container && entries[k].object.GetType() == type) return entries[k].object;
        }
        return IDX();
    }
    std::vector<Entry> entries;
    std::map<std::pair<IDX, ULong>, ParInfo> values;
};

ParInfo Long_(Long v) {
    ParInfo p;
    p.SetLong(v);
    return p;
}
ParInfo Real(double v) {
    ParInfo p;
    p.SetContinuous(v);
    return p;
}

// The whole document of a two-layer network with one tract: every line
// form, every value kind, methods skipped but counted, one connection block
// per to-node with its own column lines.
TEST(NnmlWriter, WritesWholeNetworkLineForLine) {
    MiniNet net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(3, 1));
    // The layer the tract leads to comes first and the one it starts from second, hence FromLayer
    // 0 and ToLayer 1 below.
    ASSERT_TRUE(net.InsertTract(1, 0));
    net.rate = 0.6;
    net.verbose = true;
    // Both numbers have seven significant digits and are cut to six: 0.1234567 rounds to 0.123457,
    // while 1234567 is too large for six plain digits and turns into 1.23457e+06.
    net.layers[0].act[0] = 0.1234567;
    net.layers[0].bias[1] = 1234567;
    net.layers[0].clamped[1] = true;

    // A row starts with the node's index, then has one cell per column: "1 0 1.23457e+06 1" is
    // node 1 with Act 0, the bias set above and Clamped true. The expected weights rise by 0.125
    // across the from-nodes and then the to-nodes, so a swapped pair of nodes would show: to-node
    // 2, from-node 1 is the sixth weight, 0.75.
    EXPECT_EQ(Save(net),
              "<General>\n"
              "<Par Name = \"Epochs\" Value = \"100\"></Par>\n"
              "<Par Name = \"Rate\" Value = \"0.6\"></Par>\n"
              "<Par Name = \"Level\" Value = \"2\"></Par>\n"
              "<Par Name = \"Verbose\" Value = \"1\"></Par>\n"
              "<Par Name = \"Label\" Value = \"net\"></Par>\n"
              "<Par Name = \"Opaque\" Value = \"\"></Par>\n"
              "<Layer Index = \"0\">\n"
              "<Par Name = \"Width\" Value = \"2\"></Par>\n"
              "<Par Name = \"Height\" Value = \"1\"></Par>\n"
              "<Nodes>\n"
              "<Par Name = \"Act\"></Par>\n"
              "<Par Name = \"Bias\"></Par>\n"
              "<Par Name = \"Clamped\"></Par>\n"
              "<ParList>\n"
              "0 0.123457 -0.5 0\n"
              "1 0 1.23457e+06 1\n"
              "</ParList>\n"
              "</Nodes>\n"
              "</Layer>\n"
              "<Layer Index = \"1\">\n"
              "<Par Name = \"Width\" Value = \"3\"></Par>\n"
              "<Par Name = \"Height\" Value = \"1\"></Par>\n"
              "<Nodes>\n"
              "<Par Name = \"Act\"></Par>\n"
              "<Par Name = \"Bias\"></Par>\n"
              "<Par Name = \"Clamped\"></Par>\n"
              "<ParList>\n"
              "0 0 -0.5 0\n"
              "1 0 -0.25 0\n"
              "2 0 0 0\n"
              "</ParList>\n"
              "</Nodes>\n"
              "</Layer>\n"
              "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n"
              "<Connections ToNode = \"0\">\n"
              "<Par Name = \"Weight\"></Par>\n"
              "<ParList>\n"
              "0 0.125\n"
              "1 0.25\n"
              "</ParList>\n"
              "</Connections>\n"
              "<Connections ToNode = \"1\">\n"
              "<Par Name = \"Weight\"></Par>\n"
              "<ParList>\n"
              "0 0.375\n"
              "1 0.5\n"
              "</ParList>\n"
              "</Connections>\n"
              "<Connections ToNode = \"2\">\n"
              "<Par Name = \"Weight\"></Par>\n"
              "<ParList>\n"
              "0 0.625\n"
              "1 0.75\n"
              "</ParList>\n"
              "</Connections>\n"
              "</Tract>\n"
              "</General>\n");
}

TEST(NnmlWriter, SavesOneLayerOrOneTractAlone) {
    MiniNet net;
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    // The saved object is the outermost element, with no General around it. The tract leading to
    // layer 1 is not part of that layer's document.
    EXPECT_EQ(Save(net, MiniNet::LayerIndex(1)),
              "<Layer Index = \"1\">\n"
              "<Par Name = \"Width\" Value = \"1\"></Par>\n"
              "<Par Name = \"Height\" Value = \"1\"></Par>\n"
              "<Nodes>\n<Par Name = \"Act\"></Par>\n<Par Name = \"Bias\"></Par>\n<Par Name = \"Clamped\"></Par>\n"
              "<ParList>\n0 0 -0.5 0\n</ParList>\n</Nodes>\n"
              "</Layer>\n");
    // The layers are named by their paths although neither is written here.
    EXPECT_EQ(Save(net, MiniNet::TractIndex(1, 0)),
              "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n"
              "<Connections ToNode = \"0\">\n<Par Name = \"Weight\"></Par>\n<ParList>\n0 0.125\n</ParList>\n"
              "</Connections>\n"
              "</Tract>\n");
}

// Models and modules: the child-type rules, index paths through them and
// the tract walk down to the layers.
TEST(NnmlWriter, DescendsModelsAndModulesAndWritesTractsLast) {
    TreeNet net;
    net.Param(kTypeModel, "Seed", ParInfo::kLong);
    net.Param(kTypeNode, "A", ParInfo::kContinuous);
    // The parent is given twice on purpose: Add's container drives the walk down, while the parent
    // inside the IDX supplies the index path. The two must agree.
    const IDX model = net.Add(kGeneral, IDX(kTypeModel, 0, kGeneral));
    const IDX outer = net.Add(model, IDX(kTypeModule, 1, model));
    const IDX inner = net.Add(outer, IDX(kTypeModule, 2, outer));
    const IDX layer = net.Add(inner, IDX(kTypeLayer, 3, inner));
    const IDX other = net.Add(inner, IDX(kTypeLayer, 4, inner));
    const IDX node = net.Add(layer, IDX(kTypeNode, 0, layer));
    // The tract is listed under the layer it leads to, and its IDX names that layer first. So
    // Layer(3) becomes ToLayer and Layer(4) FromLayer.
    net.Add(layer, IDX(kTypeTract, layer, other));
    // Only the first child type of the General object is written.
    net.Add(kGeneral, IDX(kTypeLayer, 9, kGeneral));
    net.Value(model, 0, Long_(-3));
    net.Value(node, 0, Real(0.5));

    // The tract is found deep inside the inner module but written after the model has closed,
    // directly in the General element. Layer 9 is absent because the General object already has a
    // model among its children.
    EXPECT_EQ(Save(net),
              "<General>\n"
              "<Model Index = \"0\">\n"
              "<Par Name = \"Seed\" Value = \"-3\"></Par>\n"
              "<Module Index = \"1\">\n"
              "<Module Index = \"2\">\n"
              "<Layer Index = \"3\">\n"
              "<Nodes>\n<Par Name = \"A\"></Par>\n<ParList>\n0 0.5\n</ParList>\n</Nodes>\n"
              "</Layer>\n"
              "<Layer Index = \"4\">\n"
              "</Layer>\n"
              "</Module>\n"
              "</Module>\n"
              "</Model>\n"
              "<Tract FromLayer = \"Model(0).Module(1).Module(2).Layer(4)\" "
              "ToLayer = \"Model(0).Module(1).Module(2).Layer(3)\">\n"
              "</Tract>\n"
              "</General>\n");
}

TEST(NnmlWriter, WritesNothingForAbsentContent) {
    TreeNet net;
    net.Param(kTypeGeneral, "G", ParInfo::kLong);
    net.Value(kGeneral, 0, Long_(7));
    EXPECT_EQ(Save(net), "<General>\n<Par Name = \"G\" Value = \"7\"></Par>\n</General>\n");

    // A layer with nodes but no node parameters, and a layer without nodes.
    const IDX a = net.Add(kGeneral, IDX(kTypeLayer, 0, kGeneral));
    net.Add(a, IDX(kTypeNode, 0, a));
    const IDX b = net.Add(kGeneral, IDX(kTypeLayer, 1, kGeneral));
    // With a connection parameter declared, the missing Connections block below can only come from
    // the tract having no connections, not from a lack of columns.
    net.Param(kTypeConnection, "W", ParInfo::kContinuous);
    net.Add(b, IDX(kTypeTract, b, a));  // a tract without connections
    EXPECT_EQ(Save(net),
              "<General>\n<Par Name = \"G\" Value = \"7\"></Par>\n"
              "<Layer Index = \"0\">\n</Layer>\n"
              "<Layer Index = \"1\">\n</Layer>\n"
              "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n</Tract>\n"
              "</General>\n");
}

TEST(NnmlWriter, WritesEveryValueKindAndAnyCharactersUnchanged) {
    struct Case {
        ULong type;
        ParInfo value;
        const char* text;
    };
    ParInfo discrete;
    // Only the first argument reaches the document, as 2.5.
    discrete.SetDiscrete(2.5, 3);
    ParInfo yes;
    yes.SetBoolean(true);
    ParInfo no;
    no.SetBoolean(false);
    ParInfo odd;
    odd.SetString("a \"b\" <c>\nd");
    ParInfo empty;
    empty.SetString("");
    ParInfo both(std::string(), 0x8002);  // long and discrete: written as the long
    both.SetLong(-3);
    ParInfo none;
    const std::vector<Case> cases = {
        {ParInfo::kLong, Long_(-3), "-3"},
        {ParInfo::kContinuous, Real(1234567), "1.23457e+06"},
        {ParInfo::kContinuous, Real(0.1234567), "0.123457"},
        {ParInfo::kContinuous, Real(2.0), "2"},
        {ParInfo::kDiscrete, discrete, "2.5"},
        {ParInfo::kBoolean, yes, "1"},
        {ParInfo::kBoolean, no, "0"},
        {ParInfo::kString, odd, "a \"b\" <c>\nd"},
        {ParInfo::kString, empty, ""},
        {0x8002, both, "-3"},
        {0, none, ""},
    };
    // Each case needs its own network: parameters add up in the list, and the value is stored for
    // position 0.
    for (const Case& c : cases) {
        TreeNet net;
        net.Param(kTypeGeneral, "x \"<y>\"", c.type);
        net.Value(kGeneral, 0, c.value);
        EXPECT_EQ(Save(net), std::string("<General>\n<Par Name = \"x \"<y>\"\" Value = \"") + c.text +
                                 "\"></Par>\n</General>\n")
            << c.text;
    }
}

// Where the paradigm gives no value holder, a parameter line is left out
// and a row cell reads 0, so that the row keeps one cell per column. Methods
// in a list are columns too.
TEST(NnmlWriter, MissingValueHolders) {
    TreeNet net;
    net.Method(kTypeGeneral, "Run");
    net.Param(kTypeGeneral, "Kept", ParInfo::kLong);
    net.Param(kTypeGeneral, "Missing", ParInfo::kLong);
    net.Param(kTypeNode, "A", ParInfo::kContinuous);
    net.Method(kTypeNode, "Poke");
    net.Param(kTypeNode, "B", ParInfo::kContinuous);
    const IDX layer = net.Add(kGeneral, IDX(kTypeLayer, 0, kGeneral));
    const IDX node = net.Add(layer, IDX(kTypeNode, 0, layer));
    net.Value(kGeneral, 1, Long_(5));  // position 1: the method counts
    net.Value(node, 0, Real(0.5));
    // Position 1 is the method Poke, which has no value. The row is therefore 0 for the node
    // index, 0.5 for A, 0 for Poke and 0.25 for B.
    net.Value(node, 2, Real(0.25));
    EXPECT_EQ(Save(net),
              "<General>\n<Par Name = \"Kept\" Value = \"5\"></Par>\n"
              "<Layer Index = \"0\">\n"
              "<Nodes>\n<Par Name = \"A\"></Par>\n<Par Name = \"Poke\"></Par>\n<Par Name = \"B\"></Par>\n"
              "<ParList>\n0 0.5 0 0.25\n</ParList>\n</Nodes>\n"
              "</Layer>\n</General>\n");
}

// A path is built from the parents held in the IDX alone, so the network can stay empty. It leaves
// out the General object with index 0, but General(3) is written like any other root: the type by
// itself does not end a path.
TEST(NnmlWriter, IndexPaths) {
    const IDX model(kTypeModel, 0, kGeneral);
    const IDX module(kTypeModule, 0, model);
    struct Case {
        IDX layer;
        const char* path;
    };
    const std::vector<Case> cases = {
        {IDX(kTypeLayer, 1, module), "Model(0).Module(0).Layer(1)"},
        {IDX(kTypeLayer, 1, kGeneral), "Layer(1)"},
        // Chains that never meet the General object are written from their root.
        {IDX(kTypeLayer, 1), "Layer(1)"},
        {IDX(kTypeLayer, 2, IDX(kTypeModule, 5)), "Module(5).Layer(2)"},
        {IDX(kTypeLayer, 2, IDX(kTypeGeneral, 3)), "General(3).Layer(2)"},
    };
    for (const Case& c : cases) {
        TreeNet net;
        std::ostringstream out;
        ASSERT_TRUE(net.SaveNNML(IDX(kTypeTract, c.layer, c.layer), out));
        EXPECT_EQ(out.str(), std::string("<Tract FromLayer = \"") + c.path + "\" ToLayer = \"" + c.path +
                                 "\">\n</Tract>\n");
    }
}

TEST(NnmlWriter, UnknownTypesAreWrittenAsUnknown) {
    TreeNet net;
    EXPECT_EQ(Save(net, IDX(kTypeComponent, 4)), "<Unknown Index = \"4\">\n</Unknown>\n");
    EXPECT_EQ(Save(net, IDX(kTypeNone, 0)), "<None Index = \"0\">\n</None>\n");
}

// The stream's formatting decides the digits; the writer leaves it as it was.
TEST(NnmlWriter, UsesAndKeepsTheStreamFormatting) {
    TreeNet net;
    net.Param(kTypeGeneral, "R", ParInfo::kContinuous);
    net.Value(kGeneral, 0, Real(0.1));
    std::ostringstream out;
    out.precision(17);
    // Precision is not part of the flags, so the two are checked separately after the save.
    const auto flags = out.flags();
    ASSERT_TRUE(net.SaveNNML(kGeneral, out));
    EXPECT_EQ(out.str(), "<General>\n<Par Name = \"R\" Value = \"0.10000000000000001\"></Par>\n</General>\n");
    EXPECT_EQ(out.precision(), 17);
    EXPECT_EQ(out.flags(), flags);
}

// A stream that throws on failure must not carry its exception out.
TEST(NnmlWriter, StreamExceptionsAreContained) {
    struct Refusing : std::streambuf {
        // The buffer has no room of its own, so the first character already lands here and is
        // refused. The stream then sets badbit, which the exception mask below turns into a throw
        // inside SaveNNML.
        int overflow(int) override { return traits_type::eof(); }
    } buf;
    std::ostream out(&buf);
    out.exceptions(std::ios_base::badbit | std::ios_base::failbit);
    MiniNet net;
    ASSERT_TRUE(net.InsertLayer(2, 2));
    // Starts as true so that the final check passes only if SaveNNML returned and reported the
    // failure itself.
    bool result = true;
    EXPECT_NO_THROW(result = net.SaveNNML(kGeneral, out));
    EXPECT_FALSE(result);
}

}  // namespace
}  // namespace Norvel
