// Editing methods: what they build, the active-object rules, the layer order
// they invalidate, and the random draws in their exact order.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "NetSupport.h"

namespace nettest {
namespace {

// --- The draw order, against the plain reference model ---------------------

struct Op {
    enum Kind { Insert, InsertAt, Resize, ResetNodes, ResetTract, InsertTract, DeleteTract, DeleteLayer, ResetAll, InitWts };
    Kind kind;
    // The meaning depends on the kind: InsertAt and Resize put the slot in a and the size in b and
    // c, while a plain Insert has the size in a and b. For tracts a is the to layer and b the from
    // layer.
    long a = 0, b = 0, c = 0;
    double x = 0.0;
};

Op InsertL(long w, long h) { return {Op::Insert, w, h}; }
Op InsertAt(long slot, long w, long h) { return {Op::InsertAt, slot, w, h}; }
Op Resize(long slot, long w, long h) { return {Op::Resize, slot, w, h}; }
Op ResetN(long slot) { return {Op::ResetNodes, slot}; }
Op ResetT(long to, long from) { return {Op::ResetTract, to, from}; }
Op InsertT(long to, long from) { return {Op::InsertTract, to, from}; }
Op DeleteT(long to, long from) { return {Op::DeleteTract, to, from}; }
Op DeleteL(long slot) { return {Op::DeleteLayer, slot}; }
Op ResetA() { return {Op::ResetAll}; }
Op Scale(double x) { return {Op::InitWts, 0, 0, 0, x}; }

// Performs one edit on the real net and the same edit on the reference. An ASSERT that fails here
// only leaves this function, so the caller has to check for it.
void Apply(Net& net, ref::Net& r, const Op& op) {
    // Taken before the edit. An operation that names a slot at or beyond S still has to succeed on
    // the real net, but the reference is left alone. DeleteL(7) in the third script is such a
    // case: that script inserts six layers, so slot 7 cannot exist.
    const auto S = static_cast<long>(r.S());
    switch (op.kind) {
        case Op::InsertAt:
            // Only the active object differs from a plain insert, so the rest of the work is
            // shared.
            net->SetActiveObject(Layer(static_cast<ULong>(op.a)));
            [[fallthrough]];
        case Op::Insert: {
            // Read before the insert, which changes the active object. The reference has no active
            // object of its own and is told the slot, or -1 when no layer is active.
            const IDX active = net->GetActiveObject();
            const long slot = active.GetType() == Norvel::kTypeLayer ? static_cast<long>(active.GetIndex()) : -1;
            // InsertAt keeps its slot in a, which moves the size along by one field.
            const long w = op.kind == Op::Insert ? op.a : op.b;
            const long h = op.kind == Op::Insert ? op.b : op.c;
            ASSERT_TRUE(net.InsertLayer(w, h));
            r.InsertLayer(w, h, slot);
            return;
        }
        case Op::Resize:
            ASSERT_TRUE(net.ResizeLayer(op.a, op.b, op.c));
            r.ResizeLayer(op.a, op.b, op.c);
            return;
        case Op::ResetNodes:
            ASSERT_TRUE(net.RunOn(P::kResetLayerNodes, Layer(op.a)));
            r.ResetLayerNodes(op.a, false);
            return;
        case Op::ResetTract:
            ASSERT_TRUE(net.RunOn(P::kResetTractConn, Tract(op.a, op.b)));
            // A tract that does not exist is kept from the reference, as with ResetT(1, 2) in the
            // first script, where only 1 to 2 is connected.
            if (op.a < S && op.b < S && r.Has(op.a, op.b)) r.ResetTract(op.a, op.b);
            return;
        case Op::InsertTract:
            ASSERT_TRUE(net.InsertTract(op.a, op.b));
            if (op.a < S && op.b < S) r.InsertTract(op.a, op.b);
            return;
        case Op::DeleteTract:
            ASSERT_TRUE(net.DeleteTract(op.a, op.b));
            // There is no Has() test here: chain_edits deletes the same tract twice, and the
            // reference has to cope with the second time itself.
            if (op.a < S && op.b < S) r.DeleteTract(op.a, op.b);
            return;
        case Op::DeleteLayer:
            ASSERT_TRUE(net.DeleteLayer(op.a));
            if (op.a < S) r.DeleteLayer(op.a);
            return;
        case Op::ResetAll:
            ASSERT_TRUE(net.Run(P::kResetAll));
            r.ResetAll();
            return;
        case Op::InitWts:
            ASSERT_TRUE(net.Set(P::kInitWts, General(), op.x));
            r.initWeights = op.x;
            return;
    }
}

struct Script {
    const char* name;
    std::vector<Op> ops;
};

// Lets the test framework print a script by its name in messages.
void PrintTo(const Script& script, std::ostream* os) { *os << script.name; }

class DrawOrder : public testing::TestWithParam<Script> {};

TEST_P(DrawOrder, MatchesTheReferenceAfterEveryStep) {
    // Net and reference start from the same seed, so they agree only while both draw equally many
    // numbers in the same order. One draw too many shifts every value after it.
    for (ULong seed : {1u, 20240607u}) {
        Net net(seed);
        ref::Net r(seed);
        const std::vector<Op>& ops = GetParam().ops;
        for (std::size_t i = 0; i < ops.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << i);
            Apply(net, r, ops[i]);
            if (HasFatalFailure()) return;
            ExpectSameModel(net, r);
            // Stops at the first step that differs; the later steps would build on the difference
            // and bury its cause.
            if (HasFailure()) return;
        }
    }
}

// The scripts go for the awkward cases: deleting a tract twice, resizing a layer connected to
// itself, emptying and refilling slots, and connecting slots that hold no layer. In
// gaps_and_scales the first two inserts name slots 2 and 0, so slot 1 is still empty when
// InsertT(1, 2) runs. The script names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, DrawOrder,
    testing::Values(
        Script{"chain_edits",
               {InsertL(2, 1), InsertL(3, 1), InsertL(1, 1), InsertT(1, 0), InsertT(2, 1), InsertT(2, 0), ResetA(),
                ResetT(2, 1), ResetT(1, 2), ResetN(0), Resize(1, 2, 2), DeleteT(2, 1), DeleteT(2, 1), ResetA()}},
        Script{"self_tract_resized",
               {InsertL(3, 1), InsertL(2, 1), InsertT(0, 0), InsertT(1, 0), InsertT(0, 1), Resize(0, 2, 2),
                Resize(0, 1, 1), ResetA(), Resize(0, 0, 3), Resize(0, 2, 1), DeleteT(0, 0), ResetA()}},
        Script{"deleted_and_reused_slots",
               {InsertL(2, 1), InsertL(2, 2), InsertL(3, 1), InsertT(2, 1), InsertT(1, 0), InsertT(0, 2), DeleteL(1),
                ResetA(), InsertL(1, 3), Resize(1, 0, 0), InsertL(0, 2), InsertL(2, 1), InsertT(1, 1), DeleteL(7),
                ResetA()}},
        Script{"gaps_and_scales",
               {InsertAt(2, 2, 1), InsertAt(0, 1, 2), InsertT(2, 0), InsertT(0, 2), InsertT(1, 2), Scale(2.0),
                DeleteL(2), InsertL(3, 1), InsertAt(5, 1, 1), InsertT(5, 2), Scale(0.25), ResetA(),
                Resize(4, 2, 1)}}),
    [](const testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// Hand-counted draws for the first steps, independent of the reference model.
TEST(DrawOrder, FirstStepsByHand) {
    Norvel::Random rng(false);
    rng.SetSeed(99);
    // Turns a raw draw into a starting value: 0.5 gives (0.5 - 1) * 0.5 = -0.25. The comparisons
    // below are exact, so the arithmetic must stay in this form.
    auto draw = [&] { return (rng.Number(2) - 1.0) * 0.5; };
    Net net(99);
    ASSERT_TRUE(net.InsertLayer(2, 1));  // biases of layer 0
    // Declarators are evaluated from left to right, so b00 takes the first draw and b01 the
    // second. Swapping the names would change what is expected.
    const double b00 = draw(), b01 = draw();
    ASSERT_TRUE(net.InsertLayer(1, 1));  // bias of layer 1
    const double b10 = draw();
    ASSERT_TRUE(net.InsertTract(1, 0));  // the two weights, no bias
    const double w0 = draw(), w1 = draw();
    EXPECT_EQ(net.Bias(0, 0), b00);
    EXPECT_EQ(net.Bias(0, 1), b01);
    EXPECT_EQ(net.Bias(1, 0), b10);
    // Weight() takes the to layer, its node, the from layer and its node; the two weights differ
    // only in the from node.
    EXPECT_EQ(net.Weight(1, 0, 0, 0), w0);
    EXPECT_EQ(net.Weight(1, 0, 0, 1), w1);
    // "Reset Tract Conn": weights, then the to layer's biases, then the from layer's.
    ASSERT_TRUE(net.RunOn(P::kResetTractConn, Tract(1, 0)));
    // Five draws in all: two weights, one bias of layer 1, two biases of layer 0.
    const double v0 = draw(), v1 = draw(), c10 = draw(), c00 = draw(), c01 = draw();
    EXPECT_EQ(net.Weight(1, 0, 0, 0), v0);
    EXPECT_EQ(net.Weight(1, 0, 0, 1), v1);
    EXPECT_EQ(net.Bias(1, 0), c10);
    EXPECT_EQ(net.Bias(0, 0), c00);
    EXPECT_EQ(net.Bias(0, 1), c01);
}

// --- Methods and their results ----------------------------------------------

TEST(InsertLayer, FirstLayerOfAFreshParadigm) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(10, 10));
    ASSERT_EQ(net.Layers().size(), 1u);
    const NetLayer& l = net.Layers()[0];
    ASSERT_EQ(l.activations.size(), 100u);
    for (std::size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(l.activations[k], 0.0);
        EXPECT_EQ(l.targets[k], 0.0);
        EXPECT_EQ(l.deltas[k], 0.0);
        EXPECT_EQ(l.biasChanges[k], 0.0);
        // Biases are drawn from the half-open range -0.5 to 0.5, whereas the other values start at
        // exactly 0.
        EXPECT_GE(l.biases[k], -0.5);
        EXPECT_LT(l.biases[k], 0.5);
    }
    // Guards against one draw being used for the whole layer.
    EXPECT_NE(l.biases[0], l.biases[1]);
    EXPECT_EQ(l.width, 10);
    EXPECT_EQ(l.height, 10);
    EXPECT_EQ(l.nodeCount, 100);
    EXPECT_EQ(net->GetActiveObject(), Layer(0));
    // The order has one entry per slot, and -1 stands there until the net has been ordered.
    EXPECT_EQ(net.Order(), std::vector<Long>{-1});
}

TEST(InsertLayer, ReusesTheLowestEmptySlot) {
    Net net;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.DeleteLayer(1));
    EXPECT_EQ(net->GetActiveObject(), Layer(1));
    EXPECT_TRUE(net.Layers()[1].activations.empty());
    // Deleting left the empty slot 1 active, and that alone would steer the insert there. Clearing
    // the active object leaves only the lowest-empty-slot rule to choose it.
    net->SetActiveObject(IDX());
    ASSERT_TRUE(net.InsertLayer(4, 1));
    EXPECT_EQ(net->GetActiveObject(), Layer(1));
    // Deleting empties a slot and does not remove it, so the indices of later layers hold.
    EXPECT_EQ(net.Layers().size(), 3u);
    EXPECT_EQ(net.Layers()[1].activations.size(), 4u);

    // A zero-width layer is an empty slot, made active; the next insert takes it.
    ASSERT_TRUE(net.InsertLayer(0, 5));
    // Slots 0 to 2 are full, so a new slot 3 is added even though 0 by 5 makes no nodes.
    EXPECT_EQ(net->GetActiveObject(), Layer(3));
    EXPECT_TRUE(net.Layers()[3].activations.empty());
    ASSERT_TRUE(net.InsertLayer(1, 1));
    EXPECT_EQ(net->GetActiveObject(), Layer(3));
    EXPECT_EQ(net.Layers().size(), 4u);
}

// A saved network whose slot 1 was empty: the reader makes each saved layer
// active before inserting it, and the layers land where they were.
TEST(InsertLayer, AnActiveEmptyOrMissingSlotIsWhereTheLayerGoes) {
    Net net;
    ASSERT_TRUE(net.RunOn(P::kInsertLayer, Layer(0)));
    // RunOn() is given no size, so the arguments are set separately; 3 by 1 gives slot 2 the three
    // nodes checked below.
    net.SetSize(P::kInsertLayer, 3, 1);
    ASSERT_TRUE(net.RunOn(P::kInsertLayer, Layer(2)));
    EXPECT_EQ(net->GetActiveObject(), Layer(2));
    // Only slot 0 existed, so reaching slot 2 also creates slot 1 as an empty gap.
    ASSERT_EQ(net.Layers().size(), 3u);
    const NetLayer& gap = net.Layers()[1];
    EXPECT_TRUE(gap.activations.empty());
    EXPECT_EQ(gap.width, 0);
    EXPECT_EQ(gap.height, 0);
    // The tract table must grow along with the layers, gaps included.
    EXPECT_EQ(RetrovaneInspector::Tracts(*net).Slots(), 3u);
    EXPECT_EQ(net.Layers()[2].activations.size(), 3u);
    EXPECT_EQ(net.Order(), (std::vector<Long>{-1, -1, -1}));

    // An active layer in use does not steer the insert: the lowest empty slot is taken.
    ASSERT_TRUE(net.RunOn(P::kInsertLayer, Layer(2)));
    // Slot 1 is the gap from above; filling it leaves slots 0 to 2 all in use.
    EXPECT_EQ(net->GetActiveObject(), Layer(1));
    // Nor does an active object that is no layer.
    ASSERT_TRUE(net.RunOn(P::kInsertLayer, Tract(5, 0)));
    // The 5 in the tract's index is not taken for a slot. No slot is empty, so the layer goes to
    // the end.
    EXPECT_EQ(net->GetActiveObject(), Layer(3));
}

TEST(ResizeLayer, KeepsFlagsAndBiasChangesAndRedrawsEverythingElse) {
    Net net(5);
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));  // into 1
    ASSERT_TRUE(net.InsertTract(2, 1));  // out of 1
    // Layer 1 sits in the middle, with a tract on each side, and gets marks in each of its fields
    // so that kept and cleared values can be told apart.
    NetLayer& l = net.Layers()[1];
    l.clamped[0] = true;
    l.deactivated[1] = true;
    l.biasChanges = {0.25, -0.75};
    l.activations = {0.5, 0.5};
    l.targets = {1.0, 1.0};
    l.deltas = {0.1, 0.1};
    // A weight change that is not 0, so the zeros checked after the resize mean something.
    net.EditTract(1, 0).Change(0, 0) = 0.125;
    // A copy, because the resize draws new biases over the old ones.
    const std::vector<double> oldBiases = l.biases;
    const double into = net.Weight(1, 0, 0, 0), outOf = net.Weight(2, 0, 1, 0);

    ASSERT_TRUE(net.ResizeLayer(1, 3, 1));
    const NetLayer& r = net.Layers()[1];
    // Flags stay with their node number: node 0 is still clamped, node 1 still deactivated, and
    // the new node 2 has neither.
    EXPECT_EQ(r.clamped, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(r.deactivated, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(r.biasChanges, (std::vector<double>{0.25, -0.75, 0.0}));
    EXPECT_EQ(r.activations, std::vector<double>(3, 0.0));
    EXPECT_EQ(r.targets, std::vector<double>(3, 0.0));
    EXPECT_EQ(r.deltas, std::vector<double>(3, 0.0));
    EXPECT_NE(r.biases[0], oldBiases[0]);
    EXPECT_NE(net.Weight(1, 0, 0, 0), into);
    EXPECT_NE(net.Weight(2, 0, 1, 0), outOf);
    // Layer 1 is the to end of the first tract, which gives it rows, and the from end of the
    // second, which gives it columns.
    EXPECT_EQ(net.TractAt(1, 0)->Rows(), 3u);
    EXPECT_EQ(net.TractAt(1, 0)->Cols(), 3u);
    EXPECT_EQ(net.TractAt(2, 1)->Cols(), 3u);
    EXPECT_EQ(ChangeRowsOf(net.TractAt(1, 0)), std::vector<std::vector<double>>(3, std::vector<double>(3, 0.0)));
}

TEST(ResizeLayer, ToItsCatalogueDefaultsEmptiesTheLayerAndKeepsTheOrder) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.Run(P::kUpsweep));  // orders the net
    net->SetActiveObject(Layer(0));
    // The size arguments were never set here, so they still have their initial 0.
    ASSERT_TRUE(net.Run(P::kResizeLayer));  // arguments 0 and 0
    EXPECT_TRUE(net.Layers()[0].activations.empty());
    EXPECT_TRUE(RetrovaneInspector::OrderValid(*net));
    // Layer 0 has no tract into it, so emptying it leaves the computed order as it was.
    EXPECT_EQ(net.Order(), (std::vector<Long>{1, 0}));
}

// Emptying a layer that a tract goes into ends that tract, and the order,
// which went by it, is worked out again: the net without it may not order
// at all. Emptying one that only has tracts out keeps the order (above).
TEST(ResizeLayer, EmptyingALayerWithTractsIntoItInvalidatesTheOrder) {
    // Either side being 0 gives no nodes: 0 by 2 in the first round, 3 by 0 in the second.
    for (bool viaWidth : {true, false}) {
        Net net;
        ASSERT_TRUE(net.InsertLayer(2, 1));
        ASSERT_TRUE(net.InsertLayer(1, 1));
        ASSERT_TRUE(net.InsertTract(1, 0));
        ASSERT_TRUE(net.Run(P::kUpsweep));
        ASSERT_TRUE(net.ResizeLayer(1, viaWidth ? 0 : 3, viaWidth ? 2 : 0));
        EXPECT_FALSE(RetrovaneInspector::OrderValid(*net));
        EXPECT_EQ(net.Order(), (std::vector<Long>{-1, -1}));
        // The only tract ended with the layer, and the net that is left cannot be ordered, so
        // neither sweep can run.
        EXPECT_FALSE(net->CanExecuteMethod(P::kUpsweep, General()));
        EXPECT_FALSE(net.Run(P::kDownsweep));
    }
}

TEST(DeleteLayer, TractsOutOfItSurviveWithoutColumnsAndTractsIntoItGo) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));  // L = 0
    ASSERT_TRUE(net.InsertLayer(3, 1));  // T = 1
    ASSERT_TRUE(net.InsertTract(1, 0));  // L -> T
    ASSERT_TRUE(net.InsertTract(0, 1));  // T -> L
    ASSERT_TRUE(net.DeleteLayer(0));
    EXPECT_EQ(net->GetActiveObject(), Layer(0));
    // Looks the tract up on each use, so no pointer is kept across the insert further down.
    auto out = [&] { return net.TractAt(1, 0); };
    ASSERT_NE(out(), nullptr);
    // The rows belong to layer 1, which still has its three nodes; the columns belonged to the
    // deleted layer.
    EXPECT_EQ(out()->Rows(), 3u);
    EXPECT_EQ(out()->Cols(), 0u);
    IDX tract = Tract(1, 0);
    EXPECT_TRUE(net->ExistsObject(tract));
    IDX back = Tract(0, 1);
    EXPECT_FALSE(net->ExistsObject(back));
    // Three rows of no columns hold no connections, so the search is at its end right away.
    IDX none = net->GetFirstObject(Norvel::kTypeConnection, tract);
    EXPECT_TRUE(net->IsEndObject(none));

    // Reusing the slot gives the surviving tract one column per new node, freshly drawn.
    ASSERT_TRUE(net.InsertLayer(4, 1));
    EXPECT_EQ(net->GetActiveObject(), Layer(0));
    EXPECT_EQ(out()->Rows(), 3u);
    ASSERT_EQ(out()->Cols(), 4u);
    EXPECT_NE(out()->Weight(0, 0), out()->Weight(0, 1));
    EXPECT_EQ(ChangeRowsOf(out()),
              std::vector<std::vector<double>>(3, std::vector<double>(4, 0.0)));
    // The tract into layer 0 was really deleted, so refilling the slot does not bring it back.
    EXPECT_FALSE(net->ExistsObject(back));
}

TEST(DeleteLayer, WithoutALayerClearsTheActiveObject) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1, 1));
    // The method reports success although there is nothing to delete; the cleared active object is
    // the only sign.
    EXPECT_TRUE(net.RunOn(P::kDeleteLayer, Layer(1)));  // beyond the last slot
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_TRUE(net.RunOn(P::kDeleteLayer, Tract(0, 0)));
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_EQ(net.Layers()[0].activations.size(), 1u);
}

TEST(InsertTract, ShapesAndActiveObject) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    EXPECT_EQ(net->GetActiveObject(), Tract(1, 0));
    ASSERT_NE(net.TractAt(1, 0), nullptr);
    // Rows count the nodes of the to layer and columns those of the from layer.
    EXPECT_EQ(net.TractAt(1, 0)->Rows(), 2u);
    EXPECT_EQ(net.TractAt(1, 0)->Cols(), 3u);

    // Inserting it again changes no weight, clears the active object and still invalidates the order.
    ASSERT_TRUE(net.Run(P::kUpsweep));
    ASSERT_TRUE(RetrovaneInspector::OrderValid(*net));
    const auto before = RowsOf(net.TractAt(1, 0));
    EXPECT_TRUE(net.InsertTract(1, 0));
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_EQ(RowsOf(net.TractAt(1, 0)), before);
    EXPECT_FALSE(RetrovaneInspector::OrderValid(*net));

    // A slot that does not exist, or an active object that is no tract.
    EXPECT_TRUE(net.InsertTract(2, 0));
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_TRUE(net.RunOn(P::kInsertTract, Layer(0)));
    EXPECT_EQ(net->GetActiveObject(), IDX());

    // From a layer to itself: nodes × nodes.
    ASSERT_TRUE(net.InsertTract(0, 0));
    EXPECT_EQ(net->GetActiveObject(), Tract(0, 0));
    ASSERT_NE(net.TractAt(0, 0), nullptr);
    EXPECT_EQ(net.TractAt(0, 0)->Rows(), 3u);
    EXPECT_EQ(net.TractAt(0, 0)->Cols(), 3u);
}

// A network being loaded has its biases and error back before its tracts:
// inserting a tract must leave them alone.
TEST(InsertTract, LeavesTheBiasesOfItsLayersAndTheErrorAlone) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    // The target gives the sweeps an error above 0, which the inserts below could then wrongly
    // clear.
    ASSERT_TRUE(net.Set(P::kTarget, Node(1, 0), 1.0));
    ASSERT_TRUE(net.Run(P::kUpsweep));
    ASSERT_TRUE(net.Run(P::kDownsweep));
    const double error = net.Tse();
    ASSERT_GT(error, 0.0);
    // Values set by hand, which a fresh draw would not be expected to hit again.
    ASSERT_TRUE(net.Set(P::kBias, Node(0, 1), 0.375));
    ASSERT_TRUE(net.Set(P::kBias, Node(2, 0), -0.125));
    const std::vector<double> before0 = net.Layers()[0].biases;

    ASSERT_TRUE(net.InsertTract(2, 0));
    // Here layer 0 is the to and the from layer at once, so a redraw on either side would show.
    ASSERT_TRUE(net.InsertTract(0, 0));
    EXPECT_EQ(net.Layers()[0].biases, before0);
    EXPECT_EQ(net.Bias(2, 0), -0.125);
    EXPECT_EQ(net.Tse(), error);
    EXPECT_EQ(ChangeRowsOf(net.TractAt(0, 0)), std::vector<std::vector<double>>(2, std::vector<double>(2, 0.0)));
}

TEST(DeleteTract, RedrawsBothLayersBiasesAndClearsTheError) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    // Without an error above 0 the later check for exactly 0 could pass by chance of the set-up.
    net.Layers()[1].targets[0] = 1.0;
    ASSERT_TRUE(net.Run(P::kUpsweep));
    ASSERT_TRUE(net.Run(P::kDownsweep));
    ASSERT_GT(net.Tse(), 0.0);
    const double b00 = net.Bias(0, 0), b10 = net.Bias(1, 0);
    ASSERT_TRUE(net.DeleteTract(1, 0));
    EXPECT_EQ(net->GetActiveObject(), Tract(1, 0));
    EXPECT_EQ(net.TractAt(1, 0), nullptr);
    // Both ends are redrawn, unlike on insert, where the biases must stay.
    EXPECT_NE(net.Bias(0, 0), b00);
    EXPECT_NE(net.Bias(1, 0), b10);
    EXPECT_EQ(net.Tse(), 0.0);
    EXPECT_FALSE(RetrovaneInspector::OrderValid(*net));

    // No such tract: the active object is cleared, nothing is drawn.
    const double again = net.Bias(0, 0);
    // The second call still returns true. An unchanged bias shows that the missing tract triggers
    // no redraw.
    EXPECT_TRUE(net.DeleteTract(1, 0));
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_EQ(net.Bias(0, 0), again);
}

TEST(ResetMethods, ChangeNothingWhereThereIsNothingToReset) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    // A reset would put this activation back to 0 and redraw the bias read next, so the two serve
    // as markers.
    ASSERT_TRUE(net.Set(P::kAct, Node(0, 0), 0.75));
    const double b = net.Bias(0, 0);
    EXPECT_TRUE(net.Run(P::kResetAll));                            // no tracts
    EXPECT_TRUE(net.RunOn(P::kResetTractConn, Tract(1, 0)));      // layers not connected
    EXPECT_TRUE(net.RunOn(P::kResetTractConn, Tract(9, 0)));      // no such slot
    EXPECT_EQ(net.Bias(0, 0), b);
    EXPECT_EQ(net.Act(0, 0), 0.75);
    // The wrong kind of active object is refused with false, while a tract that does not exist is
    // accepted and ignored.
    EXPECT_FALSE(net.RunOn(P::kResetTractConn, Layer(0)));        // not a tract
}

TEST(ResetMethods, ResetAllResetsEachLayerOncePerIncomingTract) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.Set(P::kAct, Node(0, 0), 0.75));
    ASSERT_TRUE(net.Set(P::kAct, Node(1, 0), 0.5));
    ASSERT_TRUE(net.Set(P::kTarget, Node(1, 0), 1.0));
    // Only layer 1 has a tract into it, so only layer 1 loses its activation and target; the
    // values set above tell the two layers apart.
    ASSERT_TRUE(net.Run(P::kResetAll));
    EXPECT_EQ(net.Act(0, 0), 0.75);  // no tract into it: keeps its activation
    EXPECT_EQ(net.Act(1, 0), 0.0);
    EXPECT_EQ(net.Get(P::kTarget, Node(1, 0)), 0.0);
}

TEST(Methods, RefusalsAndWhatCanExecuteSays) {
    Net net;
    const IDX layer = Layer(0);
    EXPECT_FALSE(net->ExecuteMethod(P::kInsertLayer, layer));  // not the General object
    EXPECT_FALSE(net->CanExecuteMethod(P::kInsertLayer, layer));
    // In the general list that CatalogueTest checks, entries 0 to 10 are methods and entry 11 is a
    // parameter.
    EXPECT_FALSE(net.Run(11));
    EXPECT_FALSE(net->CanExecuteMethod(11, General()));
    // Only the type of the object counts for a General object; the index 7 does no harm.
    EXPECT_TRUE(net->CanExecuteMethod(P::kInsertLayer, IDX(Norvel::kTypeGeneral, 7)));
    EXPECT_TRUE(net.Layers().empty());
    for (ULong m : {P::kResizeLayer, P::kResetLayerNodes}) {
        net->SetActiveObject(IDX());
        // CanExecuteMethod() does not look at the active object, so a yes here is no promise that
        // the method will succeed.
        EXPECT_TRUE(net->CanExecuteMethod(m, General()));
        EXPECT_FALSE(net.Run(m));
        EXPECT_FALSE(net.RunOn(m, Layer(0)));  // no slot 0 yet
    }
    EXPECT_FALSE(net.RunOn(P::kResetTractConn, IDX()));
    for (ULong m : {P::kInsertTract, P::kDeleteTract, P::kDeleteLayer, P::kResetAll}) {
        // These are only asked about, not run: even a net without layers says yes.
        EXPECT_TRUE(net->CanExecuteMethod(m, General()));
    }
}

TEST(LayerOrder, InvalidatedByStructureAndKeptByResets) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    // Asking whether Upsweep can run also works out the order, so this call changes state. valid()
    // below only looks at the result.
    auto order = [&] { return net->CanExecuteMethod(P::kUpsweep, General()); };
    auto valid = [&] { return RetrovaneInspector::OrderValid(*net); };
    ASSERT_TRUE(order());
    ASSERT_TRUE(valid());
    // Layer 0 has only a tract out of it, so its new size leaves the order alone.
    EXPECT_TRUE(net.ResizeLayer(0, 3, 1));
    EXPECT_TRUE(net.RunOn(P::kResetLayerNodes, Layer(0)));
    EXPECT_TRUE(net.RunOn(P::kResetTractConn, Tract(1, 0)));
    EXPECT_TRUE(net.Run(P::kResetAll));
    EXPECT_TRUE(valid());
    EXPECT_TRUE(net.RunOn(P::kDeleteTract, Tract(0, 1)));  // a tract that does not exist still invalidates
    EXPECT_FALSE(valid());
    EXPECT_EQ(net.Order(), (std::vector<Long>{-1, -1}));
    // Orders the net again before each further edit, so that each edit is seen to invalidate a
    // valid order by itself.
    ASSERT_TRUE(order());
    EXPECT_TRUE(net.InsertLayer(1, 1));
    EXPECT_FALSE(valid());
    ASSERT_TRUE(order());
    // Layer 2 was never connected, yet deleting it still discards the order.
    EXPECT_TRUE(net.DeleteLayer(2));
    EXPECT_FALSE(valid());
}

}  // namespace
}  // namespace nettest
