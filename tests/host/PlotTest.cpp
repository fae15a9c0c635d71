// What plot reads: its command line, training logs, and the plain data of
// a network through the paradigm interface.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ParseWords.h"
#include "NetworkDriver.h"
#include "ParadigmModule.h"
#include "PictureSource.h"
#include "ProgressLog.h"
#include "norvel/ParInfo.h"

namespace {

using NorvelHost::CommandLine;
using Picture = CommandLine::Picture;

// One CommandLine takes all the parses in turn. The default resolution is therefore checked before
// the parse that sets it to 300.
TEST(PlotCommandLine, ReadsEachPictureWithItsOptions) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(Parse({"plot", "curve", "a.csv", "b.csv", "--log-scale", "--goal", "0.01", "-o", "c.svg"}, line, error))
        << error;
    EXPECT_EQ(line.command, CommandLine::Command::Plot);
    EXPECT_EQ(line.picture, Picture::Curve);
    EXPECT_EQ(line.logs, (std::vector<std::string>{"a.csv", "b.csv"}));
    EXPECT_TRUE(line.logScale);
    EXPECT_TRUE(line.hasGoal);
    EXPECT_EQ(line.output, "c.svg");

    ASSERT_TRUE(Parse({"plot", "net", "n.nnml", "--color", "bias", "--patterns", "p.txt", "--pattern", "3"}, line, error))
        << error;
    EXPECT_EQ(line.picture, Picture::Net);
    EXPECT_EQ(line.net, "n.nnml");
    EXPECT_TRUE(line.colorBias);
    EXPECT_EQ(line.plotPatterns, "p.txt");
    EXPECT_EQ(line.pattern, 3u);

    // A dash is accepted in place of the network's file name, and the tract's name is kept as the
    // text that was typed.
    ASSERT_TRUE(Parse({"plot", "weights", "-", "Tract(12,7)", "--fields"}, line, error)) << error;
    EXPECT_EQ(line.picture, Picture::Weights);
    EXPECT_EQ(line.net, "-");
    EXPECT_EQ(line.plotTract, "Tract(12,7)");
    EXPECT_TRUE(line.fields);

    ASSERT_TRUE(Parse({"plot", "regions", "n.nnml", "x.txt"}, line, error)) << error;
    EXPECT_EQ(line.picture, Picture::Regions);
    EXPECT_EQ(line.patterns, "x.txt");
    EXPECT_EQ(line.resolution, CommandLine::kDefaultResolution);
    ASSERT_TRUE(Parse({"plot", "regions", "n.nnml", "x.txt", "--resolution", "300"}, line, error)) << error;
    EXPECT_EQ(line.resolution, 300u);
}

TEST(PlotCommandLine, RefusesWhatItCannotDraw) {
    // Words that must be refused, each with a telling part of the message. The resolutions 1 and
    // 301 lie just outside the range from 2 to 300, and pattern numbers start at 1, so 0 fails. A
    // dash given for two files is refused because standard input can be read through only once.
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"plot"}, "plot: expected what to draw: curve, net, weights, regions or map"},
        {{"plot", "pie"}, "plot: unknown picture 'pie'"},
        {{"plot", "curve"}, "plot curve: expected LOG.csv"},
        {{"plot", "net"}, "plot net: expected NET"},
        {{"plot", "net", "a", "b"}, "plot net: unexpected argument 'b'"},
        {{"plot", "weights", "n"}, "plot weights: expected NET 'Tract(to,from)'"},
        {{"plot", "regions", "n"}, "plot regions: expected NET PATTERNS"},
        {{"plot", "regions", "-", "-"}, "only one file can be standard input"},
        {{"plot", "net", "-", "--patterns", "-", "--pattern", "1"}, "only one file can be standard input"},
        {{"plot", "net", "n", "--log-scale"}, "option '--log-scale' does not apply to 'plot net'"},
        {{"plot", "curve", "l", "--fields"}, "option '--fields' does not apply to 'plot curve'"},
        {{"plot", "weights", "n", "Tract(1,0)", "--goal", "1"}, "'--goal' does not apply to 'plot weights'"},
        {{"plot", "curve", "l", "--resolution", "10"}, "'--resolution' does not apply to 'plot curve'"},
        {{"plot", "regions", "n", "p", "--color", "act"}, "'--color' does not apply to 'plot regions'"},
        {{"plot", "net", "n", "--color", "red"}, "--color: 'red' is neither act nor bias"},
        {{"plot", "net", "n", "--patterns", "p"}, "--patterns FILE needs --pattern K"},
        {{"plot", "net", "n", "--pattern", "2"}, "--pattern K needs --patterns FILE"},
        {{"plot", "net", "n", "--patterns", "p", "--pattern", "0"}, "--pattern: '0' is not a whole number from 1"},
        {{"plot", "regions", "n", "p", "--resolution", "1"}, "--resolution: '1' is not a whole number from 2 to 300"},
        {{"plot", "regions", "n", "p", "--resolution", "301"}, "from 2 to 300"},
        {{"plot", "curve", "l", "--log", "x"}, "'--log' does not apply to 'plot'"},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        std::string shown;
        // The words are joined so that a failure shows which command line it came from.
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_FALSE(Parse(c.words, line, error)) << shown;
        // The message is looked for anywhere in the error, so a case may leave out how the error
        // begins.
        EXPECT_NE(error.find(c.message), std::string::npos) << shown << "gave: " << error;
    }
}

TEST(ProgressLog, ReadsTrainingAndTestErrors) {
    // The same series is read into three times, so every Read must replace what the one before it
    // left.
    NorvelPictures::CurvePicture::Series s;
    std::string error;
    // The second data line ends in CR and LF and an empty line follows; neither may disturb the
    // values or add an epoch.
    std::istringstream two("epoch,error\n1,0.5\n2,0.25\r\n\n3,1e-3\n");
    ASSERT_TRUE(NorvelHost::ProgressLog::Read(two, "a.csv", s, error)) << error;
    EXPECT_EQ(s.epochs, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(s.errors, (std::vector<double>{0.5, 0.25, 1e-3}));
    EXPECT_TRUE(s.testErrors.empty());

    // An empty last field means that no test was made at that epoch, and it is not an error.
    std::istringstream three("epoch,error,test_error\n1,0.5,0.75\n2,0.25,\n3,0.125,0.5\n");
    ASSERT_TRUE(NorvelHost::ProgressLog::Read(three, "b.csv", s, error)) << error;
    EXPECT_EQ(s.epochs.size(), 3u);
    // Test errors carry their own epochs, as they can be fewer: epoch 2 has none, so the lists
    // hold 1 and 3 while epochs holds all three.
    EXPECT_EQ(s.testEpochs, (std::vector<double>{1, 3}));
    EXPECT_EQ(s.testErrors, (std::vector<double>{0.75, 0.5}));
    EXPECT_EQ(s.patterns, 0u);

    // The sizes of the sets, by which the sums become means.
    std::istringstream counted("epoch,error,test_error,patterns,test_patterns\n1,0.5,0.75,4,12\n2,0.25,0.5,4,12\n");
    ASSERT_TRUE(NorvelHost::ProgressLog::Read(counted, "c.csv", s, error)) << error;
    // The errors come back as written: 0.75 is not divided by the 12 test patterns here, the
    // counts are merely handed over beside them.
    EXPECT_EQ(s.testErrors, (std::vector<double>{0.75, 0.5}));
    EXPECT_EQ(s.patterns, 4u);
    EXPECT_EQ(s.testPatterns, 12u);
}

TEST(ProgressLog, NamesTheLineOfWhatItCannotRead) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "log.csv:0: empty"},
        {"1,0.5\n", "log.csv:1: not a training log"},
        {"epoch,error\n1,0.5,0.2\n", "log.csv:2: expected 2 values"},
        {"epoch,error\n1\n", "log.csv:2: expected 2 values"},
        {"epoch,error\n1,0.5\nx,0.2\n", "log.csv:3: the epoch \"x\" is not a number"},
        {"epoch,error\n1,nan\n", "log.csv:2: the error \"nan\" is not a number"},
        {"epoch,error,test_error\n1,0.5,?\n", "log.csv:2: the test error \"?\" is not a number"},
        {"epoch,error,patterns\n1,0.5,0\n", "log.csv:2: the pattern count \"0\" is not a whole number from 1"},
        {"epoch,error,patterns,bogus\n1,0.5,4,1\n", "log.csv:1: the column \"bogus\" is not one of a training log's"},
        {"epoch,error\n" + std::string(100000, '1'), "log.csv:2: line longer than 256 characters"},
    };
    for (const auto& c : cases) {
        NorvelPictures::CurvePicture::Series s;
        std::string error;
        std::istringstream in(c.text);
        // The text is cut to 40 characters to keep the output short when the case with the very
        // long line fails.
        EXPECT_FALSE(NorvelHost::ProgressLog::Read(in, "log.csv", s, error)) << c.text.substr(0, 40);
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error;
        EXPECT_TRUE(s.epochs.empty());
    }
}

// A network whose slots are not in learning order: slot 0 the output (2
// nodes), slot 1 the input (2 nodes), slot 2 a hidden 3x2 grid; tracts
// 1->2, 2->0, the skip 1->0 and the grid's tract to itself.
class PictureSourceTest : public ::testing::Test {
protected:
    // If an assertion fails here, googletest does not run the test's body, so the tests can use
    // net_ without checking it again.
    void SetUp() override {
        ASSERT_TRUE(module_.Open(NORVEL_TEST_MODULE)) << module_.Error();
        net_ = module_.Create();
        ASSERT_TRUE(net_);
        Build(*net_);
    }

    // Takes the network as an argument so that a test can build a second one just like the
    // fixture's. It returns void because the ASSERT macros leave a function by a plain return.
    static void Build(Norvel::Paradigm& net) {
        // The seed is set before layers and tracts go in, so that two networks built here start
        // with the same weights. The sampling test compares outputs exactly and depends on this.
        net.SetSeed(7);
        NorvelHost::NetworkDriver driver(net);
        Norvel::IDX layer;
        ASSERT_TRUE(driver.InsertLayer(2, 1, layer) && driver.InsertLayer(2, 1, layer) &&
                    driver.InsertLayer(3, 2, layer))
            << driver.Error();
        // Each pair is from and to, the reverse of the order in a tract's name: {1, 2} becomes
        // Tract(2,1). Naming the type on the first pair is enough for the others.
        for (auto t : {std::pair<int, int>{1, 2}, {2, 0}, {1, 0}, {2, 2}}) {
            ASSERT_TRUE(driver.InsertTract(t.first, t.second)) << driver.Error();
        }
    }

    // "Weight" of one connection, read as the tests' own reference.
    double Weight(Norvel::ULong to, Norvel::ULong r, Norvel::ULong from, Norvel::ULong s) {
        // The index is put together from the top down: the network, the two layers in it, then the
        // connection from node s of one to node r of the other, with their tract as its parent.
        const Norvel::IDX general(Norvel::kTypeGeneral, 0);
        const Norvel::IDX toLayer(Norvel::kTypeLayer, to, general);
        const Norvel::IDX fromLayer(Norvel::kTypeLayer, from, general);
        Norvel::IDX c(Norvel::kTypeConnection, toLayer, r, fromLayer, s);
        c.SetParentIndex(Norvel::IDX(Norvel::kTypeTract, toLayer, fromLayer));
        const Norvel::ParInfo* p = net_->GetParameter(0, c);
        // NAN is equal to nothing, itself included, so a connection that is not found makes the
        // comparison fail instead of matching by chance.
        return p != nullptr ? p->GetContinuous() : NAN;
    }

    // Members are destroyed in reverse order, so net_ goes while the module that created it is
    // still there. Swapping the two lines would end that.
    NorvelHost::ParadigmModule module_;
    NorvelHost::ParadigmModule::ParadigmPtr net_;
};

TEST_F(PictureSourceTest, DescribesTheLayersInLearningOrderWithTheirTracts) {
    NorvelHost::PictureSource source(*net_);
    NorvelPictures::NetworkDescription d;
    // The limit of 32 is above the largest layer's 6 nodes, so all four tracts come with their
    // weights.
    ASSERT_TRUE(source.Describe(d, 32)) << source.Error();
    ASSERT_EQ(d.layers.size(), 3u);
    // Names keep the slot numbers, while positions in the list follow the learning order: the
    // input in slot 1 comes first and the output in slot 0 last.
    EXPECT_EQ(d.layers[0].name, "Layer(1)");
    EXPECT_EQ(d.layers[1].name, "Layer(2)");
    EXPECT_EQ(d.layers[2].name, "Layer(0)");
    EXPECT_EQ(d.layers[0].column, 0u);
    EXPECT_EQ(d.layers[1].column, 1u);
    EXPECT_EQ(d.layers[2].column, 2u);
    EXPECT_EQ(d.layers[1].width, 3u);
    EXPECT_EQ(d.layers[1].height, 2u);
    EXPECT_EQ(d.layers[1].activations.size(), 6u);
    EXPECT_EQ(d.layers[1].biases.size(), 6u);
    ASSERT_EQ(d.tracts.size(), 4u);
    for (const auto& t : d.tracts) {
        ASSERT_EQ(t.weights.size(), t.rows * t.columns) << t.name;
        // The ends of a tract are positions in d.layers, not slot numbers; taken as slots they
        // would point to the wrong layers.
        EXPECT_EQ(t.rows, d.layers[t.to].activations.size());
        EXPECT_EQ(t.columns, d.layers[t.from].activations.size());
        // Starting from the infinities lets the first number replace both. A tract without any
        // number would keep them, and lowest and highest would have to say the same.
        double low = INFINITY, high = -INFINITY;
        for (double w : t.weights) {
            if (std::isnan(w)) continue;
            low = std::min(low, w);
            high = std::max(high, w);
        }
        EXPECT_EQ(t.lowest, low);
        EXPECT_EQ(t.highest, high);
    }
    // The skip tract to the output from the input, its weights the paradigm's.
    const auto skip = std::find_if(d.tracts.begin(), d.tracts.end(), [](const auto& t) { return t.to == 2 && t.from == 0; });
    ASSERT_NE(skip, d.tracts.end());
    // The weights lie row by row, a row for each node of the to layer, so row 1, column 0 of two
    // columns is entry 2. Weight takes slot numbers instead: to 0, from 1.
    EXPECT_EQ(skip->weights[1 * 2 + 0], Weight(0, 1, 1, 0));

    // Beyond the limit only the ranges.
    ASSERT_TRUE(source.Describe(d, 2)) << source.Error();
    // With a limit of 2 just the 2 x 2 skip tract keeps its weights; the other three have the
    // grid's 6 nodes on at least one side.
    for (const auto& t : d.tracts) EXPECT_EQ(t.weights.empty(), t.rows > 2 || t.columns > 2) << t.name;
}

TEST_F(PictureSourceTest, ReadsATractsWeightsAndItsFromLayersGrid) {
    NorvelHost::PictureSource source(*net_);
    NorvelPictures::WeightMatrix m;
    // The arguments are slot numbers, first to and then from, as in the tract's name.
    ASSERT_TRUE(source.Weights(0, 2, m)) << source.Error();
    EXPECT_EQ(m.name, "Tract(0,2)");
    EXPECT_EQ(m.toName, "Layer(0)");
    EXPECT_EQ(m.fromName, "Layer(2)");
    EXPECT_EQ(m.rows, 2u);
    EXPECT_EQ(m.columns, 6u);
    // The 6 columns are the nodes of a grid, so its width and height come along: 3 x 2, which the
    // column count alone would not tell.
    EXPECT_EQ(m.fromWidth, 3u);
    EXPECT_EQ(m.fromHeight, 2u);
    ASSERT_EQ(m.values.size(), 12u);
    // Row 1, column 4 of 6 columns is entry 10 of the 12.
    EXPECT_EQ(m.values[1 * 6 + 4], Weight(0, 1, 2, 4));
    // The same two layers the other way round: the tract runs from 2 to 0, and a request for its
    // reverse must not be answered with it.
    EXPECT_FALSE(source.Weights(2, 0, m));
    EXPECT_EQ(source.Error(), "the network has no tract Tract(2,0)");
}

TEST_F(PictureSourceTest, SamplesTheOutputsOverTheInputPlane) {
    NorvelHost::PictureSource source(*net_);
    NorvelPictures::RegionMap map;
    // Two points with their targets, then the resolution: 4 samples along each axis.
    ASSERT_TRUE(source.Regions({{0, 0}, {1, 2}}, {{0, 1}, {1, 0}}, 4, map)) << source.Error();
    // The plane reaches a tenth of the points' spread beyond them on each side: x spans 0 to 1 and
    // gains 0.1, y spans 0 to 2 and gains 0.2.
    EXPECT_DOUBLE_EQ(map.xLow, -0.1);
    EXPECT_DOUBLE_EQ(map.xHigh, 1.1);
    EXPECT_DOUBLE_EQ(map.yLow, -0.2);
    EXPECT_DOUBLE_EQ(map.yHigh, 2.2);
    EXPECT_EQ(map.outputs, 2u);
    // Each of the 4 x 4 samples holds the values of both output nodes, 32 in all.
    ASSERT_EQ(map.values.size(), 4u * 4u * 2u);
    ASSERT_EQ(map.points.size(), 2u);
    EXPECT_EQ(map.points[1].targets, (std::vector<double>{1, 0}));
    // One sample, by hand, on the same network as it was: row 3, column 1.
    // (Its tract of the grid to itself reads the grid's activations of the
    // pass before: each sample starts from those of the network as given.)
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    // The fixture's network has been sampled by now, so the reference is worked out on one that
    // has not run yet.
    Build(*fresh);
    NorvelHost::NetworkDriver driver(*fresh);
    NorvelHost::NetworkDriver::Ends ends;
    ASSERT_TRUE(driver.FindEnds(ends));
    std::vector<double> outputs;
    // The order matters: the inputs are set, the upsweep carries them through the layers, and the
    // outputs can be read after that. The chain stops at the first step that fails.
    ASSERT_TRUE(driver.PresentPattern(ends, {map.SampleX(1), map.SampleY(3)}, nullptr) && driver.Upsweep() &&
                driver.ReadOutputs(ends, outputs));
    // Samples lie row by row with their outputs side by side: row 3, column 1 is sample 13, so its
    // outputs are entries 26 and 27. The comparison is exact, since the same steps on the same
    // weights must give the same numbers.
    EXPECT_EQ(map.values[(3 * 4 + 1) * 2 + 0], outputs[0]);
    EXPECT_EQ(map.values[(3 * 4 + 1) * 2 + 1], outputs[1]);

    // One sample along an axis is refused; the command line likewise takes no resolution below 2.
    EXPECT_FALSE(source.Regions({{0, 0}}, {}, 1, map));
}

TEST(PictureSource, RefusesAPlaneBeyondItsBound) {
    NorvelHost::ParadigmModule module;
    ASSERT_TRUE(module.Open(NORVEL_TEST_MODULE)) << module.Error();
    NorvelHost::ParadigmModule::ParadigmPtr net = module.Create();
    NorvelHost::NetworkDriver driver(*net);
    Norvel::IDX layer;
    // The output layer is 1000 x 10 nodes, large enough for the bound to be reached at a small
    // resolution.
    ASSERT_TRUE(driver.InsertLayer(2, 1, layer) && driver.InsertLayer(1000, 10, layer) && driver.InsertTract(0, 1));
    NorvelHost::PictureSource source(*net);
    NorvelPictures::RegionMap map;
    // 10,000 outputs: 28 x 28 samples fit in 2^23 values, 29 x 29 do not.
    EXPECT_FALSE(source.Regions({{0, 0}}, {}, 29, map));
    // 28 x 28 x 10,000 is 7,840,000, below the bound of 8,388,608, while 29 x 29 x 10,000 is
    // 8,410,000. The error has to name the resolution that would work.
    EXPECT_NE(source.Error().find("the largest resolution that fits is 28"), std::string::npos) << source.Error();
    EXPECT_TRUE(map.values.empty());
    // The named resolution is then tried on the same source, which shows that the advice holds and
    // that a refusal does not spoil later calls.
    EXPECT_TRUE(source.Regions({{0, 0}}, {}, 28, map)) << source.Error();
    EXPECT_EQ(map.values.size(), 28u * 28u * 10000u);
}

}  // namespace
