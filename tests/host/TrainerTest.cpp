/*
 * Trains a small network on the four XOR patterns and checks how a run proceeds, stops and saves.
 * The fixture opens the module, builds the same seeded network on request, and drives a trainer
 * until its step returns false; the document and the epoch results are then compared. Since equal
 * runs must give equal text and equal numbers, the comparisons between runs are exact. The ends of
 * a network have to be found before a trainer can be made for it. The last test uses the same
 * networks to check a document that is kept aside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Document.h"
#include "KeptDocument.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PatternFile.h"
#include "PatternStore.h"
#include "ScratchDir.h"
#include "Trainer.h"

namespace {

using NorvelHost::Document;
using NorvelHost::NetworkDriver;
using NorvelHost::ParadigmModule;
using NorvelHost::PatternFile;
using NorvelHost::PatternStore;
using NorvelHost::Values;
using NorvelHost::Trainer;

// A 2-3-1 network with a tract from its hidden layer to itself, whose next
// step reads the activations the last pass left.
class TrainerTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can rely on
    // an open module.
    void SetUp() override { ASSERT_TRUE(module_.Open(NORVEL_TEST_MODULE)) << module_.Error(); }

    // The fixed seed gives each call the same starting network, which is what lets the tests
    // compare two runs exactly. The checks are EXPECT because the ASSERT macros work only in
    // functions that return void.
    ParadigmModule::ParadigmPtr Network() {
        ParadigmModule::ParadigmPtr paradigm = module_.Create();
        EXPECT_TRUE(paradigm);
        paradigm->SetSeed(11);
        NetworkDriver driver(*paradigm);
        Norvel::IDX layer;
        // The layers take the positions 0, 1 and 2 in the order of insertion, and the tracts below
        // rely on that: 0 to 1, 1 to 2, and 1 to itself.
        for (Norvel::ULong width : {2u, 3u, 1u}) EXPECT_TRUE(driver.InsertLayer(width, 1, layer)) << driver.Error();
        EXPECT_TRUE(driver.InsertTract(0, 1) && driver.InsertTract(1, 2) && driver.InsertTract(1, 1)) << driver.Error();
        return paradigm;
    }

    // Each row holds two inputs followed by one target, so the target starts at r.data() + 2. The
    // last argument of Add numbers the patterns from 1.
    static PatternStore Patterns(const std::vector<std::vector<double>>& rows) {
        PatternStore patterns(2, 1);
        for (const auto& r : rows) {
            EXPECT_EQ(patterns.Add(Values(r.data(), 2), Values(r.data() + 2, 1), patterns.Size() + 1),
                      PatternStore::Added::Yes);
        }
        return patterns;
    }

    // Trains a new network with `settings` to the end; its document.
    std::string Train(Trainer::Settings settings, const PatternStore* test,
                      std::vector<Trainer::EpochResult>* epochs = nullptr) {
        // A new network for each call, so that nothing learned in an earlier call carries over
        // into the comparison.
        ParadigmModule::ParadigmPtr paradigm = Network();
        NetworkDriver driver(*paradigm);
        NetworkDriver::Ends ends;
        EXPECT_TRUE(driver.FindEnds(ends)) << driver.Error();
        Trainer trainer(*paradigm, ends, xor_, test, settings);
        Trainer::EpochResult epoch;
        // The call that returns false ends the loop before anything is stored, so the list holds
        // just the epochs that Step reported.
        while (trainer.Step(epoch)) {
            if (epochs != nullptr) epochs->push_back(epoch);
        }
        // The loop ends in the same way for a finished run and a failed one; only the reason for
        // the stop tells them apart.
        EXPECT_NE(trainer.Stopped(), Trainer::Stop::Failed) << trainer.Error();
        std::string text;
        std::string error;
        EXPECT_TRUE(trainer.Result(text, error)) << error;
        return text;
    }

    // The networks made from the module are locals of the tests and their helpers, so they are
    // gone before the fixture and this member are destroyed.
    ParadigmModule module_;
    // Filled while the fixture is constructed, before SetUp opens the module, so Patterns must do
    // without the module.
    const PatternStore xor_ = Patterns({{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}});
};

// The tract from the hidden layer to itself makes this a sharp test: activations left behind by a
// test pass would feed into the next training step and change the weights.
TEST_F(TrainerTest, ATestSetLearnsNothingAndDisturbsNothing) {
    Trainer::Settings settings;
    settings.epochs = 60;
    const PatternStore test = Patterns({{0.2, 0.9, 0.7}, {0.5, 0.5, 0.1}});
    std::vector<Trainer::EpochResult> plain;
    std::vector<Trainer::EpochResult> tested;
    // The two calls share no network, so it does not matter which of them is evaluated first.
    EXPECT_EQ(Train(settings, nullptr, &plain), Train(settings, &test, &tested));
    ASSERT_EQ(plain.size(), 60u);
    ASSERT_EQ(tested.size(), 60u);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].error, tested[i].error);
        EXPECT_FALSE(plain[i].tested);
        EXPECT_TRUE(tested[i].tested);
        // An error above zero shows that the test patterns really were presented.
        EXPECT_GT(tested[i].testError, 0.0);
    }
}

TEST_F(TrainerTest, OrdersArePermutationsOfTheSeedAndEpochAlone) {
    // The arguments are the number of patterns, the seed and the epoch. The checks below change
    // the last two one at a time, and each change must give another order.
    const std::vector<std::size_t> a = Trainer::Order(50, 7, 3);
    std::vector<std::size_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, position i must hold i, which is true only if each index from 0 to 49 occurs
    // exactly once.
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], i);
    EXPECT_EQ(a, Trainer::Order(50, 7, 3));
    EXPECT_NE(a, Trainer::Order(50, 7, 4));
    EXPECT_NE(a, Trainer::Order(50, 8, 3));
    EXPECT_TRUE(Trainer::Order(0, 7, 1).empty());
    EXPECT_EQ(Trainer::Order(1, 7, 1), std::vector<std::size_t>{0});
}

TEST_F(TrainerTest, StopsAtTheGoalTheEpochsOrAFailure) {
    Trainer::Settings settings;
    settings.epochs = 5000;
    settings.hasGoal = true;
    settings.goal = 0.05;
    std::vector<Trainer::EpochResult> epochs;
    Train(settings, nullptr, &epochs);
    ASSERT_FALSE(epochs.empty());
    EXPECT_LT(epochs.size(), 5000u);
    EXPECT_LE(epochs.back().error, 0.05);
    // The epoch before the last is still above the goal, so the run stopped at the first epoch
    // that reached it and not some epochs later.
    EXPECT_GT(epochs[epochs.size() - 2].error, 0.05);

    // Resumed at or past the last epoch: nothing to run.
    settings.resumeAfter = 5000;
    epochs.clear();
    // Train also checks that the run did not fail and that a document can be had, so both must
    // hold for a run without a single epoch.
    Train(settings, nullptr, &epochs);
    EXPECT_TRUE(epochs.empty());

    // A target whose squared error overflows.
    ParadigmModule::ParadigmPtr paradigm = Network();
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends));
    // An output of ordinary size misses the target by about 1e200, whose square, 1e400, is beyond
    // the largest double of about 1.8e308. The sum becomes infinite in the first epoch.
    const PatternStore wild = Patterns({{0, 1, 1}, {1, 1, 1e200}});
    Trainer trainer(*paradigm, ends, wild, nullptr, Trainer::Settings());
    Trainer::EpochResult epoch;
    while (trainer.Step(epoch)) {
    }
    EXPECT_EQ(trainer.Stopped(), Trainer::Stop::Failed);
    // The whole text is compared, so a change to the wording of the trainer's message has to be
    // made here as well.
    EXPECT_EQ(trainer.Error(), "epoch 1: the summed squared error is not finite; a smaller --eta may help");
}

// A front end that runs the loop in slices of a few patterns (the studio)
// trains the very network that whole epochs train, epoch for epoch.
TEST_F(TrainerTest, SlicesOfPatternsTrainAsWholeEpochsDo) {
    Trainer::Settings settings;
    settings.epochs = 40;
    // With shuffling on, the slices must also follow the same order of patterns within each epoch
    // as whole epochs do.
    settings.shuffle = true;
    settings.seed = 3;
    std::vector<Trainer::EpochResult> whole;
    const std::string expected = Train(settings, &xor_, &whole);
    ASSERT_EQ(whole.size(), 40u);

    // With four patterns in an epoch, these are single patterns, a size that does not divide the
    // epoch, exactly one epoch, and more than one.
    for (const std::size_t slice : {std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(1000)}) {
        ParadigmModule::ParadigmPtr paradigm = Network();
        NetworkDriver driver(*paradigm);
        NetworkDriver::Ends ends;
        ASSERT_TRUE(driver.FindEnds(ends));
        Trainer trainer(*paradigm, ends, xor_, &xor_, settings);
        std::vector<Trainer::EpochResult> sliced;
        Trainer::EpochResult epoch;
        while (trainer.Advance(slice, epoch)) {
            // An epoch number of 0 means that the epoch is still in progress, and then the
            // position is not 0. A slice also ends with its epoch: with slices of 3, the calls
            // take 3 patterns and then the 1 that is left. Taking 3 again would stop at position 2
            // with an epoch to report, which this check rejects.
            EXPECT_EQ(epoch.epoch == 0, trainer.Position() != 0) << "slice " << slice;
            if (epoch.epoch != 0) sliced.push_back(epoch);
        }
        EXPECT_EQ(trainer.Stopped(), Trainer::Stop::Epochs) << trainer.Error();
        ASSERT_EQ(sliced.size(), whole.size()) << "slice " << slice;
        for (std::size_t k = 0; k < whole.size(); ++k) {
            EXPECT_EQ(sliced[k].epoch, whole[k].epoch);
            EXPECT_EQ(sliced[k].error, whole[k].error) << "slice " << slice << ", epoch " << k + 1;
            EXPECT_EQ(sliced[k].testError, whole[k].testError);
        }
        std::string text, error;
        ASSERT_TRUE(trainer.Result(text, error)) << error;
        EXPECT_EQ(text, expected) << "slice " << slice;
    }
}

// New stops for the rest of a run: from the epoch in progress on; a run that
// has run its new number of epochs stops between two epochs at once.
TEST_F(TrainerTest, ChangedSettingsHoldForTheRestOfTheRun) {
    ParadigmModule::ParadigmPtr paradigm = Network();
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends));
    Trainer::Settings settings;
    settings.epochs = 100;
    Trainer trainer(*paradigm, ends, xor_, nullptr, settings);
    Trainer::EpochResult epoch;
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(trainer.Step(epoch));
    // Two of the four patterns of epoch 11, so the settings change in the middle of an epoch.
    ASSERT_TRUE(trainer.Advance(2, epoch));
    settings.epochs = 12;
    trainer.ChangeSettings(settings);
    EXPECT_EQ(trainer.Stopped(), Trainer::Stop::Running);  // in the middle of epoch 11
    int epochs = 0;
    while (trainer.Step(epoch)) ++epochs;
    // The first step finishes the second half of epoch 11 and the next one runs epoch 12.
    EXPECT_EQ(epochs, 2);
    EXPECT_EQ(trainer.Epoch(), 12u);
    EXPECT_EQ(trainer.Stopped(), Trainer::Stop::Epochs);

    // A new trainer counts its epochs from 0, although the network has already been trained by the
    // first one.
    Trainer other(*paradigm, ends, xor_, nullptr, Trainer::Settings());
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(other.Step(epoch));
    settings.epochs = 5;
    other.ChangeSettings(settings);
    // The trainer is between two epochs with 5 done, so ChangeSettings itself ends the run; no
    // further step is needed to notice it.
    EXPECT_EQ(other.Stopped(), Trainer::Stop::Epochs);
    EXPECT_FALSE(other.Step(epoch));
}

TEST_F(TrainerTest, ACheckpointThatCannotBeWrittenStopsTheRun) {
    ScratchDir dir("trainer-checkpoint");
    Trainer::Settings settings;
    settings.epochs = 10;
    settings.checkpoint = dir.Path("no/such/folder/ck.nnml");
    settings.checkpointEvery = 4;
    ParadigmModule::ParadigmPtr paradigm = Network();
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends));
    Trainer trainer(*paradigm, ends, xor_, nullptr, settings);
    Trainer::EpochResult epoch;
    int steps = 0;
    while (trainer.Step(epoch)) ++steps;
    // The checkpoint is part of the step that runs epoch 4, so that step already returns false and
    // only epochs 1 to 3 are counted.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(trainer.Stopped(), Trainer::Stop::Failed);
    // A search that may match only at position 0 tests for a prefix; the rest of the message is
    // left open.
    EXPECT_EQ(trainer.Error().rfind("checkpoint after epoch 4: cannot write", 0), 0u) << trainer.Error();
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

}  // namespace

// The document kept aside is the last one kept, byte for byte, also when it
// is shorter than the one it replaces (fewer nodes, fewer digits).
TEST_F(TrainerTest, AKeptDocumentIsTheLastOneKept) {
    // The larger network is kept first and the smaller one second, so bytes left over from the
    // first document would show up after the end of the second.
    ParadigmModule::ParadigmPtr big = Network();
    ParadigmModule::ParadigmPtr small = module_.Create();
    NetworkDriver driver(*small);
    Norvel::IDX layer;
    ASSERT_TRUE(driver.InsertLayer(1, 1, layer) && driver.InsertLayer(1, 1, layer) && driver.InsertTract(0, 1));
    std::string error;
    std::string expected;
    ASSERT_TRUE(Document::Save(*small, 6, expected, error)) << error;
    std::string longer;
    ASSERT_TRUE(Document::Save(*big, 17, longer, error)) << error;
    // The test says something only if the second document is shorter, so this is checked first.
    ASSERT_GT(longer.size(), expected.size());

    NorvelHost::KeptDocument kept;
    EXPECT_TRUE(kept.Empty());
    ASSERT_TRUE(kept.Keep(*big, 17, error)) << error;
    ASSERT_TRUE(kept.Keep(*small, 6, error)) << error;
    std::string text;
    ASSERT_TRUE(kept.Text(text, error)) << error;
    EXPECT_EQ(text, expected);
    std::ostringstream out;
    ASSERT_TRUE(kept.WriteTo(out, error)) << error;
    // Reading the text and writing to a stream must both give the document, and the earlier read
    // must not use it up.
    EXPECT_EQ(out.str(), expected);
}
