// Trained networks, driven as a host drives them, must come out bit for bit
// as the learning rule's literal order of operations gives them: their
// 17-digit documents are pinned by digest (taken from the plain, unoptimised
// implementation), and their values equal those of the reference model in
// ReferenceNet.h, read through the public interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "NetSupport.h"
#include "norvel/Random.h"

namespace nettest {
namespace {

using Tracts = std::vector<std::pair<ULong, ULong>>;

struct Topology {
    const char* name;
    // Nodes per slot, in slot order; each layer is made n wide and 1 high.
    std::vector<Long> sizes;
    // Pairs of receiving slot, then sending slot: {2, 1} carries activation from slot 1 to slot 2.
    Tracts tracts;
    std::uint64_t digest;  // FNV-1a of the 17-digit document after training
};

void PrintTo(const Topology& t, std::ostream* os) { *os << t.name; }

std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Bytes are taken as unsigned; a negative char would be sign-extended and change the upper
    // bits of the hash as well.
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string Document(Net& net) {
    std::ostringstream out;
    // Seventeen significant digits tell any two doubles apart, so a difference in the last bit of
    // one weight changes the text and with it the digest.
    out.precision(17);
    EXPECT_TRUE(net->SaveNNML(General(), out));
    return out.str();
}

// Both models, trained side by side.
class Pair {
public:
    // Expectations here are non-fatal because ASSERT cannot be used in a constructor. Whoever
    // builds a Pair must check HasFailure before going on.
    Pair(const Topology& t, bool avx) : ref_(0) {
        Norvel::RetrovaneInspector::SetAvxKernels(*net_.get(), avx);
        for (Long n : t.sizes) EXPECT_TRUE(net_.InsertLayer(n, 1));
        for (const auto& tr : t.tracts) EXPECT_TRUE(net_.InsertTract(tr.first, tr.second));
        EXPECT_TRUE(net_->CanExecuteMethod(P::kSweep, General()));
        // Taken once all layers and tracts exist, so the reference starts from the very weights
        // the network drew. The ref_(0) above is only a placeholder until then.
        ref_ = Snapshot(net_);
        EXPECT_TRUE(ref_.Prepare());
        // Roles are read after Prepare, and the slots are gathered in ascending order. Present
        // draws its numbers in that order, so changing it would change the patterns and every
        // digest.
        for (std::size_t i = 0; i < ref_.S(); ++i) {
            if (ref_.layers[i].role == ref::kInput) inputs_.push_back(i);
            if (ref_.layers[i].role == ref::kOutput) outputs_.push_back(i);
        }
        // A fixed seed gives each kernel the same patterns, which is why one digest can serve
        // both.
        rng_.SetSeed(99);
    }

    // A new pattern: inputs through SetPattern, targets through "Target".
    void Present() {
        for (std::size_t i : inputs_) {
            Norvel::PatternSet pattern(1);
            for (std::size_t s = 0; s < ref_.Nodes(i); ++s) pattern[0].push_back(rng_.Number(1));
            IDX layer = Layer(static_cast<ULong>(i));
            net_->SetPattern(layer, pattern);
            // The reference receives the same vector, not a second draw, so the two inputs agree
            // to the last bit.
            ref_.layers[i].activations = pattern[0];
        }
        for (std::size_t o : outputs_) {
            for (std::size_t k = 0; k < ref_.Nodes(o); ++k) {
                // One draw decides each target: 0.3 gives 0.1 and 0.7 gives 0.9.
                const double t = rng_.Number(1) < 0.5 ? 0.1 : 0.9;
                EXPECT_TRUE(net_.Set(P::kTarget, Node(static_cast<ULong>(o), static_cast<ULong>(k)), t));
                ref_.layers[o].targets[k] = t;
            }
        }
    }
    void Upsweep() {
        EXPECT_TRUE(net_.Run(P::kUpsweep));
        ref_.Upsweep();
    }
    void Downsweep() {
        EXPECT_TRUE(net_.Run(P::kDownsweep));
        ref_.Downsweep();
    }
    void SetRates(double eta, double alpha) {
        EXPECT_TRUE(net_.Set(P::kEta, General(), eta));
        EXPECT_TRUE(net_.Set(P::kAlpha, General(), alpha));
        ref_.eta = eta;
        ref_.alpha = alpha;
    }
    void Sweep(Long epochs) {
        ParInfo e;
        e.SetLong(epochs);
        EXPECT_TRUE(net_->SetParameter(P::kEpochs, General(), &e));
        EXPECT_TRUE(net_.Run(P::kSweep));
        // One Sweep of n epochs must equal n separate pairs of Upsweep and Downsweep on the
        // pattern now in place.
        for (Long i = 0; i < epochs; ++i) {
            ref_.Upsweep();
            ref_.Downsweep();
        }
    }

    // Every value a host can read, through GetParameter, equals the reference's.
    void ExpectSameValues() {
        // The comparisons are exact on purpose. A tolerance would hide a change in the order of
        // the floating-point operations.
        EXPECT_EQ(net_.Get(P::kTSE, General()), ref_.tse);
        for (std::size_t L = 0; L < ref_.S(); ++L) {
            const ref::Layer& l = ref_.layers[L];
            for (std::size_t k = 0; k < ref_.Nodes(L); ++k) {
                const IDX node = Node(static_cast<ULong>(L), static_cast<ULong>(k));
                ASSERT_EQ(net_.Get(P::kAct, node), l.activations[k]) << L << "." << k;
                ASSERT_EQ(net_.Get(P::kBias, node), l.biases[k]) << L << "." << k;
            }
            for (std::size_t f = 0; f < ref_.S(); ++f) {
                // Only tracts that exist are read; the other slot pairs have no weights to
                // compare.
                if (!ref_.Has(L, f)) continue;
                for (std::size_t k = 0; k < l.weights[f].size(); ++k) {
                    for (std::size_t s = 0; s < l.weights[f][k].size(); ++s) {
                        // The weight into node k of layer L from node s of layer f is stored in
                        // the reference as weights[f][k][s].
                        ASSERT_EQ(net_.Weight(static_cast<ULong>(L), static_cast<ULong>(k), static_cast<ULong>(f),
                                              static_cast<ULong>(s)),
                                  l.weights[f][k][s])
                            << "tract " << L << "<-" << f << " " << k << "." << s;
                    }
                }
            }
        }
    }

    Net& net() { return net_; }
    ref::Net& reference() { return ref_; }

private:
    // The fixed seed makes the initial weights repeatable, and the pinned digests depend on them.
    Net net_{23};
    ref::Net ref_;
    Norvel::Random rng_{false};
    std::vector<std::size_t> inputs_, outputs_;
};

class TrainedDocument : public testing::TestWithParam<Topology> {};

// Steps as a host takes them, with the host reading, changing rates,
// learning twice without a feed-forward pass and sweeping in between: none
// of it may change a value.
void TrainTheTopology(const Topology& t, bool avx) {
    Pair pair(t, avx);
    ASSERT_FALSE(testing::Test::HasFailure());
    for (int step = 0; step < 24; ++step) {
        pair.Present();
        pair.Upsweep();
        pair.Downsweep();
        // Comes straight after a Downsweep, when weight changes may still be waiting. Reading must
        // show them as made and must not disturb later steps.
        if (step == 3) pair.ExpectSameValues();
        // The Downsweep just run learned at the old rates, and the reference has already applied
        // its result. Changes still waiting must not pick up the new eta and alpha.
        if (step == 5) pair.SetRates(0.35, 0.8);
        // Learns a second time from the same activations, so the changes of the first Downsweep
        // must be in place before the second builds on them.
        if (step == 8) pair.Downsweep();
        if (step == 11) {
            pair.Present();
            pair.Sweep(3);
        }
        if (step == 14) {
            // The text is not compared here. Writing it in mid-training must leave the later steps
            // unaltered, which the final digest would reveal.
            const std::string mid = Document(pair.net());
            EXPECT_FALSE(mid.empty());
        }
        ASSERT_FALSE(testing::Test::HasFailure()) << "step " << step;
    }
    // Waiting changes belong to the inputs of the last Downsweep. If the new pattern replaced
    // those first, the weights would be computed from the wrong activations.
    pair.Present();  // new inputs after the last learning step
    pair.ExpectSameValues();
    ExpectSameModel(pair.net(), pair.reference());

    const std::string document = Document(pair.net());
    // On a mismatch the message gives the actual digest in hex and the start of the document,
    // enough to see what was produced.
    EXPECT_EQ(Fnv1a(document), t.digest) << std::hex << "0x" << Fnv1a(document) << "\n" << document.substr(0, 2000);
}

// With the baseline kernels, and with the AVX kernel where the processor has it.
TEST_P(TrainedDocument, MatchesTheLiteralOrderOfOperations) {
    const Topology& t = GetParam();
    // A throwaway network tells whether the AVX kernel is in use by default; where it is not, the
    // wide pass below is skipped.
    const bool avx = Norvel::RetrovaneInspector::AvxKernels(*Net(1).get());
    for (bool wide : {false, true}) {
        if (wide && !avx) continue;
        SCOPED_TRACE(wide ? "AVX kernel" : "baseline kernels");
        TrainTheTopology(t, wide);
        if (HasFailure()) return;
    }
}

// Many sizes are not multiples of four, the number of doubles in an AVX register: a row of 37 is
// nine full registers and one value left over. Both kernels must reach the same digest.
INSTANTIATE_TEST_SUITE_P(
    Nets, TrainedDocument,
    testing::Values(Topology{"chain_2_2_1", {2, 2, 1}, {{1, 0}, {2, 1}}, 0xbd1f6392ea21876eull},
                    Topology{"chain_9_7_3", {9, 7, 3}, {{1, 0}, {2, 1}}, 0xd694c80f28a7f321ull},
                    Topology{"chain_37_13_5", {37, 13, 5}, {{1, 0}, {2, 1}}, 0xd698c3fcabfea315ull},
                    Topology{"chain_64_33_10", {64, 33, 10}, {{1, 0}, {2, 1}}, 0x515de9979e403c33ull},
                    Topology{"input_output", {5, 3}, {{1, 0}}, 0xba165c5e705db7e9ull},
                    Topology{"chain_of_four", {5, 6, 3, 2}, {{1, 0}, {2, 1}, {3, 2}}, 0xade20c5f0a5c430bull},
                    Topology{"skip_tract", {4, 5, 3}, {{1, 0}, {2, 1}, {2, 0}}, 0x9c421e286aa95dbcull},
                    Topology{"two_inputs_feed_a_hidden_layer", {2, 3, 4, 2}, {{2, 0}, {2, 1}, {3, 2}},
                             0x410b64b07bfe85eaull},
                    Topology{"hidden_layer_with_a_tract_to_itself", {3, 5, 2}, {{1, 0}, {1, 1}, {2, 1}},
                             0x8fc9908990be9cbcull},
                    Topology{"self_tract_before_its_input", {5, 3, 2}, {{0, 2}, {0, 0}, {1, 0}},
                             0xc73533483194ff41ull},
                    Topology{"input_in_a_high_slot", {2, 2, 3}, {{0, 2}, {1, 0}}, 0xbfe77249b0b8dd9cull},
                    // Slot 2 learns from the input, then slot 1, placed after
                    // it, passes new error terms back to it.
                    Topology{"hidden_layer_feeds_a_later_position", {3, 4, 3, 2},
                             {{1, 0}, {2, 1}, {3, 2}, {1, 2}, {2, 0}}, 0x64b8021ff473bb54ull}),
    [](const testing::TestParamInfo<Topology>& info) { return std::string(info.param.name); });

// The changes a Downsweep leaves to the next Upsweep must be made before
// anything edits the network or reads it: every edit between the sweeps,
// and a copy of the paradigm (constructed or assigned), gives what the
// reference gives with all changes made in the Downsweep.
TEST(TrainedDocument, EditsBetweenTheSweepsSeeTheLearnedWeights) {
    struct Edit {
        const char* name;
        // Makes the same edit on both models. An ASSERT inside leaves only the lambda, so the loop
        // checks HasFatalFailure after the call.
        std::function<void(Net&, ref::Net&)> apply;
    };
    const std::vector<Edit> edits = {
        {"reset the input tract",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.RunOn(P::kResetTractConn, Tract(1, 0)));
             r.ResetTract(1, 0);
         }},
        {"reset the output tract",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.RunOn(P::kResetTractConn, Tract(2, 1)));
             r.ResetTract(2, 1);
         }},
        {"resize the hidden layer",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.ResizeLayer(1, 5, 1));
             r.ResizeLayer(1, 5, 1);
         }},
        {"resize the input layer",
         [](Net& n, ref::Net& r) {
             // The input layer grows from 3 to 4 nodes. The later steps follow this because they
             // take the node count from the reference.
             ASSERT_TRUE(n.ResizeLayer(0, 2, 2));
             r.ResizeLayer(0, 2, 2);
         }},
        {"reset the hidden nodes",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.RunOn(P::kResetLayerNodes, Layer(1)));
             r.ResetLayerNodes(1, false);
         }},
        {"insert a tract that skips a layer",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.InsertTract(2, 0));
             r.InsertTract(2, 0);
         }},
        {"delete the input tract",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.DeleteTract(1, 0));
             r.DeleteTract(1, 0);
         }},
        {"reset all",
         [](Net& n, ref::Net& r) {
             ASSERT_TRUE(n.Run(P::kResetAll));
             r.ResetAll();
         }},
        {"write a weight",
         [](Net& n, ref::Net& r) {
             // Node 2 of slot 1 from node 1 of slot 0, the reference's weights[0][2][1]. A change
             // still waiting must be made before the write, or it would be added on top of 0.25.
             ASSERT_TRUE(n.Set(P::kWeight, Connection(1, 2, 0, 1), 0.25));
             r.layers[1].weights[0][2][1] = 0.25;
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        Net net(31);
        // Both models start from seed 31 and insert in the same order, so their random draws stay
        // in step, including those an edit makes.
        ref::Net r(31);
        for (Long size : {3, 4, 2}) {
            ASSERT_TRUE(net.InsertLayer(size, 1));
            r.InsertLayer(size, 1);
        }
        for (const auto& t : Tracts{{1, 0}, {2, 1}}) {
            ASSERT_TRUE(net.InsertTract(t.first, t.second));
            r.InsertTract(t.first, t.second);
        }
        Norvel::Random rng(false);
        rng.SetSeed(3);
        auto step = [&] {
            for (std::size_t s = 0; s < r.Nodes(0); ++s) {
                const double x = rng.Number(1);
                ASSERT_TRUE(net.Set(P::kAct, Node(0, static_cast<ULong>(s)), x));
                r.layers[0].activations[s] = x;
            }
            ASSERT_TRUE(net.Run(P::kUpsweep));
            ASSERT_TRUE(net.Run(P::kDownsweep));
            // Repeated in each step, since an edit may have altered the tracts or the sizes.
            ASSERT_TRUE(r.Prepare());
            r.Upsweep();
            r.Downsweep();
        };
        for (int i = 0; i < 3; ++i) step();
        ASSERT_FALSE(HasFatalFailure());
        // Copied right after the third Downsweep, while its changes may still be waiting, and
        // before the edit, which must not reach the copy.
        const std::unique_ptr<RetrovaneParadigm> copy(new RetrovaneParadigm(*net));
        // Assigned over a network that has learned, with arrays of its own.
        Net assigned(5);
        // Two layers of 2 and 6 nodes match neither the number nor the sizes of the 3, 4, 2
        // source, so the assignment must replace every array and drop whatever this network had
        // waiting.
        for (Long size : {2, 6}) ASSERT_TRUE(assigned.InsertLayer(size, 1));
        ASSERT_TRUE(assigned.InsertTract(1, 0));
        ASSERT_TRUE(assigned.Run(P::kSweep));
        *assigned.get() = *net;
        edit.apply(net, r);
        ASSERT_FALSE(HasFatalFailure());
        ExpectSameModel(net, r);
        // Two more steps show that the edited network also learns on correctly, beyond merely
        // holding the right values after the edit.
        for (int i = 0; i < 2; ++i) step();
        ExpectSameModel(net, r);
        // The copy, taken with changes still waiting, learns on as the original did.
        ASSERT_TRUE(copy->ExecuteMethod(P::kUpsweep, General()));
        ASSERT_TRUE(copy->ExecuteMethod(P::kDownsweep, General()));
        ASSERT_TRUE(assigned.Run(P::kUpsweep));
        ASSERT_TRUE(assigned.Run(P::kDownsweep));
        std::ostringstream a, b, c;
        a.precision(17);
        b.precision(17);
        c.precision(17);
        ASSERT_TRUE(copy->SaveNNML(General(), a));
        ASSERT_TRUE(assigned->SaveNNML(General(), c));
        EXPECT_EQ(c.str(), a.str());
        // Replays the training with no copy or edit: the same seeds, three patterns, then a fourth
        // pair of sweeps on the third pattern's inputs. That is exactly what the copies went
        // through.
        Net again(31);
        for (Long size : {3, 4, 2}) ASSERT_TRUE(again.InsertLayer(size, 1));
        for (const auto& t : Tracts{{1, 0}, {2, 1}}) ASSERT_TRUE(again.InsertTract(t.first, t.second));
        Norvel::Random rng2(false);
        rng2.SetSeed(3);
        for (int i = 0; i < 3; ++i) {
            for (ULong s = 0; s < 3; ++s) ASSERT_TRUE(again.Set(P::kAct, Node(0, s), rng2.Number(1)));
            ASSERT_TRUE(again.Run(P::kUpsweep));
            ASSERT_TRUE(again.Run(P::kDownsweep));
        }
        ASSERT_TRUE(again.Run(P::kUpsweep));
        ASSERT_TRUE(again.Run(P::kDownsweep));
        ASSERT_TRUE(again->SaveNNML(General(), b));
        EXPECT_EQ(a.str(), b.str());
    }
}

}  // namespace
}  // namespace nettest
