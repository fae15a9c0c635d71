// Pattern exchange with a layer's activations, row by row.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "NetSupport.h"

namespace nettest {
namespace {

using Norvel::PatternSet;

// Slot 0 is a layer 3 wide and 2 high with six distinct activations, so a misplaced value shows at
// once. Nodes are stored row by row: row 1, column 0 is index 3, which holds 0.4.
class Patterns : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(net.InsertLayer(3, 2));
        net.Layers()[0].activations = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    }
    // Starting from a filled pattern lets the empty() checks tell a cleared result from one that
    // was never touched.
    PatternSet Get(IDX layer) {
        PatternSet p{{9.0}};  // whatever it held is replaced
        net->GetPattern(layer, p);
        return p;
    }
    void Put(IDX layer, PatternSet p) { net->SetPattern(layer, p); }
    std::vector<double>& Acts() { return net.Layers()[0].activations; }
    // ASSERT_TRUE leaves this helper only. The calling test records the failure but carries on.
    void SetLong(ULong number, Long value) {
        ParInfo v;
        v.SetLong(value);
        ASSERT_TRUE(net->SetParameter(number, Layer(0), &v));
    }

    Net net;
};

TEST_F(Patterns, RowsOfTheLayer) {
    EXPECT_EQ(Get(Layer(0)), (PatternSet{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));
    // Only the index counts, not the type.
    EXPECT_EQ(Get(IDX(Norvel::kTypeNode, 0)), (PatternSet{{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}));
}

TEST_F(Patterns, ShortAndLongRowsAndRows) {
    // Row 0 takes 1, 2 and 3. The surplus 4 and 5 are dropped and must not spill into row 1, and
    // the missing second row leaves its nodes alone.
    Put(Layer(0), {{1, 2, 3, 4, 5}});
    EXPECT_EQ(Acts(), (std::vector<double>{1, 2, 3, 0.4, 0.5, 0.6}));
    // A short row changes just its first nodes, so 2 and 3 stay. The 11 and the whole third row
    // have no node to go to.
    Put(Layer(0), {{7}, {8, 9, 10, 11}, {12, 13, 14}});
    EXPECT_EQ(Acts(), (std::vector<double>{7, 2, 3, 8, 9, 10}));
    Put(Layer(0), {});
    EXPECT_EQ(Acts(), (std::vector<double>{7, 2, 3, 8, 9, 10}));
}

TEST_F(Patterns, GetThenSetChangesNothing) {
    PatternSet p = Get(Layer(0));
    IDX layer = Layer(0);
    net->SetPattern(layer, p);
    EXPECT_EQ(Acts(), (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
}

TEST_F(Patterns, ActivationsOnlyNeverTargets) {
    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.Set(P::kTarget, Node(1, 0), 0.25));
    // Asking this first makes the layer order valid, so the last check can show that writing a
    // pattern does not discard it.
    ASSERT_TRUE(net->CanExecuteMethod(P::kUpsweep, General()));
    Put(Layer(1), {{0.75}});
    EXPECT_EQ(net.Act(1, 0), 0.75);
    EXPECT_EQ(net.Get(P::kTarget, Node(1, 0)), 0.25);
    EXPECT_TRUE(RetrovaneInspector::OrderValid(*net));
}

TEST_F(Patterns, SlotsWithoutNodes) {
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.DeleteLayer(1));
    EXPECT_TRUE(Get(Layer(1)).empty());
    Put(Layer(1), {{1, 2}});
    EXPECT_TRUE(net.Layers()[1].activations.empty());
    // Slots that do not exist.
    EXPECT_TRUE(Get(Layer(2)).empty());
    // The largest 32-bit index would wrap to 0 if a bounds check added one to it.
    EXPECT_TRUE(Get(Layer(0xFFFFFFFFu)).empty());
    Put(Layer(2), {{1, 2}});
    // A slot passed over by a gap.
    net.SetSize(P::kInsertLayer, 1, 1);
    // Slots 0 and 1 exist, so inserting at slot 4 passes over 2 and 3.
    ASSERT_TRUE(net.RunOn(P::kInsertLayer, Layer(4)));
    EXPECT_TRUE(Get(Layer(3)).empty());
}

// "Width" and "Height" written without a resize: the shape they describe is
// read and written as far as it covers nodes, and never beyond them.
TEST_F(Patterns, ShapesThatDisagreeWithTheNodeCount) {
    // Twice this value does not fit in a Long, so the cases using it also cover shapes whose width
    // times height would overflow.
    const Long most = std::numeric_limits<Long>::max();
    struct Case {
        Long width, height;
        PatternSet read;
        std::vector<double> afterWritingNines;  // a 3 × 8 pattern of 9s
    };
    // Width sets where each row starts, and the node count cuts the rest off. With 4 × 2, row 1
    // starts at index 4 and gets only two values; with 2 × 2, the last two nodes are outside the
    // shape and keep 0.5 and 0.6. A width or height of zero or less covers nothing.
    const Case cases[] = {
        {4, 2, {{0.1, 0.2, 0.3, 0.4}, {0.5, 0.6}}, {9, 9, 9, 9, 9, 9}},
        {2, 2, {{0.1, 0.2}, {0.3, 0.4}}, {9, 9, 9, 9, 0.5, 0.6}},
        {3, 5, {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}, {9, 9, 9, 9, 9, 9}},
        {1, 3, {{0.1}, {0.2}, {0.3}}, {9, 9, 9, 0.4, 0.5, 0.6}},
        {most, 2, {{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}}, {9, 9, 9, 9, 9, 9}},
        {3, most, {{0.1, 0.2, 0.3}, {0.4, 0.5, 0.6}}, {9, 9, 9, 9, 9, 9}},
        {0, 2, {}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
        {-3, 2, {}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
        {3, -1, {}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Acts() = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
        SetLong(P::kWidth, c.width);
        SetLong(P::kHeight, c.height);
        EXPECT_EQ(Get(Layer(0)), c.read);
        Put(Layer(0), PatternSet(3, std::vector<double>(8, 9.0)));
        EXPECT_EQ(Acts(), c.afterWritingNines);
    }
}

}  // namespace
}  // namespace nettest
