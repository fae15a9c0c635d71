// The host's per-pattern path: what NetworkDriver does for every pattern of
// every epoch allocates nothing once the first pattern is in, and trains
// exactly as the plain calls through the interface do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationHooks.h"
#include "Document.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PatternStore.h"
#include "Trainer.h"
#include "norvel/LayerComponent.h"
#include "norvel/ParInfo.h"

namespace {

using NorvelHost::NetworkDriver;
using NorvelHost::ParadigmModule;

// One training pattern: six inputs, the first three for the first row of the input layer and the
// rest for the second, and two targets, one for each output node.
struct Sample {
    std::vector<double> inputs;
    std::vector<double> targets;
};

// A 3x2 input layer, so that patterns reach it in two rows.
const std::vector<Sample> kSamples = {
    {{0, 1, 0, 1, 1, 0}, {0.9, 0.1}},
    {{1, 0, 0, 0, 1, 1}, {0.1, 0.9}},
    {{1, 1, 1, 0, 0, 0}, {0.9, 0.9}},
    {{0, 0, 0, 1, 1, 1}, {0.1, 0.1}},
};

class TrainingLoop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module_.Open(NORVEL_TEST_MODULE)) << module_.Error(); }

    // Builds the same seeded network at each call. If the module cannot create one, the result is
    // null, which the tests check before they use it.
    ParadigmModule::ParadigmPtr Build() {
        ParadigmModule::ParadigmPtr p = module_.Create();
        if (!p) return p;
        p->SetSeed(7);
        NetworkDriver driver(*p);
        Norvel::IDX layer;
        // Width and height of each layer: 3 * 2 = 6 input nodes, 4 hidden nodes and 2 output
        // nodes, matching the sizes in the samples.
        const std::pair<Norvel::ULong, Norvel::ULong> shapes[] = {{3, 2}, {4, 1}, {2, 1}};
        std::vector<Norvel::ULong> slots;
        for (const auto& s : shapes) {
            EXPECT_TRUE(driver.InsertLayer(s.first, s.second, layer)) << driver.Error();
            // The tracts are laid between the indices that the driver reports, so they do not
            // depend on how it numbers its layers.
            slots.push_back(layer.GetIndex());
        }
        EXPECT_TRUE(driver.InsertTract(slots[0], slots[1])) << driver.Error();
        EXPECT_TRUE(driver.InsertTract(slots[1], slots[2])) << driver.Error();
        return p;
    }

    // With 17 significant digits, two different doubles never print alike, so comparing two saved
    // texts compares the saved numbers exactly.
    static std::string Saved(Norvel::Paradigm& p) {
        std::string text, error;
        EXPECT_TRUE(NorvelHost::Document::Save(p, 17, text, error)) << error;
        return text;
    }

    ParadigmModule module_;
};

TEST_F(TrainingLoop, AllocatesNothingPerPattern) {
    ParadigmModule::ParadigmPtr p = Build();
    ASSERT_TRUE(p);
    NetworkDriver driver(*p);
    NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends)) << driver.Error();
    // The sweeps are prepared once, before the loops, so this work is neither repeated for a
    // pattern nor counted.
    ASSERT_TRUE(driver.PrepareSweeps()) << driver.Error();
    double error = 0.0;
    std::vector<double> outputs;
    // The first epoch gives the driver's rows and the caller's outputs their room.
    for (const Sample& s : kSamples) {
        ASSERT_TRUE(driver.TrainPattern(ends, s.inputs, s.targets, error)) << driver.Error();
        // The running path is warmed up as well as the training path, because the counted loop
        // uses both and the outputs are filled only here.
        ASSERT_TRUE(driver.PresentPattern(ends, s.inputs, nullptr) && driver.Upsweep() &&
                    driver.ReadOutputs(ends, outputs))
            << driver.Error();
    }
    // Counting starts with this object, so it must come after the warm-up epoch. The messages of
    // the assertions below are streamed only on failure and add nothing to the count.
    alloc::Count count;
    double sum = 0.0;
    for (int epoch = 0; epoch < 3; ++epoch) {
        for (const Sample& s : kSamples) {
            ASSERT_TRUE(driver.TrainPattern(ends, s.inputs, s.targets, error)) << driver.Error();
            sum += error;
        }
        // A run over the patterns, as `norvel run` makes it.
        for (const Sample& s : kSamples) {
            ASSERT_TRUE(driver.PresentPattern(ends, s.inputs, nullptr) && driver.Upsweep() &&
                        driver.ReadOutputs(ends, outputs))
                << driver.Error();
        }
    }
    EXPECT_EQ(count.Allocations(), 0u);
    // Makes sure that the counted loop did train and deliver errors; a loop that did nothing would
    // allocate nothing either.
    EXPECT_GT(sum, 0.0);
    EXPECT_EQ(outputs.size(), 2u);
}

// Offers the four samples to the store the given number of times: 4 patterns for 1 repeat, 16 for
// 4.
NorvelHost::PatternStore Patterns(std::size_t repeats) {
    NorvelHost::PatternStore result(kSamples[0].inputs.size(), kSamples[0].targets.size());
    for (std::size_t r = 0; r < repeats; ++r) {
        for (const Sample& s : kSamples) result.Add(s.inputs, s.targets, result.Size() + 1);
    }
    return result;
}

// Whole epochs of the trainer, with and without a test set and shuffling:
// what an epoch allocates does not grow with its patterns, and without
// either nothing is allocated at all once the first epoch has run.
TEST_F(TrainingLoop, AnEpochAllocatesNothingPerPattern) {
    struct Case {
        const char* name;
        bool test;
        bool shuffle;
    };
    // The last case has both a test set and shuffling; the first has neither and is the one held
    // to zero.
    for (const Case& c : {Case{"plain", false, false}, Case{"tested", true, false}, Case{"shuffled", true, true}}) {
        std::size_t perEpoch[2] = {0, 0};
        // Each size gets a network and a trainer of its own, so that buffers grown for one cannot
        // hide allocations of the other.
        for (std::size_t repeats : {1, 4}) {
            ParadigmModule::ParadigmPtr p = Build();
            ASSERT_TRUE(p);
            NetworkDriver finder(*p);
            NetworkDriver::Ends ends;
            ASSERT_TRUE(finder.FindEnds(ends)) << finder.Error();
            const auto patterns = Patterns(repeats);
            const auto test = Patterns(repeats);
            NorvelHost::Trainer::Settings settings;
            // One warm-up step and three counted ones stay below these 5 epochs, so every step
            // returns true and the end of the run is not part of the count.
            settings.epochs = 5;
            settings.shuffle = c.shuffle;
            settings.seed = 3;
            NorvelHost::Trainer trainer(*p, ends, patterns, c.test ? &test : nullptr, settings);
            NorvelHost::Trainer::EpochResult result;
            // The first epoch may allocate buffers that later epochs use again, so it runs before
            // the count begins.
            ASSERT_TRUE(trainer.Step(result)) << trainer.Error();
            alloc::Count count;
            for (int e = 0; e < 3; ++e) ASSERT_TRUE(trainer.Step(result)) << trainer.Error();
            perEpoch[repeats == 1 ? 0 : 1] = count.Allocations();
        }
        // A single allocation per pattern would give 3 * 4 = 12 for the small set and 3 * 16 = 48
        // for the large one, so equal counts rule it out. A fixed amount per epoch is allowed.
        EXPECT_EQ(perEpoch[0], perEpoch[1]) << c.name;
        if (!c.test && !c.shuffle) {
            EXPECT_EQ(perEpoch[0], 0u) << c.name;
        }
    }
}

// The driver against the plain calls a host makes through the interface: a
// LayerComponent of its own per pattern, "Target" per node, both sweeps.
TEST_F(TrainingLoop, TrainsAsThePlainCallsDo) {
    ParadigmModule::ParadigmPtr driven = Build();
    ParadigmModule::ParadigmPtr plain = Build();
    ASSERT_TRUE(driven && plain);
    // Both networks must be the same before training, or the comparison at the end would prove
    // nothing.
    ASSERT_EQ(Saved(*driven), Saved(*plain));

    NetworkDriver driver(*driven);
    NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends)) << driver.Error();
    // This driver only finds the input layer and the output nodes; the plain network is trained
    // without it.
    NetworkDriver finder(*plain);
    NetworkDriver::Ends plainEnds;
    ASSERT_TRUE(finder.FindEnds(plainEnds)) << finder.Error();

    const Norvel::ParameterInterface::ParList* nodes = plain->GetParameterInfo(Norvel::kTypeNode, 0);
    const Norvel::ParameterInterface::ParList* general = plain->GetParameterInfo(Norvel::kTypeGeneral, 0);
    ASSERT_TRUE(nodes && general);
    // Finds the number of an entry by its name and by whether it is a method, since calls through
    // the interface take numbers. Null entries are skipped. If nothing matches, the result is the
    // size of the list, one past its last entry.
    auto number = [](const Norvel::ParameterInterface::ParList& list, const char* name, bool method) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] && list[i]->GetName() == name && list[i]->IsMethod() == method) {
                return static_cast<Norvel::ULong>(i);
            }
        }
        return static_cast<Norvel::ULong>(list.size());
    };
    const Norvel::ULong target = number(*nodes, "Target", false);
    const Norvel::ULong up = number(*general, "Upsweep", true);
    const Norvel::ULong down = number(*general, "Downsweep", true);
    const Norvel::ULong tse = number(*general, "TSE", false);
    const Norvel::IDX generalIndex(Norvel::kTypeGeneral, 0);

    for (int epoch = 0; epoch < 25; ++epoch) {
        for (const Sample& s : kSamples) {
            double drivenError = 0.0;
            ASSERT_TRUE(driver.TrainPattern(ends, s.inputs, s.targets, drivenError)) << driver.Error();

            // The six inputs are split into the two rows of the input layer: {0, 1, 0, 1, 1, 0}
            // becomes {0, 1, 0} and {1, 1, 0}.
            Norvel::PatternSet rows{{s.inputs.begin(), s.inputs.begin() + 3}, {s.inputs.begin() + 3, s.inputs.end()}};
            Norvel::LayerComponent component;
            // The component is told its layer and its network first, because AddPattern is given
            // nothing but the rows.
            component.SetLayerIDX(plainEnds.input);
            component.SetParadigm(plain.get());
            component.AddPattern(&rows);
            for (std::size_t k = 0; k < s.targets.size(); ++k) {
                // The targets have to be in place before the downward sweep, which derives the
                // errors of the output nodes from them.
                Norvel::ParInfo value;
                value.SetContinuous(s.targets[k]);
                ASSERT_TRUE(plain->SetParameter(target, plainEnds.outputNodes[k], &value));
            }
            // The upward sweep must run first, as the downward sweep works on the activations it
            // leaves.
            ASSERT_TRUE(plain->ExecuteMethod(up, generalIndex));
            ASSERT_TRUE(plain->ExecuteMethod(down, generalIndex));
            const Norvel::ParInfo* e = plain->GetParameter(tse, generalIndex);
            ASSERT_NE(e, nullptr);
            // Compared exactly and after each pattern, so the test stops at the first pattern
            // where the two ways part.
            ASSERT_EQ(drivenError, e->GetContinuous());
        }
    }
    // After 25 epochs of 4 patterns, the 100 training steps must have led to the same saved
    // network, down to the last digit.
    EXPECT_EQ(Saved(*driven), Saved(*plain));
}

}  // namespace
