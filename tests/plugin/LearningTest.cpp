// Layer order, the sweeps and the learning methods.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AllocationHooks.h"
#include "NetSupport.h"
#include "norvel/LayerComponent.h"

namespace nettest {
namespace {

using Norvel::LayerRole;

// Distance in units in the last place between two finite doubles.
std::uint64_t Ulps(double a, double b) {
    // Maps the bits of a double to an integer that rises with its value, so neighbouring doubles
    // differ by 1. Negative numbers have their order turned round: -0.0 has the bits of the
    // smallest integer and maps to 0, as +0.0 does, and the negative number next to zero maps to
    // -1.
    auto key = [](double x) {
        std::int64_t i;
        std::memcpy(&i, &x, sizeof i);
        return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
    };
    const std::int64_t ka = key(a), kb = key(b);
    return ka > kb ? static_cast<std::uint64_t>(ka - kb) : static_cast<std::uint64_t>(kb - ka);
}

// The arguments are evaluated a second time for the message when the check fails, so pass
// expressions without side effects.
#define EXPECT_WITHIN_2_ULPS(actual, expected) \
    EXPECT_LE(Ulps((actual), (expected)), 2u) << #actual " = " << (actual) << ", expected " << (expected)

// A layer per size, slots in order (a size of 0 leaves its slot empty), then
// the tracts (to, from) in the order given.
using Tracts = std::vector<std::pair<ULong, ULong>>;

// An empty slot is made by inserting a layer of one node and deleting it once all layers are in,
// so slot numbers equal positions in sizes: {2, 1, 0, 4} leaves slot 2 empty. A failed ASSERT here
// returns from Build alone; a caller that must stop too checks HasFatalFailure.
void Build(Net& net, const std::vector<Long>& sizes, const Tracts& tracts) {
    for (Long n : sizes) ASSERT_TRUE(net.InsertLayer(n == 0 ? 1 : n, 1));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] == 0) {
            ASSERT_TRUE(net.DeleteLayer(static_cast<ULong>(i)));
        }
    }
    for (const auto& t : tracts) ASSERT_TRUE(net.InsertTract(t.first, t.second));
}

// The output's net input is 1 · 0.5 + 0 · (-0.5) + 0 = 0.5, and its logistic is 0.6225. The error
// is 1 - 0.6225 = 0.3775, its square 0.1425. The delta is 0.3775 · 0.6225 · 0.3775 = 0.0887, and
// 0.6 times that gives the bias change of 0.0532. The first weight changes by the same amount, as
// its input is 1.
TEST(Learning, TheWorkedStep) {
    Net net;
    Build(net, {2, 1}, {{1, 0}});
    ASSERT_TRUE(net.Set(P::kAct, Node(0, 0), 1.0));
    ASSERT_TRUE(net.Set(P::kAct, Node(0, 1), 0.0));
    ASSERT_TRUE(net.Set(P::kWeight, Connection(1, 0, 0, 0), 0.5));
    ASSERT_TRUE(net.Set(P::kWeight, Connection(1, 0, 0, 1), -0.5));
    ASSERT_TRUE(net.Set(P::kBias, Node(1, 0), 0.0));
    ASSERT_TRUE(net.Set(P::kTarget, Node(1, 0), 1.0));

    ASSERT_TRUE(net.Run(P::kUpsweep));
    EXPECT_WITHIN_2_ULPS(net.Act(1, 0), 0.6224593312018546);
    ASSERT_TRUE(net.Run(P::kDownsweep));
    const NetLayer& out = net.Layers()[1];
    EXPECT_WITHIN_2_ULPS(out.deltas[0], 0.08872345867463687);
    EXPECT_WITHIN_2_ULPS(net.Get(P::kTSE, General()), 0.1425369565965509);
    EXPECT_WITHIN_2_ULPS(out.biasChanges[0], 0.05323407520478212);
    EXPECT_WITHIN_2_ULPS(net.Bias(1, 0), 0.05323407520478212);
    EXPECT_WITHIN_2_ULPS(net.Weight(1, 0, 0, 0), 0.5532340752047821);
    // The input of this weight is 0, so its change is exactly 0 and the comparison needs no
    // tolerance.
    EXPECT_EQ(net.Weight(1, 0, 0, 1), -0.5);
    EXPECT_EQ(net.Act(0, 0), 1.0);  // inputs untouched
    EXPECT_EQ(net.Get(P::kTarget, Node(1, 0)), 1.0);
}

// Depth counts from the output layer, which has 0, along the longest path of tracts. The order
// holds one slot for each depth, output first, and is filled up with -1; a slot that has no path
// to the output has depth -1.
struct Shape {
    const char* name;
    std::vector<Long> sizes;
    Tracts tracts;
    std::vector<Long> order;   // expected layerOrder
    std::vector<Long> depths;  // expected depth of every slot
};

void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

// Fills every activation and target with values of both signs' errors.
void RandomState(Net& net, ULong seed) {
    Norvel::Random rng(false);
    rng.SetSeed(seed);
    for (NetLayer& l : net.Layers()) {
        for (double& a : l.activations) a = rng.Number(1);
        for (double& t : l.targets) t = rng.Number(1);
    }
}

class Ordered : public testing::TestWithParam<Shape> {};

// Runs the same steps on the paradigm and on the reference net and compares the whole model after
// each, for equality and not within a tolerance. A change in the order of floating-point
// operations can therefore fail this test.
TEST_P(Ordered, OrderDepthsAndLearningMatchTheReference) {
    const Shape& shape = GetParam();
    Net net(17);
    Build(net, shape.sizes, shape.tracts);
    ASSERT_FALSE(HasFatalFailure());
    RandomState(net, 5);
    ASSERT_TRUE(net.Set(P::kEta, General(), 0.35));
    ASSERT_TRUE(net.Set(P::kAlpha, General(), 0.8));
    // Snapshot copies the layers, order and error but not eta and alpha, so these must be set on
    // the reference by hand.
    ref::Net r = Snapshot(net);
    r.eta = 0.35;
    r.alpha = 0.8;

    // Order and depths must be ready after this call, before any sweep has run; Prepare brings the
    // reference to the same state.
    ASSERT_TRUE(net->CanExecuteMethod(P::kSweep, General()));
    ASSERT_TRUE(r.Prepare());
    EXPECT_EQ(net.Order(), shape.order);
    for (std::size_t i = 0; i < shape.depths.size(); ++i) EXPECT_EQ(net.Layers()[i].depth, shape.depths[i]) << i;
    ExpectSameModel(net, r);

    // A Downsweep first, on the activations as they stand; then single
    // sweeps; then "Sweep" with several epochs.
    ASSERT_TRUE(net.Run(P::kDownsweep));
    r.Downsweep();
    ExpectSameModel(net, r);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(net.Run(P::kUpsweep));
        r.Upsweep();
        ExpectSameModel(net, r);
        ASSERT_TRUE(net.Run(P::kDownsweep));
        r.Downsweep();
        ExpectSameModel(net, r);
        // Stops at the first round that differs, as the later rounds would only repeat the
        // failure.
        if (HasFailure()) return;
    }
    ParInfo epochs;
    // The epoch count is a Long, so it cannot go through Net::Set, which writes a continuous
    // value.
    epochs.SetLong(7);
    ASSERT_TRUE(net->SetParameter(P::kEpochs, General(), &epochs));
    ASSERT_TRUE(net.Run(P::kSweep));
    for (int i = 0; i < 7; ++i) {
        r.Upsweep();
        r.Downsweep();
    }
    ExpectSameModel(net, r);
}

// In the chain with a skip, slot 0 feeds the output directly and through slot 1; the longer path
// counts, so its depth is 2. Where two inputs share a depth, the order names only the higher slot:
// in the layer fed twice, slots 0 and 1 both have depth 2 and the order is 3, 2, 1, -1. Both
// inputs must still be learnt from.
INSTANTIATE_TEST_SUITE_P(
    Nets, Ordered,
    testing::Values(
        Shape{"input_output", {3, 2}, {{1, 0}}, {1, 0}, {1, 0}},
        Shape{"chain_of_four", {3, 4, 3, 2}, {{1, 0}, {2, 1}, {3, 2}}, {3, 2, 1, 0}, {3, 2, 1, 0}},
        Shape{"chain_with_a_skip", {2, 3, 2}, {{1, 0}, {2, 1}, {2, 0}}, {2, 1, 0}, {2, 1, 0}},
        Shape{"wide_rows_in_blocks_of_four", {37, 13, 5}, {{1, 0}, {2, 1}}, {2, 1, 0}, {2, 1, 0}},
        Shape{"hidden_layer_with_a_tract_to_itself", {2, 3, 2}, {{1, 0}, {1, 1}, {2, 1}}, {2, 1, 0}, {2, 1, 0}},
        Shape{"hidden_layer_fed_twice", {2, 3, 4, 2}, {{2, 0}, {2, 1}, {3, 2}}, {3, 2, 1, -1}, {2, 2, 1, 0}},
        Shape{"two_inputs_feed_the_output", {2, 3, 1}, {{2, 0}, {2, 1}}, {2, 1, -1}, {1, 1, 0}},
        Shape{"input_in_a_high_slot", {2, 2, 3}, {{0, 2}, {1, 0}}, {1, 0, 2}, {1, 0, 2}},
        Shape{"an_unconnected_layer_and_an_empty_slot", {2, 1, 0, 4}, {{1, 0}}, {1, 0, -1, -1}, {1, 0, -1, -1}},
        Shape{"input_without_nodes", {0, 2, 1}, {{1, 0}, {2, 1}}, {2, 1, 0}, {2, 1, 0}}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// Nets the sweeps cannot train: refused by both operations, nothing changed.
struct Refused {
    const char* name;
    std::vector<Long> sizes;
    Tracts tracts;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class Unordered : public testing::TestWithParam<Refused> {};

// Each method is asked and then run on its own, since ExecuteMethod has to refuse even when a host
// ignores the answer of CanExecuteMethod. After a refusal the order is invalid and all its entries
// and all depths are -1.
TEST_P(Unordered, LearningMethodsAreRefused) {
    Net net;
    Build(net, GetParam().sizes, GetParam().tracts);
    ASSERT_FALSE(HasFatalFailure());
    RandomState(net, 9);
    for (ULong m : {P::kSweep, P::kUpsweep, P::kDownsweep}) {
        const ref::Net before = Snapshot(net);
        EXPECT_FALSE(net->CanExecuteMethod(m, General())) << m;
        EXPECT_FALSE(net.Run(m)) << m;
        EXPECT_FALSE(RetrovaneInspector::OrderValid(*net));
        for (std::size_t i = 0; i < net.Layers().size(); ++i) {
            EXPECT_EQ(net.Order()[i], -1);
            EXPECT_EQ(net.Layers()[i].depth, -1);
        }
        // Roles may have been computed; every other value is as it was.
        ref::Net expected = before;
        // Takes the roles over from the net itself, so that the comparison covers everything else.
        for (std::size_t i = 0; i < expected.S(); ++i) expected.layers[i].role = net.Layers()[i].role;
        ExpectSameModel(net, expected);
    }
}

// Refused are nets with no single output, such as slots 1 and 2 both fed by 0, and nets with a
// cycle between layers, even one apart from the output. So are nets where a hidden layer shares
// its depth with another layer: in the last net hidden slot 1 and input slot 3 both have depth 1,
// and the order has room for one. A tract from a layer to itself is not the reason, as a trained
// net above has one.
INSTANTIATE_TEST_SUITE_P(
    Nets, Unordered,
    testing::Values(Refused{"no_layers", {}, {}}, Refused{"one_layer", {3}, {}},
                    Refused{"one_layer_with_a_tract_to_itself", {3}, {{0, 0}}},
                    Refused{"cycle_without_an_output", {1, 2, 2}, {{1, 0}, {2, 1}, {1, 2}}},
                    Refused{"two_hidden_layers_side_by_side", {2, 2, 2, 1}, {{1, 0}, {2, 0}, {3, 1}, {3, 2}}},
                    Refused{"a_second_output_layer", {2, 1, 1}, {{1, 0}, {2, 0}}},
                    Refused{"a_cycle_the_output_never_reaches", {1, 1, 1, 1}, {{1, 0}, {3, 2}, {2, 3}}},
                    Refused{"an_input_takes_the_hidden_layers_place", {2, 2, 1, 2}, {{1, 0}, {2, 1}, {2, 3}}}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(Learning, SweepWithoutEpochsChangesNothing) {
    // The lowest value is written as a difference because 2147483648 does not fit a 32-bit int.
    // Running no epochs counts as success, so Run still returns true.
    for (Long epochs : {0, -1, -2147483647 - 1}) {
        Net net;
        Build(net, {2, 2, 1}, {{1, 0}, {2, 1}});
        RandomState(net, 2);
        ParInfo e;
        e.SetLong(epochs);
        ASSERT_TRUE(net->SetParameter(P::kEpochs, General(), &e));
        ASSERT_TRUE(net->CanExecuteMethod(P::kSweep, General()));
        // Taken after CanExecuteMethod, whose work on the order would otherwise show up as a
        // change.
        const ref::Net before = Snapshot(net);
        EXPECT_TRUE(net.Run(P::kSweep)) << epochs;
        ExpectSameModel(net, before);
    }
}

TEST(Learning, TheSweepsAllocateNothing) {
    Net net;
    Build(net, {64, 32, 8}, {{1, 0}, {2, 1}, {2, 0}, {1, 1}});
    // The order is worked out and the General index built before counting starts, so that only the
    // sweeps are measured. For the same reason the calls below go to ExecuteMethod and not through
    // Run, which builds an index each time.
    ASSERT_TRUE(net->CanExecuteMethod(P::kSweep, General()));
    const IDX general = General();
    alloc::Count count;
    EXPECT_TRUE(net->ExecuteMethod(P::kUpsweep, general));
    EXPECT_TRUE(net->ExecuteMethod(P::kDownsweep, general));
    EXPECT_TRUE(net->ExecuteMethod(P::kSweep, general));
    EXPECT_EQ(count.Allocations(), 0u);
}

TEST(Learning, FlagsHaveNoEffect) {
    // The same seed and the same steps give both nets equal weights, so a difference after the
    // sweep can come only from the flags.
    Net plain(4), flagged(4);
    for (Net* n : {&plain, &flagged}) {
        Build(*n, {3, 2, 2}, {{1, 0}, {2, 1}});
        RandomState(*n, 3);
    }
    for (NetLayer& l : flagged.Layers()) {
        l.clamped.assign(l.clamped.size(), true);
        l.deactivated.assign(l.deactivated.size(), true);
    }
    for (Net* n : {&plain, &flagged}) {
        ASSERT_TRUE(n->Run(P::kSweep));
    }
    ref::Net expected = Snapshot(plain);
    // ExpectSameModel compares the flags too, so the expected model needs them set as in the
    // flagged net.
    for (ref::Layer& l : expected.layers) {
        l.clamped.assign(l.clamped.size(), true);
        l.deactivated.assign(l.deactivated.size(), true);
    }
    ExpectSameModel(flagged, expected);
}

TEST(Learning, ResetTractConnClearsTheErrorUntilTheNextDownsweep) {
    Net net;
    Build(net, {2, 1}, {{1, 0}});
    RandomState(net, 8);
    ASSERT_TRUE(net.Run(P::kUpsweep));
    ASSERT_TRUE(net.Run(P::kDownsweep));
    // The error must be above zero first, or the zero after the reset would prove nothing.
    ASSERT_GT(net.Get(P::kTSE, General()), 0.0);
    ASSERT_TRUE(net.RunOn(P::kResetTractConn, Tract(1, 0)));
    EXPECT_EQ(net.Get(P::kTSE, General()), 0.0);
    // An upsweep does not touch the error sum; only the downsweep, which compares with the
    // targets, works it out anew.
    ASSERT_TRUE(net.Run(P::kUpsweep));
    EXPECT_EQ(net.Get(P::kTSE, General()), 0.0);
    ASSERT_TRUE(net.Run(P::kDownsweep));
    EXPECT_GT(net.Get(P::kTSE, General()), 0.0);
}

// Shrinking a layer keeps the order valid; the sweeps follow the tracts as
// they are now.
TEST(Learning, ResizeKeepsTheOrderAndTheSweepsFollow) {
    Net net;
    Build(net, {3, 2, 2}, {{1, 0}, {2, 1}});
    RandomState(net, 6);
    ASSERT_TRUE(net->CanExecuteMethod(P::kSweep, General()));
    // Layer 1 grows from two nodes to five, and layer 0 then loses all its nodes. The tracts
    // change size with them, while the order stays as computed.
    ASSERT_TRUE(net.ResizeLayer(1, 5, 1));
    ASSERT_TRUE(net.ResizeLayer(0, 0, 0));
    ASSERT_TRUE(RetrovaneInspector::OrderValid(*net));
    RandomState(net, 7);
    ref::Net r = Snapshot(net);
    ASSERT_TRUE(net.Run(P::kSweep));
    // The epoch count was not set here, so Sweep runs its default of 100.
    for (int i = 0; i < 100; ++i) {
        r.Upsweep();
        r.Downsweep();
    }
    ExpectSameModel(net, r);
}

// An input slot that was empty when the net was ordered, filled by a resize:
// its tracts learn from its new nodes' activations.
TEST(Learning, AnInputFilledAfterOrderingLearnsFromItsNodes) {
    Net net;
    Build(net, {0, 2, 1}, {{1, 0}, {2, 1}});
    ASSERT_TRUE(net->CanExecuteMethod(P::kSweep, General()));
    // The order was worked out while slot 0 had no nodes; the resize gives it three, and the tract
    // from it must now use them.
    ASSERT_TRUE(net.ResizeLayer(0, 3, 1));
    RandomState(net, 4);
    ref::Net r = Snapshot(net);
    ASSERT_TRUE(r.Prepare());
    ASSERT_TRUE(net.Run(P::kSweep));
    for (int i = 0; i < 100; ++i) {
        r.Upsweep();
        r.Downsweep();
    }
    ExpectSameModel(net, r);
}

// A host teaching XOR pattern by pattern: inputs through a LayerComponent,
// targets through "Target", one pass of "Sweep" per pattern.
TEST(Learning, XorByAHost) {
    // The seed fixes the starting weights and makes the run repeatable. With two hidden nodes, XOR
    // can get stuck from an unlucky start, so another seed may not reach the tolerance below.
    Net net(4);
    Build(net, {2, 2, 1}, {{1, 0}, {2, 1}});
    ParInfo one;
    // One epoch for each Sweep changes the weights after every pattern, 4 · 4000 = 16000 times in
    // all. The default would train 100 times on one pattern before the next.
    one.SetLong(1);
    ASSERT_TRUE(net->SetParameter(P::kEpochs, General(), &one));
    // Declared after the net whose pointer they are given, so they are destroyed before it.
    Norvel::LayerComponent input, output;
    input.SetParadigm(net.get());
    input.SetLayerIDX(Layer(0));
    output.SetParadigm(net.get());
    output.SetLayerIDX(Layer(2));
    const double patterns[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    for (int epoch = 0; epoch < 4000; ++epoch) {
        for (const auto& p : patterns) {
            Norvel::PatternSet in{{p[0], p[1]}};
            input.AddPattern(&in);
            ASSERT_TRUE(net.Set(P::kTarget, Node(2, 0), p[2]));
            ASSERT_TRUE(net.Run(P::kSweep));
        }
    }
    for (const auto& p : patterns) {
        Norvel::PatternSet in{{p[0], p[1]}};
        input.AddPattern(&in);
        // Only the upsweep runs while checking, so the weights stay as trained and the order of
        // the patterns does not matter.
        ASSERT_TRUE(net.Run(P::kUpsweep));
        const auto* response = static_cast<Norvel::PatternSet*>(output.GetPattern());
        ASSERT_EQ(response->size(), 1u);
        ASSERT_EQ((*response)[0].size(), 1u);
        EXPECT_NEAR((*response)[0][0], p[2], 0.1) << p[0] << " xor " << p[1];
    }
}

}  // namespace
}  // namespace nettest
