// norvel plot: the pictures, read through the paradigm interface and drawn
// by host/pictures.
#include <cstdint>
#include <istream>
#include <memory>
#include <set>

#include "CurvePicture.h"
#include "MapPicture.h"
#include "MapTally.h"
#include "Document.h"
#include "NetworkPicture.h"
#include "NetworkView.h"
#include "PictureSource.h"
#include "Program.h"
#include "ProgressLog.h"
#include "RegionsPicture.h"
#include "WeightsPicture.h"

namespace NorvelHost {

namespace {

// A file's name without its folders, for titles and legends.
std::string BaseName(const std::string& path) {
    // "-" is no file name, so it gets the display name used in messages.
    if (path == "-") return Document::DisplayName(path);
    const std::size_t slash = path.find_last_of("/\\");
    // Both kinds of slash count on every platform: "runs/a.log" and "runs\a.log" each give
    // "a.log".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Compares the output with every input named on the command line, so that a picture cannot
// overwrite the network, patterns or log it is drawn from. On false, error says which one.
bool Program::CheckPlotOutput(const CommandLine& line, std::string& error) {
    // A copy, because the other input paths are added to it; those not given are empty and are
    // left out.
    std::vector<std::string> inputs = line.logs;
    for (const std::string* p : {&line.net, &line.patterns, &line.plotPatterns}) {
        if (!p->empty()) inputs.push_back(*p);
    }
    for (const std::string& input : inputs) {
        if (NamesSameFile(line.output, input)) {
            error = "-o names the input file '" + input + "'";
            return false;
        }
    }
    return true;
}

int Program::Plot(const CommandLine& line) {
    std::string error;
    // Comes before any picture is started, while the inputs are still untouched.
    if (!CheckPlotOutput(line, error)) return Fail(error);
    switch (line.picture) {
        case CommandLine::Picture::Curve: return PlotCurve(line);
        case CommandLine::Picture::Net: return PlotNet(line);
        case CommandLine::Picture::Weights: return PlotWeights(line);
        case CommandLine::Picture::Regions: return PlotRegions(line);
        case CommandLine::Picture::Map: return PlotMap(line);
        // Leaves the switch for the error below, so a missing picture is reported and not drawn as
        // some default.
        case CommandLine::Picture::None: break;
    }
    return Fail("plot: no picture given");
}

int Program::PlotCurve(const CommandLine& line) {
    std::string error;
    // Runs are named after their files; where two share a name, by the path given.
    std::multiset<std::string> names;
    // The names are all counted before a log is read, because the first run's name depends on the
    // later ones.
    for (const std::string& log : line.logs) names.insert(BaseName(log));
    std::vector<NorvelPictures::CurvePicture::Series> runs;
    for (const std::string& log : line.logs) {
        std::unique_ptr<InputBuffer> input = OpenInput(log, error);
        if (!input) return Fail(error);
        // The stream uses the buffer without owning it; input is declared first and so outlives
        // it.
        std::istream stream(input.get());
        std::istream* in = &stream;
        NorvelPictures::CurvePicture::Series series;
        if (!ProgressLog::Read(*in, Document::DisplayName(log), series, error)) return Fail(error);
        // For "a/train.log" and "b/train.log" the count of "train.log" is 2, so both runs carry
        // their full path. A name that occurs once stays short.
        series.name = names.count(BaseName(log)) > 1 ? log : BaseName(log);
        runs.push_back(std::move(series));
    }
    NorvelPictures::CurvePicture::Options options;
    options.logScale = line.logScale;
    options.hasGoal = line.hasGoal;
    options.goal = line.goal;
    using Curve = NorvelPictures::CurvePicture;
    // Without --errors the option keeps the default that Options gives it.
    if (line.errorsGiven) options.errors = line.errorsMean ? Curve::Errors::Mean : Curve::Errors::Sum;
    // Tests the option and not the flag, so it holds for a default of mean as well. It runs after
    // all the logs are read because it depends on every run.
    if (options.errors == Curve::Errors::Mean && !Curve::CountsKnown(runs)) {
        return Fail("--errors mean: a log does not record its pattern counts (it was written before train "
                    "logged them); draw it with --errors sum");
    }
    // A goal is a summed error. In a mean picture it has to be divided by the pattern count, and
    // 2.0 over 4 patterns is 0.5 but over 8 is 0.25, so one line cannot stand for both runs.
    if (line.hasGoal && !Curve::GoalFits(runs, options.errors)) {
        return Fail("--goal: the runs' training sets differ in size, so a summed error goal has no one mean; draw "
                    "them with --errors sum");
    }
    if (!WriteDocument(Curve::Draw(runs, options), line.output, error)) return Fail(error);
    return kSuccess;
}

int Program::PlotNet(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return Fail(error);
    NorvelPictures::NetworkPicture::Options options;
    options.title = "Network " + BaseName(line.net);
    options.fill = line.colorBias ? NorvelPictures::NetworkPicture::Fill::Bias
                                  : NorvelPictures::NetworkPicture::Fill::Activation;
    // Without patterns the picture shows the network as it was loaded, with no forward pass.
    if (!line.plotPatterns.empty()) {
        // The activations of one pattern after a forward pass.
        NetworkDriver driver(*paradigm);
        NetworkDriver::Ends ends;
        // The ends are the input and output nodes. Their counts tell the pattern reader how many
        // values to expect, so they are found before the file is begun.
        if (!driver.FindEnds(ends)) return Fail(Document::DisplayName(line.net) + ": " + driver.Error());
        // Read as far as pattern K: nothing is held but the pattern at hand.
        std::unique_ptr<InputBuffer> input = OpenInput(line.plotPatterns, error);
        if (!input) return Fail(error);
        std::istream in(input.get());
        PatternFile patterns;
        patterns.StopWhen(signal_);
        patterns.Begin(in, Document::DisplayName(line.plotPatterns), ends.inputNodes.size(), ends.outputNodes.size(),
                       PatternFile::Targets::Optional);
        PatternFile::Pattern p;
        // Patterns are counted from 1. For pattern 3 the loop calls Next three times and stops
        // with found at 3 and the third pattern in p.
        std::uint64_t found = 0;
        while (found < line.pattern && patterns.Next(p, error)) ++found;
        // Next gives false for a signal, a bad line and the end of the file alike. The signal is
        // asked about first, then the error; with neither, the file was simply too short.
        if (found < line.pattern) {
            if (Signalled()) return Interrupted(NothingWritten());
            if (!error.empty()) return Fail(error);
            return Fail("--pattern " + std::to_string(line.pattern) + ": " + Document::DisplayName(line.plotPatterns) +
                        " holds " + std::to_string(found) + " patterns");
        }
        // No targets are passed, as a forward pass needs none. This has to come before Describe,
        // which reads the network in the state that the pass leaves.
        if (!driver.PresentPattern(ends, p.inputs, nullptr) || !driver.Upsweep()) {
            return Fail(Document::DisplayName(line.plotPatterns) + ":" + std::to_string(p.line) + ": " + driver.Error());
        }
        options.note = "activations after a forward pass (Upsweep) of pattern " + std::to_string(line.pattern) +
                       " of " + BaseName(line.plotPatterns) + " (line " + std::to_string(p.line) + ")";
    }
    PictureSource source(*paradigm);
    NorvelPictures::NetworkDescription network;
    // Passes on the picture's own limit for connections, so that the description and the drawing
    // go by the same number.
    if (!source.Describe(network, NorvelPictures::NetworkPicture::kConnectionsUpTo)) {
        return Fail(Document::DisplayName(line.net) + ": " + source.Error());
    }
    // Whether nodes have biases is known once Describe has filled in the network, so this cannot
    // be checked with the other arguments.
    if (line.colorBias && !network.hasBiases) {
        return Fail("--color bias: the nodes of " + Document::DisplayName(line.net) + " have no \"Bias\"");
    }
    if (!WriteDocument(NorvelPictures::NetworkPicture::Draw(network, options), line.output, error)) return Fail(error);
    return kSuccess;
}

int Program::PlotWeights(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return Fail(error);
    NetworkView view(*paradigm);
    Norvel::IDX tract;
    if (!view.Find(line.plotTract, tract)) return Fail(Document::DisplayName(line.net) + ": " + view.Error());
    // Find accepts the name of any object, so a layer or node given by mistake gets this far and
    // is refused here.
    if (tract.GetType() != Norvel::kTypeTract) {
        return Fail(Document::DisplayName(line.net) + ": '" + line.plotTract + "' is not a tract");
    }
    PictureSource source(*paradigm);
    NorvelPictures::WeightMatrix matrix;
    // The to-layer goes first and the from-layer second; swapped, they would ask for the opposite
    // direction.
    if (!source.Weights(tract.GetToLayerIndex().GetIndex(), tract.GetFromLayerIndex().GetIndex(), matrix)) {
        return Fail(Document::DisplayName(line.net) + ": " + source.Error());
    }
    // Fields draw each node's incoming weights in the shape of the from-layer, which needs a grid:
    // a layer of 8x1 is refused, one of 4x2 is not.
    if (line.fields && !NorvelPictures::WeightsPicture::HasFields(matrix)) {
        return Fail("--fields: the from-layer " + matrix.fromName + " of " + matrix.name + " is " +
                    std::to_string(matrix.fromWidth) + "x" + std::to_string(matrix.fromHeight) +
                    ", not a grid (both sides above 1)");
    }
    NorvelPictures::WeightsPicture::Options options;
    options.title = "Weights of " + matrix.name + " in " + BaseName(line.net);
    options.fields = line.fields;
    if (!WriteDocument(NorvelPictures::WeightsPicture::Draw(matrix, options), line.output, error)) return Fail(error);
    return kSuccess;
}

int Program::PlotRegions(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return Fail(error);
    NetworkDriver driver(*paradigm);
    NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends)) return Fail(Document::DisplayName(line.net) + ": " + driver.Error());
    // The picture is a plane with one input along each axis, so any other number of inputs cannot
    // be drawn.
    if (ends.inputNodes.size() != 2) {
        return Fail(Document::DisplayName(line.net) + ": plot regions needs two inputs, but the input layer has " +
                    std::to_string(ends.inputNodes.size()));
    }
    PatternFile patterns;
    // Targets are optional because the regions come from the network's own answers.
    if (!ReadPatterns(line, line.patterns, ends, PatternFile::Targets::Optional, patterns, error)) {
        return Fail(error);
    }
    // The two lists run side by side: targets[i] belongs to inputs[i]. A pattern without targets
    // still adds an empty entry, which keeps the indexes in step.
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> targets;
    for (const PatternStore::Pattern p : patterns.Patterns()) {
        inputs.push_back(p.inputs.ToVector());
        targets.push_back(p.targets.ToVector());
    }
    PictureSource source(*paradigm);
    NorvelPictures::RegionMap map;
    // The network is evaluated here over a grid of line.resolution, so a higher value costs more
    // passes.
    if (!source.Regions(inputs, targets, static_cast<std::size_t>(line.resolution), map)) {
        return Fail(Document::DisplayName(line.net) + ": " + source.Error());
    }
    NorvelPictures::RegionsPicture::Options options;
    options.title = "Decision regions of " + BaseName(line.net);
    if (!WriteDocument(NorvelPictures::RegionsPicture::Draw(map, options), line.output, error)) return Fail(error);
    return kSuccess;
}

int Program::PlotMap(const CommandLine& line) {
    std::string error;
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    // A load cut short by a signal is reported as an interruption, not as a fault in the file.
    if (!paradigm) return Signalled() ? Interrupted("nothing written") : Fail(error);
    PictureSource source(*paradigm);
    NorvelPictures::UnitMap map;
    // The map is read before any pattern is presented; the tally is added to it further down.
    if (!source.Map(map)) return Fail(Document::DisplayName(line.net) + ": " + source.Error());
    if (!line.plotPatterns.empty()) {
        // Each pattern's winner, as the patterns are read: none is needed twice.
        NetworkDriver driver(*paradigm);
        NetworkDriver::Ends ends;
        if (!driver.FindEnds(ends)) return Fail(Document::DisplayName(line.net) + ": " + driver.Error());
        std::unique_ptr<InputBuffer> input = OpenInput(line.plotPatterns, error);
        if (!input) return Fail(error);
        std::istream in(input.get());
        const std::string name = Document::DisplayName(line.plotPatterns);
        PatternFile patterns;
        patterns.StopWhen(signal_);
        // No output count is asked for, since what follows the inputs is a label and need not
        // match the size of the output layer.
        patterns.Begin(in, name, ends.inputNodes.size(), 0, PatternFile::Targets::Labels);
        // One place for each output node: Winner returns an index into the outputs, which are read
        // in that same order.
        MapTally tally(ends.outputNodes.size());
        PatternFile::Pattern p;
        std::vector<double> outputs;
        while (patterns.Next(p, error)) {
            // The order matters: the outputs belong to this pattern only after its inputs are set
            // and Upsweep has run. A failure at any of the three steps skips the rest and names
            // the pattern's line.
            if (!driver.PresentPattern(ends, p.inputs, nullptr) || !driver.Upsweep() ||
                !driver.ReadOutputs(ends, outputs)) {
                return Fail(name + ":" + std::to_string(p.line) + ": " + driver.Error());
            }
            const std::size_t winner = MapTally::Winner(outputs.data(), outputs.size());
            double label = 0.0;
            // A pattern with no label still counts as a win for its unit. With values present, a
            // single 3 or a one-hot row such as 0 1 0 names a label, while 1 1 0 does not and ends
            // the command.
            if (p.targets.empty()) {
                tally.Add(winner);
            } else if (MapTally::Label(p.targets.data(), p.targets.size(), label)) {
                tally.Add(winner, label);
            } else {
                return Fail(name + ":" + std::to_string(p.line) + ": the " + std::to_string(p.targets.size()) +
                            " values after the inputs name no label (a label is one value, or several one-hot)");
            }
        }
        // The loop also ends when reading fails or a signal arrives, so this test keeps a partial
        // tally from being drawn as if it were complete.
        if (!error.empty()) return Signalled() ? Interrupted("nothing written") : Fail(error);
        tally.Fill(map, BaseName(line.plotPatterns));
    }
    NorvelPictures::MapPicture::Options options;
    options.title = "U-matrix of " + map.name + " in " + BaseName(line.net);
    // Written last, once every pattern has been counted, so an earlier error leaves no picture
    // behind.
    if (!WriteDocument(NorvelPictures::MapPicture::Draw(map, options), line.output, error)) return Fail(error);
    return kSuccess;
}

}  // namespace NorvelHost
