// Sizes that cannot be, storage beyond the bound, and memory that cannot be
// obtained: each is refused in its method's failure form, and the network is
// left exactly as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AllocationHooks.h"
#include "NetSupport.h"

namespace nettest {
namespace {

using Norvel::Matrix;

TEST(StorageBound, NetworkBytesCountsEveryPart) {
    // A slot costs one NetLayer and one Long by itself. The weight matrices are added on top and
    // grow with the square of the slot count, so 3 slots bring 9 pairs of them.
    const std::uint64_t perSlot = sizeof(NetLayer) + sizeof(Long);
    EXPECT_EQ(P::NetworkBytes(0, 0, 0), 0u);
    // Every slot holds a weight and a weight change matrix for every slot.
    EXPECT_EQ(P::NetworkBytes(3, 0, 0), 3 * perSlot + 9 * 2 * sizeof(Matrix));
    // A node costs five doubles and one byte, which is 410 bytes for 10 nodes where a double takes
    // 8.
    EXPECT_EQ(P::NetworkBytes(0, 10, 0), 10u * (5 * sizeof(double) + 1));
    EXPECT_EQ(P::NetworkBytes(0, 0, 7), 7 * sizeof(double));
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // 2^32 slots would need 2^64 matrix pairs, more than 64 bits can count. The sum must stick at
    // the maximum, because a wrapped total could look small enough to pass the bound.
    EXPECT_EQ(P::NetworkBytes(std::uint64_t(1) << 32, 0, 0), most);
    EXPECT_EQ(P::NetworkBytes(1, 1, most), most);
    // Fifty million weights, each with its change, fit.
    EXPECT_LE(P::NetworkBytes(3, 20000, 2 * 50000000ull + 1024), P::kStorageBound);
}

TEST(StorageBound, AHugeTractIsRefusedAtOnceAndTheNetWorksOn) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1000, 1000));
    ASSERT_TRUE(net.InsertLayer(1000, 1000));
    const std::uint64_t values = RetrovaneInspector::TractValues(*net);
    net->SetActiveObject(Tract(1, 0));
    {
        // The counter lives only in this block, so it sees the refused call and not the work that
        // follows. No allocation at all means the size is judged before any memory is asked for.
        alloc::Count count;
        EXPECT_TRUE(net.Run(P::kInsertTract));  // 10^12 weights
        EXPECT_EQ(count.Allocations(), 0u);
    }
    // Run returned true above, so the cleared active object is the only sign of a refused Insert
    // Tract.
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_FALSE(net.Layers()[1].weights[0].HasRows());
    EXPECT_EQ(RetrovaneInspector::TractValues(*net), values);

    ASSERT_TRUE(net.InsertLayer(1, 1));
    ASSERT_TRUE(net.InsertTract(2, 0));
    ASSERT_TRUE(net.Run(P::kUpsweep));
    const double a = net.Act(2, 0);
    EXPECT_GT(a, 0.0);
    EXPECT_LT(a, 1.0);
}

TEST(StorageBound, TensOfMillionsOfWeightsWork) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(3000, 1));
    ASSERT_TRUE(net.InsertLayer(4000, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    EXPECT_EQ(net->GetActiveObject(), Tract(1, 0));
    // Rows belong to the receiving layer and columns to the sending one: 4000 × 3000 gives 12
    // million weights, or 24 million values with their changes.
    EXPECT_EQ(net.Layers()[1].weights[0].Rows(), 4000u);
    EXPECT_EQ(net.Layers()[1].weights[0].Cols(), 3000u);
}

TEST(StorageBound, LayersAndSlotsBeyondItAreRefused) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    const ref::Net before = Snapshot(net);
    EXPECT_FALSE(net.InsertLayer(30000, 30000));       // 9 × 10^8 nodes
    EXPECT_FALSE(net.ResizeLayer(0, 30000, 30000));
    EXPECT_FALSE(net.RunOn(P::kInsertLayer, Layer(100000)));  // 10^10 matrices
    // This index needs 2^32 slots, a count that becomes 0 in 32-bit arithmetic and would then pass
    // as tiny.
    EXPECT_FALSE(net.RunOn(P::kInsertLayer, Layer(0xFFFFFFFFu)));
    // A refused Insert Layer returns false and keeps the active object, unlike a refused Insert
    // Tract.
    EXPECT_EQ(net->GetActiveObject(), Layer(0xFFFFFFFFu));
    ExpectSameModel(net, before);
}

TEST(Sizes, NegativeOrOverflowingSizesAreRefused) {
    const Long most = std::numeric_limits<Long>::max();
    struct Case {
        Long width, height;
    };
    // Each dimension needs its own sign check: 0 × -1 and -3 × 0 both give a harmless-looking
    // product of 0. 65536 × 65536 is 2^32, which is also 0 in 32 bits.
    for (const Case c : {Case{-1, 5}, Case{5, -1}, Case{0, -1}, Case{-3, 0}, Case{65536, 65536}, Case{most, 2},
                         Case{most, most}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Net net(3);
        ASSERT_TRUE(net.InsertLayer(2, 1));
        ASSERT_TRUE(net.InsertTract(0, 0));
        // The copy carries the generator's state as well, so it can show later what the next draw
        // should have been.
        RetrovaneParadigm copy(*net);
        const ref::Net before = Snapshot(net);
        EXPECT_FALSE(net.InsertLayer(c.width, c.height));
        EXPECT_EQ(net->GetActiveObject(), Tract(0, 0));
        EXPECT_FALSE(net.ResizeLayer(0, c.width, c.height));
        ExpectSameModel(net, before);
        EXPECT_EQ(net->nnrand(2), copy.nnrand(2));  // nothing was drawn
    }
}

// Every allocation an editing method makes may fail; each failure must leave
// the network, and the generator, exactly as they were.
struct Edit {
    // Also used as the test's name suffix, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(Net&)> build;  // also sets the active object and the arguments
    ULong method;
    bool insertsTract;  // "Insert Tract" fails by clearing the active object, not by false
};

class OutOfMemory : public testing::TestWithParam<Edit> {};

void PrintTo(const Edit& edit, std::ostream* os) { *os << edit.name; }

// Leaves 3, 4 and 2 nodes in slots 0 to 2, joined in a loop with a tract from slot 1 to itself.
// Tract(2, 0) stays free for the insert_tract case. A failed ASSERT leaves only this function, so
// the caller has to check HasFatalFailure.
void ThreeLayers(Net& net) {
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 2));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.InsertTract(1, 1));
    ASSERT_TRUE(net.InsertTract(2, 1));
    ASSERT_TRUE(net.InsertTract(0, 2));
}

// Each round builds the same network again and makes a later allocation fail. If an edit needs
// three allocations, rounds 0 to 2 are refused, and round 3 meets no refusal, must succeed and
// ends the loop.
TEST_P(OutOfMemory, LeavesTheNetworkAsItWas) {
    const Edit& edit = GetParam();
    bool acted = false;
    for (std::size_t n = 0; n < 1000 && !acted; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        Net net(11);
        edit.build(net);
        ASSERT_FALSE(HasFatalFailure());
        RetrovaneParadigm copy(*net);
        const ref::Net before = Snapshot(net);
        const IDX active = net->GetActiveObject();
        // Built before the failing scope opens, so that only the method's own allocations are
        // refused.
        const IDX general = General();
        bool result = false;
        bool refused = false;
        {
            // Results go into plain bools and are checked after this block, since the snapshot
            // comparison needs memory of its own.
            alloc::FailFrom fail(n);
            result = net->ExecuteMethod(edit.method, general);
            refused = fail.Refused();
        }
        acted = edit.insertsTract ? result && net->GetActiveObject() == active : result;
        if (!refused) {
            EXPECT_TRUE(acted);
            break;
        }
        // An edit that met a refusal may not report success, even if it could have managed without
        // that memory.
        EXPECT_FALSE(acted);
        if (edit.insertsTract) {
            EXPECT_TRUE(result);
        }
        ExpectSameModel(net, before);
        EXPECT_EQ(net->nnrand(2), copy.nnrand(2));
        if (HasFailure()) return;
    }
    // Fails if 1000 rounds pass without the edit ever getting all its memory.
    EXPECT_TRUE(acted);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, OutOfMemory,
    testing::Values(
        Edit{"insert_layer_in_a_new_slot",
             [](Net& n) {
                 ThreeLayers(n);
                 n.SetSize(P::kInsertLayer, 4, 1);
             },
             P::kInsertLayer, false},
        Edit{"insert_layer_past_a_gap",
             [](Net& n) {
                 ThreeLayers(n);
                 n.SetSize(P::kInsertLayer, 2, 1);
                 // Slots 0 to 2 exist, so inserting at 5 also has to provide for the empty slots 3
                 // and 4.
                 n->SetActiveObject(Layer(5));
             },
             P::kInsertLayer, false},
        Edit{"reinsert_a_deleted_layer",
             [](Net& n) {
                 ThreeLayers(n);
                 ASSERT_TRUE(n.DeleteLayer(1));
                 n.SetSize(P::kInsertLayer, 3, 3);
             },
             P::kInsertLayer, false},
        Edit{"resize_a_layer_with_tracts_in_out_and_to_itself",
             [](Net& n) {
                 ThreeLayers(n);
                 // Slot 1 grows from 4 to 6 nodes, which changes the shape of three tracts: 1 from
                 // 0, 1 from 1, and 2 from 1.
                 n.SetSize(P::kResizeLayer, 3, 2);
                 n->SetActiveObject(Layer(1));
             },
             P::kResizeLayer, false},
        Edit{"insert_tract",
             [](Net& n) {
                 ThreeLayers(n);
                 n->SetActiveObject(Tract(2, 0));
             },
             P::kInsertTract, true}),
    [](const testing::TestParamInfo<Edit>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nettest
