// NNML with the real network: the document a two-layer network gives, and
// whole networks saved, loaded into a new paradigm and saved again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NetSupport.h"

namespace nettest {
namespace {


const char* const kTwoLayerDocument =
    "<General>\n"
    "<Par Name = \"Epochs\" Value = \"100\"></Par>\n"
    "<Par Name = \"TSE\" Value = \"0.0419374\"></Par>\n"
    "<Par Name = \"Eta\" Value = \"0.6\"></Par>\n"
    "<Par Name = \"Alpha\" Value = \"0.1\"></Par>\n"
    "<Par Name = \"InitWts\" Value = \"0.5\"></Par>\n"
    "<Layer Index = \"0\">\n"
    "<Par Name = \"Width\" Value = \"2\"></Par>\n"
    "<Par Name = \"Height\" Value = \"1\"></Par>\n"
    "<Nodes>\n"
    "<Par Name = \"Act\"></Par>\n"
    "<Par Name = \"Net\"></Par>\n"
    "<Par Name = \"Target\"></Par>\n"
    "<Par Name = \"Bias\"></Par>\n"
    "<Par Name = \"Clamped\"></Par>\n"
    "<Par Name = \"Deactivated\"></Par>\n"
    "<ParList>\n"
    "0 1 1 0 0.213542 0 0\n"
    "1 0 0 0 -0.371094 0 0\n"
    "</ParList>\n"
    "</Nodes>\n"
    "</Layer>\n"
    "<Layer Index = \"1\">\n"
    "<Par Name = \"Width\" Value = \"2\"></Par>\n"
    "<Par Name = \"Height\" Value = \"1\"></Par>\n"
    "<Nodes>\n"
    "<Par Name = \"Act\"></Par>\n"
    "<Par Name = \"Net\"></Par>\n"
    "<Par Name = \"Target\"></Par>\n"
    "<Par Name = \"Bias\"></Par>\n"
    "<Par Name = \"Clamped\"></Par>\n"
    "<Par Name = \"Deactivated\"></Par>\n"
    "<ParList>\n"
    "0 0.731059 0.731059 1 0.125977 0 0\n"
    "1 0.268941 0.268941 0 -0.448242 0 0\n"
    "</ParList>\n"
    "</Nodes>\n"
    "</Layer>\n"
    "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(1)\">\n"
    "<Connections ToNode = \"0\">\n"
    "<Par Name = \"Weight\"></Par>\n"
    "<ParList>\n"
    "0 0.372549\n"
    "1 -0.118431\n"
    "</ParList>\n"
    "</Connections>\n"
    "<Connections ToNode = \"1\">\n"
    "<Par Name = \"Weight\"></Par>\n"
    "<ParList>\n"
    "0 -0.0827451\n"
    "1 0.451373\n"
    "</ParList>\n"
    "</Connections>\n"
    "</Tract>\n"
    "</General>\n";

// --- Driving a network through its parameters -------------------------------

void SetLong(Net& net, ULong number, const IDX& object, Long value) {
    ParInfo v;
    v.SetLong(value);
    ASSERT_TRUE(net->SetParameter(number, object, &v));
}

void SetFlag(Net& net, ULong number, const IDX& object, bool value) {
    ParInfo v;
    v.SetBoolean(value);
    ASSERT_TRUE(net->SetParameter(number, object, &v));
}

void SetValue(Net& net, ULong number, const IDX& object, double value) {
    ASSERT_TRUE(net.Set(number, object, value)) << "parameter " << number;
}

// Sets "Act", "Target" and "Bias" of every node of a layer, in node order.
void SetNodes(Net& net, ULong layer, const std::vector<double>& acts, const std::vector<double>& targets,
              const std::vector<double>& biases) {
    for (ULong k = 0; k < acts.size(); ++k) SetValue(net, P::kAct, Node(layer, k), acts[k]);
    for (ULong k = 0; k < targets.size(); ++k) SetValue(net, P::kTarget, Node(layer, k), targets[k]);
    for (ULong k = 0; k < biases.size(); ++k) SetValue(net, P::kBias, Node(layer, k), biases[k]);
}

std::string Save(Net& net, int precision = 0) {
    std::ostringstream out;
    if (precision != 0) out.precision(precision);
    EXPECT_TRUE(net->SaveNNML(General(), out));
    return out.str();
}

// The read position after the document's last ">", as a load that reads the
// whole document reports it.
void ExpectLoadsWhole(Net& net, const std::string& document) {
    std::istringstream in(document);
    const Long end = static_cast<Long>(document.rfind('>') + 1);
    EXPECT_EQ(net->LoadNNML(General(), in), end);
}

// The document with its "TSE" line giving `value`: a loaded network reads
// the last learning step's error, which is 0 until it learns.
std::string WithTse(std::string document, const std::string& value) {
    const std::string head = "<Par Name = \"TSE\" Value = \"";
    const std::size_t at = document.find(head);
    if (at == std::string::npos) return document;
    const std::size_t from = at + head.size();
    document.replace(from, document.find('"', from) - from, value);
    return document;
}

// --- The saved content of two networks, slot by slot ------------------------

const NetLayer& SlotOf(Net& net, std::size_t slot) {
    static const NetLayer kEmpty = [] {
        NetLayer l;
        l.width = l.height = l.nodeCount = 0;
        return l;
    }();
    std::vector<NetLayer>& layers = net.Layers();
    return slot < layers.size() ? layers[slot] : kEmpty;
}

std::vector<std::vector<double>> TractOf(Net& net, std::size_t to, std::size_t from) {
    return RowsOf(net.TractAt(static_cast<ULong>(to), static_cast<ULong>(from)));
}

bool HasTract(Net& net, std::size_t to, std::size_t from) {
    return net.TractAt(static_cast<ULong>(to), static_cast<ULong>(from)) != nullptr;
}

// Layers, nodes, tracts, weights, biases, targets, activations and flags,
// value for value. Slots past the last layer hold nothing and count as
// empty on either side.
void ExpectSameNetwork(Net& got, Net& want) {
    const std::size_t slots = std::max(got.Layers().size(), want.Layers().size());
    for (std::size_t i = 0; i < slots; ++i) {
        SCOPED_TRACE(testing::Message() << "slot " << i);
        const NetLayer& g = SlotOf(got, i);
        const NetLayer& w = SlotOf(want, i);
        ForEachLayerField(g, w, [](const char* name, bool saved, const auto& a, const auto& b) {
            if (saved) {
                EXPECT_EQ(a, b) << name;
            }
        });
        for (std::size_t f = 0; f < slots; ++f) {
            SCOPED_TRACE(testing::Message() << "tract from " << f);
            EXPECT_EQ(HasTract(got, i, f), HasTract(want, i, f));
            EXPECT_EQ(TractOf(got, i, f), TractOf(want, i, f));
        }
    }
    for (ULong number : {P::kEpochs, P::kEta, P::kAlpha, P::kInitWts}) {
        EXPECT_EQ(got.Get(number, General()), want.Get(number, General())) << "parameter " << number;
    }
}

// --- The example document ----------------------------------------------------

// Two layers of two nodes and one tract, every value set through
// SetParameter; "TSE" reads the error of the last learning step, so one
// Downsweep on an output that misses its target by 0.2047862 gives it.
TEST(NnmlNetwork, TwoLayerNetworkGivesTheExampleDocument) {
    Net net(3);
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));

    SetNodes(net, 1, {0, 0}, {0.2047862, 0}, {0, 0});
    ASSERT_TRUE(net.Run(P::kDownsweep));

    SetLong(net, P::kEpochs, General(), 100);
    SetValue(net, P::kEta, General(), 0.6);
    SetValue(net, P::kAlpha, General(), 0.1);
    SetValue(net, P::kInitWts, General(), 0.5);
    SetNodes(net, 0, {1, 0}, {0, 0}, {0.213542, -0.371094});
    SetNodes(net, 1, {0.731059, 0.268941}, {1, 0}, {0.125977, -0.448242});
    for (ULong layer : {0u, 1u}) {
        for (ULong k : {0u, 1u}) {
            SetFlag(net, P::kClamped, Node(layer, k), false);
            SetFlag(net, P::kDeactivated, Node(layer, k), false);
        }
    }
    SetValue(net, P::kWeight, Connection(1, 0, 0, 0), 0.372549);
    SetValue(net, P::kWeight, Connection(1, 0, 0, 1), -0.118431);
    SetValue(net, P::kWeight, Connection(1, 1, 0, 0), -0.0827451);
    SetValue(net, P::kWeight, Connection(1, 1, 0, 1), 0.451373);

    EXPECT_EQ(Save(net), kTwoLayerDocument);
}

// The example read into an empty network: two layers, one tract, every
// value as written, and the same document back but for the error.
TEST(NnmlNetwork, ExampleDocumentLoadsIntoAnEmptyNetwork) {
    Net net(5);
    ExpectLoadsWhole(net, kTwoLayerDocument);
    ASSERT_EQ(net.Layers().size(), 2u);
    EXPECT_EQ(net.Layers()[0].biases, (std::vector<double>{0.213542, -0.371094}));
    EXPECT_EQ(net.Layers()[1].activations, (std::vector<double>{0.731059, 0.268941}));
    EXPECT_EQ(net.Layers()[1].targets, (std::vector<double>{1, 0}));
    EXPECT_EQ(TractOf(net, 1, 0), (std::vector<std::vector<double>>{{0.372549, -0.118431}, {-0.0827451, 0.451373}}));
    EXPECT_FALSE(HasTract(net, 0, 1));
    EXPECT_EQ(Save(net), WithTse(kTwoLayerDocument, "0"));
}

// --- Whole networks: save, load into a new paradigm, save again -------------

// Tracts as (to, from) pairs.
void InsertTracts(Net& net, const std::vector<std::pair<ULong, ULong>>& tracts) {
    for (const auto& t : tracts) {
        ASSERT_TRUE(net.InsertTract(t.first, t.second));
        ASSERT_TRUE(HasTract(net, t.first, t.second)) << t.first << " from " << t.second;
    }
}

// Three patterns, each learnt for `epochs` sweeps; the inputs of the last
// one stay in the input layer.
void Train(Net& net, ULong input, ULong output, Long epochs) {
    SetLong(net, P::kEpochs, General(), epochs);
    const ULong in = static_cast<ULong>(net.Layers()[input].activations.size());
    const ULong out = static_cast<ULong>(net.Layers()[output].activations.size());
    for (int pattern = 0; pattern < 3; ++pattern) {
        for (ULong k = 0; k < in; ++k) SetValue(net, P::kAct, Node(input, k), ((pattern + k) % 3) * 0.5);
        for (ULong k = 0; k < out; ++k) SetValue(net, P::kTarget, Node(output, k), (pattern + k) % 2);
        ASSERT_TRUE(net.Run(P::kSweep));
    }
}

// Input 0 (3 nodes), slot 1 emptied, hidden 2 (2 × 2 nodes, with a tract to
// itself), hidden 3, output 4; tracts 0→2, 2→2, 2→3, 3→4 and the skips 0→3
// and 0→4. Learning parameters away from their defaults, some flags and a
// hidden target set, then trained.
void TrainedNetwork(Net& net) {
    SetValue(net, P::kEta, General(), 0.35);
    SetValue(net, P::kAlpha, General(), 0.2);
    SetValue(net, P::kInitWts, General(), 0.8);
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 2));
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.DeleteLayer(1));
    InsertTracts(net, {{2, 0}, {2, 2}, {3, 2}, {3, 0}, {4, 3}, {4, 0}});
    SetFlag(net, P::kClamped, Node(0, 1), true);
    SetFlag(net, P::kDeactivated, Node(3, 2), true);
    SetFlag(net, P::kClamped, Node(4, 0), true);
    SetValue(net, P::kTarget, Node(2, 3), 0.25);
    Train(net, 0, 4, 40);
    ASSERT_NE(net.Tse(), 0.0);
}

// Slot 0 emptied after a tract out of it was made: the first layer saved is
// Layer(1), and the tract 0→2 is left with rows of no values.
void FirstSlotEmpty(Net& net) {
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    InsertTracts(net, {{2, 0}, {2, 1}});
    ASSERT_TRUE(net.DeleteLayer(0));
    ASSERT_TRUE(HasTract(net, 2, 0));
    Train(net, 1, 2, 5);
}

// A hidden layer of one node with a tract to itself: that tract's only
// connection is the node's to itself.
void OneNodeSelfTract(Net& net) {
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    InsertTracts(net, {{1, 0}, {1, 1}, {2, 1}});
    Train(net, 0, 2, 5);
}

// Layers without tracts, and a long parameter at its extremes.
void LayersAlone(Net& net) {
    ASSERT_TRUE(net.InsertLayer(4, 3));
    ASSERT_TRUE(net.InsertLayer(1, 2));
    SetNodes(net, 1, {0.5, -2}, {1e-300, -7}, {3.25, 0});
    SetLong(net, P::kEpochs, General(), std::numeric_limits<Long>::min());
}

void NoLayers(Net& net) {
    SetLong(net, P::kEpochs, General(), -3);
    SetValue(net, P::kEta, General(), 1234567.0);
}

struct RoundTrip {
    const char* name;
    std::function<void(Net&)> build;
};

void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }

class NnmlNetworkRoundTrip : public testing::TestWithParam<RoundTrip> {};

// Saved with 17 digits, loaded into a new paradigm with another seed, saved
// again: the same document but for the error, the same network value for
// value, and the same outputs from a feed-forward pass.
TEST_P(NnmlNetworkRoundTrip, ComesBackAsSaved) {
    Net original(11);
    GetParam().build(original);
    if (HasFatalFailure()) return;
    const std::string saved = Save(original, 17);

    Net loaded(12345);
    ExpectLoadsWhole(loaded, saved);
    EXPECT_EQ(loaded.Tse(), 0.0);
    EXPECT_EQ(Save(loaded, 17), WithTse(saved, "0"));
    ExpectSameNetwork(loaded, original);

    const bool computes = original->CanExecuteMethod(P::kUpsweep, General());
    EXPECT_EQ(loaded->CanExecuteMethod(P::kUpsweep, General()), computes);
    if (computes) {
        ASSERT_TRUE(original.Run(P::kUpsweep));
        ASSERT_TRUE(loaded.Run(P::kUpsweep));
        ExpectSameNetwork(loaded, original);
    }
}

// With the stream's six digits a loaded network differs from the original,
// but its document is the original's again.
TEST_P(NnmlNetworkRoundTrip, SixDigitDocumentIsStable) {
    Net original(11);
    GetParam().build(original);
    if (HasFatalFailure()) return;
    const std::string saved = Save(original);

    Net loaded(99);
    ExpectLoadsWhole(loaded, saved);
    EXPECT_EQ(Save(loaded), WithTse(saved, "0"));
}

INSTANTIATE_TEST_SUITE_P(Networks, NnmlNetworkRoundTrip,
                         testing::Values(RoundTrip{"TrainedWithHiddenSkipSelfAndGap", TrainedNetwork},
                                         RoundTrip{"FirstSlotEmpty", FirstSlotEmpty},
                                         RoundTrip{"OneNodeSelfTract", OneNodeSelfTract},
                                         RoundTrip{"LayersAlone", LayersAlone},
                                         RoundTrip{"NoLayers", NoLayers}),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// The pieces of the trained network that a load would lose without the
// network's own mends: the layers after the gap, the biases restored before
// the tracts come, and the weights of nodes to themselves.
TEST(NnmlNetwork, TrainedNetworkKeepsGapBiasesAndSelfWeights) {
    Net original(11);
    TrainedNetwork(original);
    ASSERT_FALSE(HasFatalFailure());
    const std::string saved = Save(original, 17);
    EXPECT_NE(saved.find("<Layer Index = \"4\">"), std::string::npos);
    EXPECT_EQ(saved.find("<Layer Index = \"1\">"), std::string::npos);

    Net loaded(12345);
    ExpectLoadsWhole(loaded, saved);
    ASSERT_EQ(loaded.Layers().size(), 5u);
    EXPECT_TRUE(loaded.Layers()[1].activations.empty());
    for (ULong slot : {0u, 2u, 3u, 4u}) EXPECT_EQ(loaded.Layers()[slot].biases, original.Layers()[slot].biases);
    for (ULong k = 0; k < 4; ++k) {
        EXPECT_EQ(loaded.Weight(2, k, 2, k), original.Weight(2, k, 2, k)) << "node " << k << " to itself";
    }
}

// Values at the edges of the double, through a weight, a bias and a target:
// with 17 digits each comes back bit for bit.
TEST(NnmlNetwork, ExtremeValuesComeBackBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {0.1,
                                        -0.0,
                                        std::numeric_limits<double>::denorm_min(),
                                        -std::numeric_limits<double>::min() / 3,
                                        std::numeric_limits<double>::min(),
                                        std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::max(),
                                        inf,
                                        -inf,
                                        1e-300,
                                        123456789.123456789};
    Net original(2);
    ASSERT_TRUE(original.InsertLayer(static_cast<Long>(values.size()), 1));
    ASSERT_TRUE(original.InsertLayer(1, 1));
    ASSERT_TRUE(original.InsertTract(1, 0));
    for (ULong k = 0; k < values.size(); ++k) {
        SetValue(original, P::kWeight, Connection(1, 0, 0, k), values[k]);
        SetValue(original, P::kBias, Node(0, k), values[k]);
        SetValue(original, P::kTarget, Node(0, k), -values[k]);
    }
    const std::string saved = Save(original, 17);

    Net loaded(8);
    ExpectLoadsWhole(loaded, saved);
    auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (ULong k = 0; k < values.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "value " << values[k]);
        EXPECT_EQ(bits(loaded.Weight(1, 0, 0, k)), bits(values[k]));
        EXPECT_EQ(bits(loaded.Bias(0, k)), bits(values[k]));
        EXPECT_EQ(bits(loaded.Get(P::kTarget, Node(0, k))), bits(-values[k]));
    }
    EXPECT_EQ(Save(loaded, 17), saved);

    // Not a number, as a diverged network may hold, stays one.
    SetValue(original, P::kWeight, Connection(1, 0, 0, 0), std::numeric_limits<double>::quiet_NaN());
    Net again(9);
    ExpectLoadsWhole(again, Save(original, 17));
    EXPECT_TRUE(std::isnan(again.Weight(1, 0, 0, 0)));
}

// --- Slots and shapes that a host does not walk through ----------------------

// The last slot when it is empty: written as a layer of no nodes, so that a
// load makes every slot and the tracts out of empty slots come back.
const char* const kEmptyLastSlot =
    "<Layer Index = \"1\">\n"
    "<Par Name = \"Width\" Value = \"0\"></Par>\n"
    "<Par Name = \"Height\" Value = \"0\"></Par>\n"
    "</Layer>\n";

struct Slots {
    const char* name;
    std::function<void(Net&)> build;
    std::size_t slots;
    ULong lastLayer;  // the element of the last slot
};

void PrintTo(const Slots& s, std::ostream* os) { *os << s.name; }

class NnmlNetworkSlots : public testing::TestWithParam<Slots> {};

// The copy has every slot of the original and behaves as it does: a
// resize of the last slot works on both, the next layer goes into the
// same slot and gets the same tract columns, and both order alike.
TEST_P(NnmlNetworkSlots, EmptySlotsComeBack) {
    Net original(11);
    GetParam().build(original);
    if (HasFatalFailure()) return;
    const std::string saved = Save(original, 17);
    // The last slot's element: its fields, and no nodes.
    const std::size_t element = saved.find("<Layer Index = \"" + std::to_string(GetParam().lastLayer) + "\">");
    ASSERT_NE(element, std::string::npos) << saved;
    const std::string body = saved.substr(element, saved.find("</Layer>", element) - element);
    EXPECT_EQ(body.find("<Nodes>"), std::string::npos) << body;

    Net loaded(12345);
    ExpectLoadsWhole(loaded, saved);
    EXPECT_EQ(loaded.Layers().size(), GetParam().slots);
    EXPECT_EQ(original.Layers().size(), GetParam().slots);
    EXPECT_EQ(Save(loaded, 17), WithTse(saved, "0"));
    ExpectSameNetwork(loaded, original);
    // A host walks the layers that have nodes, as before the save.
    IDX general = General();
    IDX last = loaded->GetFirstObject(Norvel::kTypeLayer, general);
    while (!loaded->IsEndObject(last)) loaded->NextObject(last);
    EXPECT_EQ(last.GetIndex(), GetParam().slots);

    EXPECT_EQ(loaded->CanExecuteMethod(P::kUpsweep, General()), original->CanExecuteMethod(P::kUpsweep, General()));
    for (Net* net : {&original, &loaded}) {
        (*net)->SetSeed(7);
        EXPECT_TRUE(net->ResizeLayer(static_cast<ULong>(GetParam().slots - 1), 1, 2));
        EXPECT_TRUE(net->InsertLayer(2, 1));
    }
    EXPECT_EQ(loaded->GetActiveObject(), original->GetActiveObject());
    ExpectSameNetwork(loaded, original);
    EXPECT_EQ(Save(loaded, 17), Save(original, 17));
}

INSTANTIATE_TEST_SUITE_P(
    Networks, NnmlNetworkSlots,
    testing::Values(
        // Two 1 × 1 layers, a tract from 1 into 0, layer 1 deleted: the
        // tract keeps its row, and layer 0 computes.
        Slots{"TractOutOfTheDeletedLastLayer",
              [](Net& net) {
                  ASSERT_TRUE(net.InsertLayer(1, 1));
                  ASSERT_TRUE(net.InsertLayer(1, 1));
                  InsertTracts(net, {{0, 1}});
                  ASSERT_TRUE(net.DeleteLayer(1));
              },
              2, 1},
        // A tract inserted from an empty slot past the last layer.
        Slots{"TractFromAnEmptySlot",
              [](Net& net) {
                  ASSERT_TRUE(net.InsertLayer(2, 1));
                  ASSERT_TRUE(net.InsertLayer(0, 0));
                  InsertTracts(net, {{0, 1}});
              },
              2, 1},
        // Slots made by a gap and nothing in them.
        Slots{"OnlyEmptySlots",
              [](Net& net) {
                  net->SetActiveObject(Layer(2));
                  ASSERT_TRUE(net.InsertLayer(0, 3));
              },
              3, 2},
        // The last two layers deleted, trained before: one element, for slot 3.
        Slots{"LastLayersDeleted",
              [](Net& net) {
                  ASSERT_TRUE(net.InsertLayer(2, 1));
                  ASSERT_TRUE(net.InsertLayer(2, 2));
                  ASSERT_TRUE(net.InsertLayer(1, 1));
                  ASSERT_TRUE(net.InsertLayer(1, 1));
                  InsertTracts(net, {{1, 0}, {2, 1}, {1, 3}});
                  Train(net, 0, 2, 3);
                  ASSERT_TRUE(net.DeleteLayer(3));
                  ASSERT_TRUE(net.DeleteLayer(2));
              },
              4, 3}),
    [](const testing::TestParamInfo<Slots>& info) { return info.param.name; });

TEST(NnmlNetwork, EmptyLastSlotIsOneElement) {
    Net net(3);
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(0, 1));
    ASSERT_TRUE(net.DeleteLayer(1));
    const std::string saved = Save(net);
    EXPECT_NE(saved.find(std::string("</Layer>\n") + kEmptyLastSlot +
                         "<Tract FromLayer = \"Layer(1)\" ToLayer = \"Layer(0)\">\n</Tract>\n</General>\n"),
              std::string::npos)
        << saved;
    // The slot is not a layer to a host.
    IDX slot = Layer(1);
    EXPECT_FALSE(net->ExistsObject(slot));
    EXPECT_EQ(net->GetParameter(P::kWidth, Layer(1)), nullptr);
}

// "Width" and "Height" written as parameters change the fields alone, and a
// load builds width × height nodes. Where the fields no longer give the node
// count, the document holds a shape of the layer's nodes: the width kept
// where the nodes fill whole rows of it, else the height, else one row. The
// layer comes back with its nodes and tracts; a host reads the fields.
TEST(NnmlNetwork, FieldsThatNoLongerGiveTheNodeCount) {
    const Long most = std::numeric_limits<Long>::max();
    struct Case {
        Long width, height;        // inserted with
        Long setWidth, setHeight;  // then written as parameters
        Long savedWidth, savedHeight;
    };
    const Case cases[] = {
        {2, 1, 2, 3, 2, 1},       {3, 2, 4, 2, 3, 2},          {10, 1, 7, 1, 10, 1},   {2, 3, -1, 3, 2, 3},
        {2, 3, most, most, 6, 1}, {2, 3, 0, 3, 2, 3},          {2, 3, 3, 2, 3, 2},     {1, 1, -5, -5, 1, 1},
        {2, 2, 4, -1, 4, 1},      {2, 3, 70000, 70000, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " written as " << c.setWidth << " x "
                                        << c.setHeight);
        Net original(4);
        ASSERT_TRUE(original.InsertLayer(c.width, c.height));
        ASSERT_TRUE(original.InsertLayer(1, 1));
        InsertTracts(original, {{1, 0}, {0, 0}});
        SetLong(original, P::kWidth, Layer(0), c.setWidth);
        SetLong(original, P::kHeight, Layer(0), c.setHeight);
        const std::string saved = Save(original, 17);
        EXPECT_NE(saved.find("<Layer Index = \"0\">\n<Par Name = \"Width\" Value = \"" + std::to_string(c.savedWidth) +
                             "\"></Par>\n<Par Name = \"Height\" Value = \"" + std::to_string(c.savedHeight) + "\">"),
                  std::string::npos)
            << saved;
        EXPECT_EQ(original.Get(P::kWidth, Layer(0)), c.setWidth);
        EXPECT_EQ(original.Get(P::kHeight, Layer(0)), c.setHeight);

        Net loaded(5);
        ExpectLoadsWhole(loaded, saved);
        ASSERT_EQ(loaded.Layers().size(), 2u);
        EXPECT_EQ(loaded.Layers()[0].activations, original.Layers()[0].activations);
        EXPECT_EQ(TractOf(loaded, 1, 0), TractOf(original, 1, 0));
        EXPECT_EQ(TractOf(loaded, 0, 0), TractOf(original, 0, 0));
        EXPECT_EQ(loaded.Get(P::kWidth, Layer(0)), c.savedWidth);
        EXPECT_EQ(loaded.Get(P::kHeight, Layer(0)), c.savedHeight);
        EXPECT_EQ(Save(loaded, 17), WithTse(saved, "0"));
    }
}

// A document written before keeps loading as it did: its layer is built
// with the width and height it names.
TEST(NnmlNetwork, EarlierDocumentsWithOtherShapesLoadAsTheyDid) {
    Net net(6);
    ExpectLoadsWhole(net,
                     "<General>\n<Layer Index = \"0\">\n<Par Name = \"Width\" Value = \"2\"></Par>\n"
                     "<Par Name = \"Height\" Value = \"3\"></Par>\n<Nodes>\n<Par Name = \"Act\"></Par>\n"
                     "<ParList>\n0 0.5\n1 0.25\n</ParList>\n</Nodes>\n</Layer>\n</General>\n");
    ASSERT_EQ(net.Layers().size(), 1u);
    EXPECT_EQ(net.Layers()[0].activations, (std::vector<double>{0.5, 0.25, 0, 0, 0, 0}));
}

// --- Hostile documents against a network ------------------------------------

struct Hostile {
    const char* name;
    std::size_t slots;  // after the load
    const char* document;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class NnmlNetworkHostile : public testing::TestWithParam<Hostile> {};

// Input 0, slot 1 emptied, hidden 2 with a tract to itself, output 3 and a
// skip 0→3.
void SmallNetwork(Net& net) {
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(2, 2));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.DeleteLayer(1));
    InsertTracts(net, {{2, 0}, {2, 2}, {3, 2}, {3, 0}});
    SetNodes(net, 0, {0.25, 0.75}, {}, {});
}

// Sizes, slots and node numbers that no network may take: the storage bound
// and the size checks refuse them before anything is obtained, and the
// network that was there keeps its values and computes as before.
TEST_P(NnmlNetworkHostile, LeavesTheNetworkWorking) {
    Net net(4);
    SmallNetwork(net);
    ASSERT_FALSE(HasFatalFailure());
    Net untouched(4);
    SmallNetwork(untouched);

    std::istringstream in(GetParam().document);
    const Long end = net->LoadNNML(General(), in);
    EXPECT_GE(end, -1);
    EXPECT_EQ(net.Layers().size(), GetParam().slots);

    // The small network's slots hold what they held; the document may add
    // layers of its own beyond them, never a tract into them.
    for (std::size_t slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        EXPECT_EQ(SlotOf(net, slot).activations, SlotOf(untouched, slot).activations);
        EXPECT_EQ(SlotOf(net, slot).biases, SlotOf(untouched, slot).biases);
        for (std::size_t f = 0; f < net.Layers().size(); ++f) {
            EXPECT_EQ(TractOf(net, slot, f), TractOf(untouched, slot, f)) << "tract from " << f;
        }
    }
    for (std::size_t to = 4; to < net.Layers().size(); ++to) {
        for (std::size_t f = 0; f < net.Layers().size(); ++f) EXPECT_FALSE(HasTract(net, to, f));
    }
    ASSERT_TRUE(net.Run(P::kUpsweep));
    ASSERT_TRUE(untouched.Run(P::kUpsweep));
    EXPECT_EQ(SlotOf(net, 3).activations, SlotOf(untouched, 3).activations);
}

#define LAYER(index, width, height)                                                             \
    "<Layer Index = \"" index "\"><Par Name = \"Width\" Value = \"" width "\"></Par>"           \
    "<Par Name = \"Height\" Value = \"" height "\"></Par></Layer>\n"

INSTANTIATE_TEST_SUITE_P(
    Documents, NnmlNetworkHostile,
    testing::Values(
        Hostile{"NodesBeyondTheBound", 4, "<General>\n" LAYER("4", "100000", "100000") "</General>\n"},
        Hostile{"NodeCountOverflowing", 4, "<General>\n" LAYER("4", "2147483647", "2") "</General>\n"},
        Hostile{"NegativeWidth", 4, "<General>\n" LAYER("4", "-5", "3") "</General>\n"},
        Hostile{"HugeWidthWithNegativeHeight", 4, "<General>\n" LAYER("4", "99999999999", "-1") "</General>\n"},
        Hostile{"LastSlotNumber", 4, "<General>\n" LAYER("4294967295", "1", "1") "</General>\n"},
        Hostile{"SlotsBeyondTheBound", 4, "<General>\n" LAYER("10000000", "1", "1") "</General>\n"},
        Hostile{"TractOfTenToTheTwelveWeights", 7,
                "<General>\n" LAYER("5", "1000", "1000") LAYER("6", "1000", "1000")
                "<Tract FromLayer = \"Layer(5)\" ToLayer = \"Layer(6)\"></Tract>\n"
                "<Tract FromLayer = \"Layer(6)\" ToLayer = \"Layer(6)\"></Tract>\n</General>\n"},
        Hostile{"TractsOutOfRange", 4,
                "<General>\n<Tract FromLayer = \"Layer(4294967295)\" ToLayer = \"Layer(3)\"></Tract>\n"
                "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(70000)\"></Tract>\n</General>\n"},
        Hostile{"NodeAndConnectionNumbersOutOfRange", 4,
                "<General>\n<Layer Index = \"0\">\n<Nodes>\n<Par Name = \"Act\"></Par>\n<ParList>\n"
                "4294967295 9\n2 9\n-1 9\n</ParList>\n</Nodes>\n</Layer>\n"
                "<Tract FromLayer = \"Layer(0)\" ToLayer = \"Layer(3)\">\n"
                "<Connections ToNode = \"4294967295\">\n<Par Name = \"Weight\"></Par>\n<ParList>\n"
                "0 5\n</ParList>\n</Connections>\n<Connections ToNode = \"0\">\n<Par Name = \"Weight\"></Par>\n"
                "<ParList>\n2 5\n99999999999 5\n</ParList>\n</Connections>\n</Tract>\n</General>\n"}),
    [](const testing::TestParamInfo<Hostile>& info) { return info.param.name; });

#undef LAYER

}  // namespace
}  // namespace nettest
