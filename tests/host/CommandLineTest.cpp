/*
 * Checks how a list of words becomes a CommandLine, and which words are refused with which
 * message. The accepting tests call Parse and then compare the fields it filled in. Several of
 * them parse into the same object again, so they also check that values from the earlier parse are
 * gone. The refusals sit in one table that a single loop runs through, and the last test calls
 * ParseLayers directly to reach the limit on the number of layers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ParseWords.h"

namespace {

using NorvelHost::CommandLine;
using Command = CommandLine::Command;

TEST(CommandLine, ReadsEveryOptionOfNew) {
    CommandLine line;
    std::string error;
    // Both spellings of an option are mixed here, "--tract 0:2" and "--tract=1:2", and a repeated
    // --tract adds to the list. The text 8x8,16,4 gives three layers, numbered 0 to 2, so both
    // tracts end at an existing layer. The seed is 2^32 - 1, the largest value accepted.
    ASSERT_TRUE(Parse({"new", "--layers", "8x8,16,4", "--tract", "0:2", "--tract=1:2", "--seed", "4294967295",
                       "--init-wts", "0.25", "-o", "net.nnml", "--precision=6", "--plugin", "x.np"},
                      line, error))
        << error;
    EXPECT_EQ(line.command, Command::New);
    // An ASSERT rather than an EXPECT: the lines below index the vector, which would be undefined
    // if it were shorter.
    ASSERT_EQ(line.layers.size(), 3u);
    EXPECT_EQ(line.layers[0].width, 8u);
    EXPECT_EQ(line.layers[0].height, 8u);
    EXPECT_EQ(line.layers[1].width, 16u);
    // A layer written as a bare W gets height 1, so 16 means 16x1.
    EXPECT_EQ(line.layers[1].height, 1u);
    ASSERT_EQ(line.tracts.size(), 2u);
    EXPECT_EQ(line.tracts[1].from, 1u);
    EXPECT_EQ(line.tracts[1].to, 2u);
    EXPECT_TRUE(line.hasSeed);
    EXPECT_EQ(line.seed, 4294967295u);
    EXPECT_DOUBLE_EQ(line.initWts, 0.25);
    EXPECT_EQ(line.output, "net.nnml");
    EXPECT_EQ(line.precision, 6);
    EXPECT_TRUE(line.precisionGiven);
    EXPECT_EQ(line.plugin, "x.np");
}

TEST(CommandLine, ReadsTrainWithOptionsAnywhereAndDefaults) {
    CommandLine line;
    std::string error;
    // Options may stand before the command and between its arguments. A lone "-" counts as an
    // argument, not an option, so it becomes NET and xor.txt becomes PATTERNS.
    ASSERT_TRUE(Parse({"--precision", "9", "train", "--eta", "0.5", "-", "xor.txt", "--goal=-0", "--alpha", "0",
                       "--log", "log.csv"},
                      line, error))
        << error;
    EXPECT_EQ(line.command, Command::Train);
    EXPECT_EQ(line.net, "-");
    EXPECT_EQ(line.patterns, "xor.txt");
    EXPECT_EQ(line.epochs, CommandLine::kDefaultEpochs);
    EXPECT_DOUBLE_EQ(line.eta, 0.5);
    // The value given is 0, so the flag is what tells "--alpha 0" from no --alpha.
    EXPECT_TRUE(line.hasAlpha);
    EXPECT_DOUBLE_EQ(line.goal, 0.0);  // a value after = may start with a minus
    EXPECT_EQ(line.log, "log.csv");
    EXPECT_EQ(line.precision, 9);

    // The same object is parsed into again: the precision of 9 from the first call must fall back
    // to the default. After "--" a word that starts with a minus is an argument.
    ASSERT_TRUE(Parse({"show", "--", "-odd-name"}, line, error)) << error;
    EXPECT_EQ(line.net, "-odd-name");
    EXPECT_EQ(line.precision, CommandLine::kDefaultPrecision);
    EXPECT_FALSE(line.precisionGiven);
}

TEST(CommandLine, ReadsTheTrainingOptions) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse({"train", "n", "p", "--test", "t.txt", "--patience", "7", "--keep-best", "--shuffle", "--seed",
                       "3", "--checkpoint=c.nnml", "--checkpoint-every", "25", "--resume", "100"},
                      line, error))
        << error;
    EXPECT_EQ(line.test, "t.txt");
    EXPECT_EQ(line.patience, 7u);
    EXPECT_TRUE(line.keepBest);
    EXPECT_TRUE(line.shuffle);
    EXPECT_TRUE(line.hasSeed);
    EXPECT_EQ(line.seed, 3u);
    EXPECT_EQ(line.checkpoint, "c.nnml");
    EXPECT_EQ(line.checkpointEvery, 25u);
    EXPECT_EQ(line.resume, 100u);
    // A second parse without the options must bring back the zeros and clear the flags that the
    // first one set. Without that, a reused object would carry --shuffle or --resume into the next
    // command.
    ASSERT_TRUE(Parse({"train", "n", "p"}, line, error)) << error;
    EXPECT_EQ(line.patience, 0u);
    EXPECT_FALSE(line.keepBest || line.shuffle || line.hasSeed);
    EXPECT_EQ(line.checkpointEvery, 0u);
    EXPECT_EQ(line.resume, 0u);
}

TEST(CommandLine, HelpNeedsNothingElse) {
    CommandLine line;
    std::string error;
    // Help lifts the demand for NET and PATTERNS, but the command is still recorded, so the usage
    // text of that command can be chosen.
    ASSERT_TRUE(Parse({"train", "--help"}, line, error)) << error;
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.command, Command::Train);
    // The command must go back to None, as the previous parse left Train in the same object.
    ASSERT_TRUE(Parse({"-h"}, line, error)) << error;
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.command, Command::None);
    EXPECT_NE(CommandLine::Usage(Command::Train).find("--epochs"), std::string::npos);
    // "help test" gives the same result as asking for help on the test command with an option.
    ASSERT_TRUE(Parse({"help", "test"}, line, error)) << error;
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.command, Command::Test);
    ASSERT_TRUE(Parse({"--version"}, line, error)) << error;
    EXPECT_TRUE(line.version);
    // Help was set by the parse before this one, so this also shows that it is cleared.
    EXPECT_FALSE(line.help);
    // The word help is not itself a command that help can be asked for.
    EXPECT_FALSE(Parse({"help", "help"}, line, error));
    EXPECT_NE(error.find("unknown command 'help'"), std::string::npos) << error;
}

// One refused command line. The message is looked for anywhere in the error, so a case may quote
// just the part that matters.
struct BadCase {
    std::vector<std::string> words;
    const char* message;  // part of the error
};

TEST(CommandLine, RefusesWhatItCannotUse) {
    // Layers are counted from 0, so in "2,,1" the empty one is layer 1. Numbers are tried just
    // past their limits: 4294967296 is one more than the largest seed, and 0 and 18 lie on either
    // side of the precision range 1 to 17. The text 1e999 is too large for a double and is refused
    // like inf. The last case gives no --epochs, so its message depends on the default of 1000
    // epochs.
    const std::vector<BadCase> cases = {
        {{}, "no command given"},
        {{"fly"}, "unknown command 'fly'"},
        {{"info", "--verbose"}, "unknown option '--verbose'"},
        {{"info", "extra"}, "info: unexpected argument 'extra'"},
        {{"new", "--epochs", "5", "--layers", "2"}, "'--epochs' does not apply to 'new'"},
        {{"show", "a", "-o", "x"}, "'-o' does not apply to 'show'"},
        {{"new"}, "--layers is required"},
        {{"new", "--layers"}, "'--layers' needs a value"},
        {{"new", "--layers", "2", "--layers", "3"}, "given more than once"},
        {{"new", "--layers", "2,,1"}, "layer 1 is empty"},
        {{"new", "--layers", "2,"}, "layer 1 is empty"},
        {{"new", "--layers", "2x0"}, "'2x0' is not W or WxH"},
        {{"new", "--layers", "-2"}, "'-2' is not W or WxH"},
        {{"new", "--layers", "2x3x4"}, "'2x3x4' is not W or WxH"},
        {{"new", "--layers", "99999999999"}, "is not W or WxH"},
        {{"new", "--layers", "2,1", "--tract", "0-1"}, "'0-1' is not FROM:TO"},
        {{"new", "--layers", "2,1", "--tract", "0:1", "--tract", "0:1"}, "0:1 given more than once"},
        {{"new", "--layers", "2,1", "--tract", "0:2"}, "there is no layer 2 (the layers are numbered 0 to 1)"},
        {{"new", "--layers", "2", "--seed", "-1"}, "--seed: '-1' is not a whole number from 0 to 4294967295"},
        {{"new", "--layers", "2", "--seed", "4294967296"}, "--seed: '4294967296' is not a whole number"},
        {{"new", "--layers", "2", "--init-wts", "nan"}, "--init-wts: 'nan' is not a finite number"},
        {{"info", "--precision", "0"}, "--precision: '0' is not a whole number from 1 to 17"},
        {{"info", "--precision", "18"}, "--precision: '18' is not a whole number from 1 to 17"},
        {{"info", "--precision", "6.5"}, "--precision: '6.5'"},
        {{"info", "--plugin="}, "--plugin: the path is empty"},
        {{"info", "--help=yes"}, "'--help' takes no value"},
        {{"train", "net"}, "train: expected NET and PATTERNS"},
        {{"train", "net", "p", "q"}, "unexpected argument 'q'"},
        {{"train", "-", "-"}, "NET and PATTERNS cannot both be standard input"},
        {{"train", "n", "p", "--epochs", "1e3"}, "--epochs: '1e3' is not a whole number"},
        {{"train", "n", "p", "--eta", "fast"}, "--eta: 'fast' is not a finite number"},
        {{"train", "n", "p", "--alpha", "1e999"}, "--alpha: '1e999' is not a finite number"},
        {{"train", "n", "p", "--goal", "inf"}, "--goal: 'inf' is not a finite number"},
        {{"train", "n", "p", "--log", "-"}, "--log -: the network goes to standard output; name its file with -o"},
        {{"train", "n", "p", "--log", ""}, "--log: needs a file name"},
        {{"train", "n", "p", "--goal", "-0.5"}, "--goal: -0.5 is negative, and a summed squared error never is"},
        {{"show"}, "show: expected NET"},
        {{"train", "n", "p", "--patience", "0", "--test", "t"}, "--patience: '0' is not a whole number from 1"},
        {{"train", "n", "p", "--checkpoint-every", "0", "--checkpoint", "c"}, "--checkpoint-every: '0' is not"},
        {{"train", "n", "p", "--test="}, "--test: the file name is empty"},
        {{"train", "n", "p", "--keep-best=yes"}, "'--keep-best' takes no value"},
        {{"run", "n", "p", "--shuffle"}, "'--shuffle' does not apply to 'run'"},
        {{"train", "n", "p", "--seed", "3"}, "--seed: train draws only the orders of --shuffle from it"},
        {{"train", "n", "p", "--resume", "1000"}, "--resume 1000: the run ends with epoch 1000 (--epochs is the last"},
    };
    for (const BadCase& c : cases) {
        // Fresh objects for each case, so an error left by one case cannot satisfy the next.
        CommandLine line;
        std::string error;
        std::string shown;
        // The words joined with blanks identify the failing case in the test output.
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_FALSE(Parse(c.words, line, error)) << shown;
        // The error is compared as well as the result, since a line refused for the wrong reason
        // would otherwise pass.
        EXPECT_NE(error.find(c.message), std::string::npos) << shown << "gave: " << error;
    }
}

TEST(CommandLine, LayerListLimit) {
    std::string layersText = "1";
    // Starts at 1 because the text already holds one layer. With a limit of 3 the loop would add
    // two and give "1,1,1", exactly the limit.
    for (std::size_t i = 1; i < CommandLine::kMaxLayers; ++i) layersText += ",1";
    std::vector<CommandLine::LayerShape> layers;
    std::string error;
    EXPECT_TRUE(CommandLine::ParseLayers(layersText, layers, error)) << error;
    EXPECT_EQ(layers.size(), CommandLine::kMaxLayers);
    // One layer more than the limit must fail, which pins the boundary from both sides.
    EXPECT_FALSE(CommandLine::ParseLayers(layersText + ",1", layers, error));
    EXPECT_NE(error.find("more than"), std::string::npos);
}

}  // namespace
