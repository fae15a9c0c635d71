// Reading and writing parameters through the shared return descriptor.

#include <gtest/gtest.h>

#include "NetSupport.h"

namespace nettest {
namespace {

// The tests expect this aspect on a descriptor that GetParameter has filled, and also on one that
// a failed read has just reset.
constexpr ULong kResultAspect = 0x10000;
// Copies: a static member of a class imported from a DLL must not be bound
// to a reference.
constexpr ULong kLong = ParInfo::kLong;
constexpr ULong kContinuous = ParInfo::kContinuous;
constexpr ULong kBoolean = ParInfo::kBoolean;

TEST(Parameters, GeneralValuesOfAFreshParadigm) {
    Net net;
    // GetParameter answers through one descriptor per network, so a result must be checked before
    // the next read overwrites it. That is why epochs is examined in full before the loop starts.
    ParInfo* epochs = net->GetParameter(P::kEpochs, General());
    ASSERT_NE(epochs, nullptr);
    EXPECT_EQ(ParInfo::KindOf(epochs->GetType()), kLong);
    EXPECT_EQ(epochs->GetLong(), 100);
    EXPECT_TRUE(epochs->GetAspect(kResultAspect));
    const struct {
        ULong number;
        double value;
    } reals[] = {{P::kTSE, 0.0}, {P::kEta, 0.6}, {P::kAlpha, 0.1}, {P::kInitWts, 0.5}};
    for (const auto& r : reals) {
        ParInfo* v = net->GetParameter(r.number, IDX(Norvel::kTypeGeneral, 3));
        ASSERT_NE(v, nullptr) << r.number;
        EXPECT_EQ(ParInfo::KindOf(v->GetType()), kContinuous);
        // The comparison is exact on purpose: 0.6 and 0.1 have no exact binary form, so a value
        // that had passed through a float would not match.
        EXPECT_EQ(v->GetContinuous(), r.value);
        EXPECT_EQ(v, net->GetParRetVal());  // always the one shared descriptor
    }
    // Methods and parameters of the General object share one numbering. Numbers 0 to 10 are its
    // methods, which have no value to read.
    for (ULong m = 0; m <= 10; ++m) EXPECT_EQ(net->GetParameter(m, General()), nullptr) << m;
    EXPECT_EQ(net->GetParameter(16, General()), nullptr);
}

TEST(Parameters, WritingTseStoresTheSettingAndReadingGivesTheError) {
    Net net;
    ParInfo v;
    v.SetContinuous(2.5);
    EXPECT_TRUE(net->SetParameter(P::kTSE, General(), &v));
    // The write of 2.5 is accepted, yet the read still gives 0.0, because reading returns the
    // error of learning and this network has not learnt.
    EXPECT_EQ(net.Get(P::kTSE, General()), 0.0);
    EXPECT_TRUE(net.Set(P::kEta, General(), 0.25));
    EXPECT_EQ(net.Get(P::kEta, General()), 0.25);
    // A second network still reads 0.6 after the first was set to 0.25, so a write must stay
    // within its own paradigm and not reach shared defaults.
    Net other;
    EXPECT_EQ(other.Get(P::kEta, General()), 0.6);
    ParInfo e;
    e.SetLong(-3);
    EXPECT_TRUE(net->SetParameter(P::kEpochs, General(), &e));
    EXPECT_EQ(net->GetParameter(P::kEpochs, General())->GetLong(), -3);
}

TEST(Parameters, NodeValuesAndFlags) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3, 1));
    EXPECT_TRUE(net.Set(P::kNet, Node(0, 1), 0.375));
    EXPECT_EQ(net.Act(0, 1), 0.375);  // "Net" and "Act" are one value
    EXPECT_TRUE(net.Set(P::kAct, Node(0, 1), 0.5));
    EXPECT_EQ(net.Get(P::kNet, Node(0, 1)), 0.5);
    EXPECT_TRUE(net.Set(P::kTarget, Node(0, 2), 0.75));
    EXPECT_EQ(net.Layers()[0].targets[2], 0.75);
    EXPECT_TRUE(net.Set(P::kBias, Node(0, 0), -0.25));
    EXPECT_EQ(net.Bias(0, 0), -0.25);

    for (ULong flag : {P::kClamped, P::kDeactivated}) {
        ParInfo on;
        on.SetBoolean(true);
        EXPECT_TRUE(net->SetParameter(flag, Node(0, 1), &on));
        // Both arms are lvalues of one type, so bits refers to the layer's own vector and not to a
        // copy. The last check in the loop relies on this to see the flag cleared again.
        const std::vector<bool>& bits = flag == P::kClamped ? net.Layers()[0].clamped : net.Layers()[0].deactivated;
        EXPECT_EQ(bits, (std::vector<bool>{false, true, false}));
        ParInfo* read = net->GetParameter(flag, Node(0, 1));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(ParInfo::KindOf(read->GetType()), kBoolean);
        EXPECT_TRUE(read->GetBoolean());
        ParInfo off;
        off.SetBoolean(false);
        EXPECT_TRUE(net->SetParameter(flag, Node(0, 1), &off));
        EXPECT_EQ(bits, std::vector<bool>(3, false));
    }
}

TEST(Parameters, WidthAndHeightAreWrittenWithoutAResize) {
    Net net;
    net.SetSize(P::kInsertLayer, 10, 1);
    ASSERT_TRUE(net.Run(P::kInsertLayer));
    ParInfo seven;
    seven.SetLong(7);
    // Afterwards width times height is 7 * 1 = 7 while the layer still has 10 nodes. Code that
    // needs the node count must therefore not compute it from these two parameters.
    EXPECT_TRUE(net->SetParameter(P::kWidth, Layer(0), &seven));
    EXPECT_EQ(net->GetParameter(P::kWidth, Layer(0))->GetLong(), 7);
    EXPECT_EQ(net->GetParameter(P::kHeight, Layer(0))->GetLong(), 1);
    EXPECT_EQ(net.Layers()[0].activations.size(), 10u);
    EXPECT_EQ(net.Layers()[0].nodeCount, 10);
    EXPECT_EQ(net->GetParameter(2, Layer(0)), nullptr);
}

TEST(Parameters, WeightsOfConnections) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertTract(0, 0));
    // The target layer comes first: this tract runs from layer 0 (2 nodes) into layer 1 (3 nodes).
    // Its weights have 3 rows and 2 columns, and Weight(2, 1) is the last of them.
    ASSERT_TRUE(net.InsertTract(1, 0));
    EXPECT_EQ(net.Weight(0, 1, 0, 1), net.TractAt(0, 0)->Weight(1, 1));
    // A change of zero could not show whether writing the weight clears the momentum term, so a
    // nonzero one is planted first.
    net.EditTract(1, 0).Change(2, 1) = 0.125;
    EXPECT_TRUE(net.Set(P::kWeight, Connection(1, 2, 0, 1), 3.5));
    EXPECT_EQ(net.TractAt(1, 0)->Weight(2, 1), 3.5);
    EXPECT_EQ(net.TractAt(1, 0)->Change(2, 1), 0.125);  // its change stays
    EXPECT_EQ(net->GetParameter(P::kWeight, Connection(0, 0, 1, 0)), nullptr);  // no such tract
    EXPECT_EQ(net->GetParameter(1, Connection(1, 0, 0, 0)), nullptr);
}

TEST(Parameters, ObjectsWithoutValues) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    // Deletion empties slot 0 without renumbering, so layer 1 keeps its number. Node(1, 0) at the
    // end of the test thus still exists, and that write fails only for its null value.
    ASSERT_TRUE(net.DeleteLayer(0));
    ParInfo v;
    v.SetContinuous(1.0);
    struct Case {
        const char* what;
        ULong number;
        IDX object;
    };
    const Case cases[] = {
        {"tract", 0, Tract(1, 0)},
        {"node of an emptied slot", P::kAct, Node(0, 0)},
        {"layer of an emptied slot", P::kWidth, Layer(0)},
        {"node past the slots", P::kAct, Node(5, 0)},
        {"model", 0, IDX(Norvel::kTypeModel, 0)},
        {"component", 0, IDX(Norvel::kTypeComponent, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net->GetParameter(c.number, c.object), nullptr) << c.what;
        EXPECT_FALSE(net->SetParameter(c.number, c.object, &v)) << c.what;
    }
    EXPECT_FALSE(net->SetParameter(P::kAct, Node(1, 0), nullptr));
}

// A number out of range fails after the shared descriptor has been reset.
TEST(Parameters, AFailedReadStillResetsTheSharedDescriptor) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.Set(P::kAct, Node(0, 0), 0.5));
    ASSERT_NE(net->GetParameter(P::kAct, Node(0, 0)), nullptr);
    // A failed read returns null, so the descriptor has to be held separately to inspect what the
    // failure left in it.
    ParInfo* shared = net->GetParRetVal();
    // This extra aspect is a marker: the reset must clear it along with the kind and the value,
    // while the result aspect is set again.
    shared->SetAspect(0x4, true);
    EXPECT_EQ(net->GetParameter(6, Node(0, 0)), nullptr);
    EXPECT_EQ(ParInfo::KindOf(shared->GetType()), 0u);
    EXPECT_EQ(shared->GetContinuous(), 0.0);
    EXPECT_FALSE(shared->GetAspect(0x4));
    EXPECT_TRUE(shared->GetAspect(kResultAspect));

    // An object that does not exist fails before the descriptor is touched.
    ASSERT_NE(net->GetParameter(P::kAct, Node(0, 0)), nullptr);
    // The layer has a single node, so node 1 does not exist. The 0.5 from the read just before
    // must survive.
    EXPECT_EQ(net->GetParameter(P::kAct, Node(0, 1)), nullptr);
    EXPECT_EQ(shared->GetContinuous(), 0.5);
}

}  // namespace
}  // namespace nettest
