// Object walks and existence, as the host and the NNML writer use them.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "NetSupport.h"

namespace nettest {
namespace {

// Gathers a whole walk, from GetFirstObject through NextObject until IsEndObject says stop. The
// cap of 1000 turns a walk that never ends into a wrong list, and so a failed test, instead of a
// hang. The parent comes by value because GetFirstObject may change the index it is given.
std::vector<IDX> Walk(RetrovaneParadigm& p, ULong type, IDX parent) {
    std::vector<IDX> seen;
    for (IDX i = p.GetFirstObject(type, parent); !p.IsEndObject(i) && seen.size() < 1000; p.NextObject(i)) {
        seen.push_back(i);
    }
    return seen;
}

std::vector<ULong> Indices(const std::vector<IDX>& objects) {
    std::vector<ULong> out;
    for (const IDX& i : objects) out.push_back(i.GetIndex());
    return out;
}

using Pairs = std::vector<std::pair<ULong, ULong>>;

// Keeps the order of the walk and puts the to-node first in each pair, so a comparison with a list
// checks the order as well as the set.
Pairs Connections(RetrovaneParadigm& p, ULong to, ULong from) {
    Pairs out;
    for (const IDX& c : Walk(p, Norvel::kTypeConnection, Tract(to, from))) {
        out.emplace_back(c.GetToNodeIndex(), c.GetFromNodeIndex());
    }
    return out;
}

TEST(Walk, FreshParadigm) {
    Net net;
    IDX general = General();
    // With no layers the walk still starts at slot 0, not at a none index; only IsEndObject tells
    // that nothing is there.
    const IDX first = net->GetFirstObject(Norvel::kTypeLayer, general);
    EXPECT_EQ(first, Layer(0));
    IDX copy = first;
    EXPECT_TRUE(net->IsEndObject(copy));
    EXPECT_EQ(net->GetTopLevelObject(), IDX());
}

TEST(Walk, LayersSkipEmptySlots) {
    Net net;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(net.InsertLayer(2, 1));
    // Deleting the middle layer leaves its slot empty and does not renumber layer 2, so the walk
    // must step from slot 0 to slot 2.
    ASSERT_TRUE(net.DeleteLayer(1));
    // Whatever index the General parent carries, layers hang under IDX(1, 0).
    const std::vector<IDX> layers = Walk(*net, Norvel::kTypeLayer, IDX(Norvel::kTypeGeneral, 7));
    EXPECT_EQ(layers, (std::vector<IDX>{Layer(0), Layer(2)}));
    IDX last = Layer(2);
    // The step after the last layer gives slot 3, one past the three slots. That is the end, and a
    // further step stays there.
    net->NextObject(last);
    EXPECT_EQ(last, Layer(3));
    EXPECT_TRUE(net->IsEndObject(last));
    net->NextObject(last);
    EXPECT_EQ(last, Layer(3));
    IDX emptySlot = Layer(1);
    EXPECT_FALSE(net->IsEndObject(emptySlot));  // layer 2 still follows
    EXPECT_FALSE(net->ExistsObject(emptySlot));
}

TEST(Walk, NodesOfALayer) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3, 2));
    const std::vector<IDX> nodes = Walk(*net, Norvel::kTypeNode, Layer(0));
    // A layer of 3 × 2 has six nodes, numbered 0 to 5 in one run.
    EXPECT_EQ(Indices(nodes), (std::vector<ULong>{0, 1, 2, 3, 4, 5}));
    for (const IDX& n : nodes) EXPECT_EQ(n.GetParentIndex(), Layer(0));
}

TEST(Walk, TractsIntoALayerByFromSlot) {
    Net net;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(net.InsertLayer(2, 1));
    // The tract from slot 1 goes in before the one from slot 0, so the expected list can only come
    // from an order by from-slot, not by insertion.
    ASSERT_TRUE(net.InsertTract(2, 1));
    ASSERT_TRUE(net.InsertTract(2, 0));
    EXPECT_EQ(Walk(*net, Norvel::kTypeTract, Layer(2)), (std::vector<IDX>{Tract(2, 0), Tract(2, 1)}));
    EXPECT_TRUE(Walk(*net, Norvel::kTypeTract, Layer(0)).empty());
    // Layer 0 exists but has no tracts in; slot 3 does not exist at all, and the walk under it
    // starts with a none index.
    IDX missing = Layer(3);
    EXPECT_EQ(net->GetFirstObject(Norvel::kTypeTract, missing), IDX());
}

TEST(Walk, ConnectionsByToNodeThenFromNode) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3, 1));  // 0: three nodes
    ASSERT_TRUE(net.InsertLayer(2, 1));  // 1: two nodes
    ASSERT_TRUE(net.InsertLayer(1, 1));  // 2: one node
    ASSERT_TRUE(net.InsertTract(0, 1));
    ASSERT_TRUE(net.InsertTract(0, 0));
    ASSERT_TRUE(net.InsertTract(2, 2));
    // The from-node runs fastest: three to-nodes times two from-nodes give six pairs, with both
    // pairs of to-node 0 first.
    EXPECT_EQ(Connections(*net, 0, 1), (Pairs{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
    // A tract from a layer to itself walks all n × n connections: each has a
    // weight, which a saved network must keep.
    EXPECT_EQ(Connections(*net, 0, 0), (Pairs{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(Connections(*net, 2, 2), (Pairs{{0, 0}}));

    // Every walked connection exists and reads its own weight.
    for (ULong f : {0u, 1u}) {
        for (IDX c : Walk(*net, Norvel::kTypeConnection, Tract(0, f))) {
            ASSERT_TRUE(net->ExistsObject(c));
            ParInfo* w = net->GetParameter(P::kWeight, c);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->GetContinuous(), net.TractAt(0, f)->Weight(c.GetToNodeIndex(), c.GetFromNodeIndex()));
        }
    }
}

// Asking for nodes under a tract sets its to-node to 0 and hands back the tract itself. NextObject
// therefore goes on over tracts: (2, 0), then (2, 1), then none.
TEST(Walk, NodesUnderATractGiveTheTractItself) {
    Net net;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(2, 0));
    ASSERT_TRUE(net.InsertTract(2, 1));
    IDX tract = Tract(2, 0);
    // Each layer has one node, so 5 is no valid node index; it is there to make the reset to 0
    // visible.
    tract.SetToNodeIndex(5);
    const IDX first = net->GetFirstObject(Norvel::kTypeNode, tract);
    EXPECT_EQ(tract.GetToNodeIndex(), 0u);  // the argument is changed too
    EXPECT_EQ(first, tract);
    EXPECT_EQ(first.GetType(), Norvel::kTypeTract);
    IDX i = first;
    net->NextObject(i);
    EXPECT_EQ(i, Tract(2, 1));
    net->NextObject(i);
    EXPECT_EQ(i, IDX());
    EXPECT_TRUE(net->IsEndObject(i));
}

TEST(Walk, PairsThatAreNotWalked) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1, 1));
    IDX general = General();
    IDX layer = Layer(0);
    // The layer type cannot stand in this list, since a layer walk under the General object starts
    // at slot 0 and not at none.
    for (ULong type : {0u, 1u, 2u, 4u, 16u, 32u, 64u, 128u}) {
        EXPECT_EQ(net->GetFirstObject(type, general), IDX()) << type;
    }
    EXPECT_EQ(net->GetFirstObject(Norvel::kTypeConnection, layer), IDX());
    // NextObject leaves an index of a type it does not walk as it was, yet IsEndObject is true for
    // it, so a loop over such an index stops at once.
    IDX none = IDX(Norvel::kTypeModule, 3);
    net->NextObject(none);
    EXPECT_EQ(none, IDX(Norvel::kTypeModule, 3));
    EXPECT_TRUE(net->IsEndObject(none));
}

TEST(Exists, ObjectsOfEveryKind) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(0, 0));
    struct Case {
        const char* what;
        IDX index;
        bool exists;
    };
    IDX nodeUnderTract(Norvel::kTypeNode, 0, Tract(0, 0));
    // Names the same nodes as the self connection in the table that does exist; it lacks only the
    // tract as parent, so the parent must be what decides.
    IDX connectionWithoutTract(Norvel::kTypeConnection, Layer(0), 1, Layer(0), 1);
    // The to part is a node where a tract has a layer. The connection that takes this tract as
    // parent names nodes that do exist, so only the parent can rule it out.
    IDX tractOfNodes(Norvel::kTypeTract, IDX(Norvel::kTypeNode, 0, Layer(0)), Layer(0));
    IDX connectionOfOddTract(Norvel::kTypeConnection, Layer(0), 0, Layer(0), 0);
    connectionOfOddTract.SetParentIndex(tractOfNodes);
    // Two layers of three and two nodes give the borders: node 2 is the last of layer 0, and slot
    // 2 is the first past the slots, both for a layer and for the from side of a tract.
    const Case cases[] = {
        {"General 0", General(), true},
        {"General 7", IDX(Norvel::kTypeGeneral, 7), true},
        {"layer in use", Layer(1), true},
        {"no such slot", Layer(2), false},
        {"node", Node(0, 2), true},
        {"node past the end", Node(0, 3), false},
        {"node under a tract", nodeUnderTract, false},
        {"tract", Tract(0, 0), true},
        {"tract not there", Tract(1, 0), false},
        {"tract past the slots", Tract(0, 2), false},
        {"self connection of a self-tract", Connection(0, 1, 0, 1), true},
        {"connection past the nodes", Connection(0, 3, 0, 0), false},
        {"connection without its tract", connectionWithoutTract, false},
        {"connection whose tract names no layers", connectionOfOddTract, false},
        {"connection of a missing tract", Connection(1, 0, 0, 0), false},
        {"none", IDX(), false},
        {"model", IDX(Norvel::kTypeModel, 0), false},
        {"module", IDX(Norvel::kTypeModule, 0), false},
        {"component", IDX(Norvel::kTypeComponent, 0), false},
    };
    for (const Case& c : cases) {
        IDX i = c.index;
        EXPECT_EQ(net->ExistsObject(i), c.exists) << c.what;
    }
}

// Deleting the from layer does not remove the tract: it still exists and is still walked under
// layer 1. Its connections are gone, since the from side has no nodes left.
TEST(Walk, ATractOutOfADeletedLayerHasNoConnections) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.DeleteLayer(0));
    IDX tract = Tract(1, 0);
    EXPECT_TRUE(net->ExistsObject(tract));
    EXPECT_EQ(Walk(*net, Norvel::kTypeTract, Layer(1)), std::vector<IDX>{tract});
    EXPECT_TRUE(Connections(*net, 1, 0).empty());
    IDX c = Connection(1, 0, 0, 0);
    EXPECT_FALSE(net->ExistsObject(c));
}

}  // namespace
}  // namespace nettest

namespace nettest {
namespace {

// A layer with many tracts in, inserted out of order: the walk gives them by
// ascending from-slot, and each one exists and reads its own weights.
TEST(Walk, ManyTractsIntoOneLayerComeInSlotOrder) {
    Net net;
    // The sizes repeat 1, 2, 3, so each layer has a node 0 and each tract a first connection (0,
    // 0), which the loop reads. From-slots 0 and 8 get no tract.
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(net.InsertLayer(1 + i % 3, 1));
    const std::vector<ULong> from = {13, 2, 7, 1, 11, 3, 9, 4, 12, 5, 10, 6};
    for (ULong f : from) ASSERT_TRUE(net.InsertTract(0, f));
    std::vector<ULong> walked;
    IDX layer = Layer(0);
    for (IDX t = net->GetFirstObject(Norvel::kTypeTract, layer); !net->IsEndObject(t); net->NextObject(t)) {
        walked.push_back(t.GetFromLayerIndex().GetIndex());
        ASSERT_TRUE(net->ExistsObject(t));
        IDX c = net->GetFirstObject(Norvel::kTypeConnection, t);
        ASSERT_FALSE(net->IsEndObject(c));
        EXPECT_EQ(net.Get(P::kWeight, c), net.TractAt(0, walked.back())->Weight(0, 0));
    }
    EXPECT_EQ(walked, (std::vector<ULong>{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}));
    // Slot 8 lies between the tracts from 7 and 9, so a lookup that settles for a neighbour would
    // show here. Deleting 7 then checks that a later tract is still found.
    IDX missing = Tract(0, 8);
    EXPECT_FALSE(net->ExistsObject(missing));
    ASSERT_TRUE(net.DeleteTract(0, 7));
    EXPECT_EQ(net.TractAt(0, 7), nullptr);
    EXPECT_NE(net.TractAt(0, 9), nullptr);
}

}  // namespace
}  // namespace nettest
