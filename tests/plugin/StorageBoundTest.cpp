// Sizes that cannot be, storage beyond the bound, and memory that cannot be
// obtained: each is refused in its method's failure form, and the network is
// left exactly as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "AllocationHooks.h"
#include "NetSupport.h"

namespace nettest {
namespace {


// What the networks of the suite hold at their peak, while they are built
// and learn, stays within half as much again of what the bound counts for
// them; where weights dominate, the count is their weights, changes and
// nodes and little else.
struct Shape {
    const char* name;
    std::vector<std::pair<Long, Long>> layers;  // width, height by slot; 0 x 0 leaves the slot empty
    std::vector<std::pair<ULong, ULong>> tracts;  // to, from
    // Turns on the two tighter limits at the end of the test, which hold only where weights
    // outweigh fixed costs such as layer and tract records.
    bool large;
};

// Googletest finds this overload by argument type and prints the name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class Memory : public testing::TestWithParam<Shape> {};

TEST_P(Memory, FollowsWhatTheNetworkStores) {
    if (!alloc::Peak::Counted()) GTEST_SKIP() << "the C library does not tell block sizes";
    const Shape& shape = GetParam();
    Net net;
    std::size_t peak = 0;
    {
        // The counter starts after the bare network exists, so the peak covers layers, tracts and
        // learning. It has to be read before the block ends and before the test's own bookkeeping
        // below allocates.
        alloc::Peak counter;
        for (ULong slot = 0; slot < shape.layers.size(); ++slot) {
            const auto& l = shape.layers[slot];
            // Skipping a slot makes the next insert go past a gap: with empty_slots_between, slot
            // 3 is inserted while only slot 0 is filled, so the records between are part of what
            // is measured.
            if (l.first == 0) continue;  // left empty
            net.SetSize(P::kInsertLayer, l.first, l.second);
            ASSERT_TRUE(net.RunOn(P::kInsertLayer, Layer(slot)));
        }
        for (const auto& t : shape.tracts) ASSERT_TRUE(net.InsertTract(t.first, t.second));
        // Running both sweeps brings their working memory into the peak as well, and repeating
        // them would show storage that grows from round to round.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(net.Run(P::kUpsweep));
            ASSERT_TRUE(net.Run(P::kDownsweep));
        }
        peak = counter.Bytes();
    }
    std::uint64_t nodes = 0;
    std::uint64_t weights = 0;
    for (const NetLayer& l : net.Layers()) nodes += l.activations.size();
    // A tract has one weight for each pair of nodes, so xor_2_2_1 gives 2 x 2 + 1 x 2 = 6. The
    // product is taken in 64 bits.
    for (const auto& t : shape.tracts) weights += std::uint64_t(net.Layers()[t.first].activations.size()) *
                                                  net.Layers()[t.second].activations.size();
    const std::uint64_t counted =
        P::NetworkBytes(net.Layers().size(), nodes, RetrovaneInspector::Tracts(*net).Count(),
                        RetrovaneInspector::TractValues(*net));
    SCOPED_TRACE(testing::Message() << "peak " << peak << " bytes, counted " << counted);
    EXPECT_LE(peak, counted + counted / 2);
    if (shape.large) {
        // Each weight takes two doubles, itself and its change, and each node five doubles and one
        // byte. For bench_64_32_8 that is 16 x 2304 + 41 x 104 = 41128 bytes, and an eighth more
        // allows 46269 for both the count and the real peak.
        const std::uint64_t stored = 16 * weights + (5 * sizeof(double) + 1) * nodes;
        EXPECT_LE(counted, stored + stored / 8);
        EXPECT_LE(peak, stored + stored / 8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, Memory,
    testing::Values(Shape{"xor_2_2_1", {{2, 1}, {2, 1}, {1, 1}}, {{1, 0}, {2, 1}}, false},
                    Shape{"encoder_8_3_8", {{8, 1}, {3, 1}, {8, 1}}, {{1, 0}, {2, 1}}, false},
                    Shape{"self_and_skip_tracts", {{3, 1}, {2, 2}, {2, 1}}, {{1, 0}, {1, 1}, {2, 1}, {2, 0}}, false},
                    Shape{"empty_slots_between", {{2, 1}, {0, 0}, {0, 0}, {3, 1}, {0, 0}, {1, 1}}, {{3, 0}, {5, 3}},
                          false},
                    Shape{"bench_64_32_8", {{64, 1}, {32, 1}, {8, 1}}, {{1, 0}, {2, 1}}, true},
                    Shape{"bench_256_128_10", {{16, 16}, {128, 1}, {10, 1}}, {{1, 0}, {2, 1}}, true},
                    Shape{"bench_1024_1024_16", {{1024, 1}, {1024, 1}, {16, 1}}, {{1, 0}, {2, 1}}, true}),
    [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

// A short document naming a far slot makes the slots below it, and no more
// than their records.
TEST(StorageBound, AFarSlotCostsItsSlotsRecordsOnly) {
    if (!alloc::Peak::Counted()) GTEST_SKIP() << "the C library does not tell block sizes";
    const std::string document =
        "<General>\n<Layer Index = \"3600\">\n<Par Name = \"Width\" Value = \"1\"></Par>\n"
        "<Par Name = \"Height\" Value = \"1\"></Par>\n</Layer>\n</General>\n";
    RetrovaneParadigm net;
    std::istringstream in(document);
    std::size_t peak = 0;
    {
        alloc::Peak counter;
        // The expected result is one less than the document's length, which leaves out the newline
        // after the last closing tag.
        EXPECT_EQ(net.LoadNNML(General(), in), static_cast<Long>(document.size() - 1));
        peak = counter.Bytes();
    }
    IDX layer = Layer(3600);
    EXPECT_TRUE(net.ExistsObject(layer));
    // Slots count from 0, so reaching slot 3600 takes 3601 records.
    EXPECT_EQ(RetrovaneInspector::Layers(net).size(), 3601u);
    // The limit leaves about 277 bytes for each slot, with the memory used while reading included.
    // Storage set aside in advance for empty slots would soon exceed it.
    EXPECT_LT(peak, 1000000u);
}

TEST(StorageBound, SaturatesAndLeavesRoomForFiftyMillionWeights) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(P::NetworkBytes(0, 0, 0, 0), 0u);
    // 2^62 records of 4 bytes would already be 2^64 and wrap to 0, which would pass as a tiny
    // network. Sticking at the largest value keeps such a count above the bound.
    EXPECT_EQ(P::NetworkBytes(std::uint64_t(1) << 62, 0, 0, 0), most);
    EXPECT_EQ(P::NetworkBytes(0, 0, std::uint64_t(1) << 62, 0), most);
    EXPECT_EQ(P::NetworkBytes(1, 1, 1, most), most);
    // Fifty million weights, each with its change, fit.
    EXPECT_LE(P::NetworkBytes(3, 20000, 2, 2 * 50000000ull + 1024), P::kStorageBound);
}

TEST(StorageBound, AHugeTractIsRefusedAtOnceAndTheNetWorksOn) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(1000, 1000));
    ASSERT_TRUE(net.InsertLayer(1000, 1000));
    // Taken before the attempt, so that a refused tract which still added to the running total of
    // values would be noticed below.
    const std::uint64_t values = RetrovaneInspector::TractValues(*net);
    net->SetActiveObject(Tract(1, 0));
    {
        // Zero allocations show that the size is checked before memory is asked for. Setting the
        // active object comes first because it may allocate on its own account.
        alloc::Count count;
        EXPECT_TRUE(net.Run(P::kInsertTract));  // 10^12 weights
        EXPECT_EQ(count.Allocations(), 0u);
    }
    // This is how the refusal shows: the method itself returned true, and the cleared active
    // object tells the caller that there is no tract.
    EXPECT_EQ(net->GetActiveObject(), IDX());
    EXPECT_EQ(net.TractAt(1, 0), nullptr);
    EXPECT_EQ(RetrovaneInspector::TractValues(*net), values);

    // A small layer fed by the first large one needs a million weights, which fits. A value
    // strictly between 0 and 1 shows that the sweep really reached the new node.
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
    ASSERT_NE(net.TractAt(1, 0), nullptr);
    // Rows follow the layer the tract goes to and columns the one it comes from, here 4000 x 3000
    // = 12 million weights. Unequal sizes make a swap of the two visible.
    EXPECT_EQ(net.TractAt(1, 0)->Rows(), 4000u);
    EXPECT_EQ(net.TractAt(1, 0)->Cols(), 3000u);
}

TEST(StorageBound, LayersAndSlotsBeyondItAreRefused) {
    Net net;
    ASSERT_TRUE(net.InsertLayer(2, 1));
    const ref::Net before = Snapshot(net);
    // The product still fits a signed 32-bit integer, so it is the storage bound that has to
    // refuse this and not the overflow check.
    EXPECT_FALSE(net.InsertLayer(30000, 30000));       // 9 × 10^8 nodes
    EXPECT_FALSE(net.ResizeLayer(0, 30000, 30000));
    // Refused at once: nothing is obtained but the index the insert would
    // make active.
    for (ULong slot : {10000000u, 0xFFFFFFFFu}) {  // 10^7 slot records and more
        // Done before the counter starts, so its own allocations are not counted. For the second
        // slot, slot + 1 is 0 in 32 bits, so a count of needed slots taken in that width would
        // look harmless.
        net->SetActiveObject(Layer(slot));
        alloc::Count count;
        EXPECT_FALSE(net.Run(P::kInsertLayer));
        EXPECT_LE(count.Allocations(), 1u);
    }
    EXPECT_EQ(net->GetActiveObject(), Layer(0xFFFFFFFFu));
    ExpectSameModel(net, before);
}

TEST(Sizes, NegativeOrOverflowingSizesAreRefused) {
    const Long most = std::numeric_limits<Long>::max();
    struct Case {
        Long width, height;
    };
    // Looking at the product alone would miss several of these: 0 x -1 and -3 x 0 give 0, 65536 x
    // 65536 wraps to 0 in 32 bits, and the largest value squared wraps to 1. Each side has to be
    // checked before multiplying.
    for (const Case c : {Case{-1, 5}, Case{5, -1}, Case{0, -1}, Case{-3, 0}, Case{65536, 65536}, Case{most, 2},
                         Case{most, most}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Net net(3);
        ASSERT_TRUE(net.InsertLayer(2, 1));
        // A tract from the layer to itself depends on the layer's size in both rows and columns,
        // so a resize that began its work before refusing would show in the snapshot.
        ASSERT_TRUE(net.InsertTract(0, 0));
        // Copied after building, so both generators stand at the same point. A number drawn by a
        // refused call would put the network one step ahead of the copy and make the last
        // comparison fail.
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
    const char* name;
    std::function<void(Net&)> build;  // also sets the active object and the arguments
    ULong method;
    bool insertsTract;  // "Insert Tract" fails by clearing the active object, not by false
};

class OutOfMemory : public testing::TestWithParam<Edit> {};

void PrintTo(const Edit& edit, std::ostream* os) { *os << edit.name; }

// Gives layers of 3, 4 and 2 nodes, with layer 1 having a tract in, a tract out and one to itself,
// and a tract from layer 2 back to layer 0. The tract from 0 to 2 is left out for the insert case
// to add.
void ThreeLayers(Net& net) {
    ASSERT_TRUE(net.InsertLayer(3, 1));
    ASSERT_TRUE(net.InsertLayer(2, 2));
    ASSERT_TRUE(net.InsertLayer(2, 1));
    ASSERT_TRUE(net.InsertTract(1, 0));
    ASSERT_TRUE(net.InsertTract(1, 1));
    ASSERT_TRUE(net.InsertTract(2, 1));
    ASSERT_TRUE(net.InsertTract(0, 2));
}

TEST_P(OutOfMemory, LeavesTheNetworkAsItWas) {
    const Edit& edit = GetParam();
    bool acted = false;
    // The failing allocation moves one further each round on a fresh network. A method that makes
    // five allocations has to fail for n = 0 to 4 and succeed at n = 5, which ends the loop. The
    // limit of 1000 stops a method that never succeeds, and the check after the loop then reports
    // it.
    for (std::size_t n = 0; n < 1000 && !acted; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        Net net(11);
        edit.build(net);
        // A fatal assertion inside build returns only from the function it stands in, so the test
        // has to ask whether one happened.
        ASSERT_FALSE(HasFatalFailure());
        RetrovaneParadigm copy(*net);
        const ref::Net before = Snapshot(net);
        const IDX active = net->GetActiveObject();
        // Built outside the failing block, because making an index may allocate and the refusal
        // would then hit the test instead of the method.
        const IDX general = General();
        bool result = false;
        bool refused = false;
        {
            // Failure is switched on for this one call. The snapshot comparison and the messages
            // below need memory, so they wait until the block has ended.
            alloc::FailFrom fail(n);
            result = net->ExecuteMethod(edit.method, general);
            refused = fail.Refused();
        }
        // Insert Tract returns true either way, so success also requires that the active object is
        // still the requested tract.
        acted = edit.insertsTract ? result && net->GetActiveObject() == active : result;
        if (!refused) {
            EXPECT_TRUE(acted);
            break;
        }
        // Once an allocation was refused the method may not report success, so an error that is
        // swallowed on the way fails here.
        EXPECT_FALSE(acted);
        if (edit.insertsTract) {
            EXPECT_TRUE(result);
        }
        ExpectSameModel(net, before);
        EXPECT_EQ(net->nnrand(2), copy.nnrand(2));
        // Later rounds would most likely repeat the same difference, so the first failing n is
        // enough.
        if (HasFailure()) return;
    }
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
                 // Slots 0 to 2 are filled, so inserting at 5 also has to create the empty records
                 // 3 and 4, and undo them on failure.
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
                 // Layer 1 grows from 4 to 6 nodes, so three tracts change together: the one in
                 // from 12 to 18 weights, the one to itself from 16 to 36 and the one out from 8
                 // to 12. A failure at any of them must leave the others at their old size.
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

