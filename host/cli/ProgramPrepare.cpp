// prepare, new --for and --prep: data as people have it, made into patterns.
#include <cmath>
#include <istream>
#include <sstream>

#include "AtomicFile.h"
#include "Document.h"
#include "Evaluation.h"
#include "EvaluationReport.h"
#include "NumberText.h"
#include "PatternStore.h"
#include "Preparer.h"
#include "Program.h"

namespace NorvelHost {

namespace {

// A preparation is a small document; anything larger is not one.
constexpr std::size_t kMaxPreparationBytes = 64u << 20;
// Rows and columns of a layer (the range of Retrovane.np).
constexpr std::size_t kMaxSide = 1000;

// Writes the header, then one line per pattern. The loop tests the stream before each pattern, so
// a failed write ends it early, but the verdict comes from file.Failed(). The file is left open:
// Prepare still has to finish and replace it.
bool WritePatterns(const PatternStore& set, const std::string& header, AtomicFile& file) {
    std::ostream& out = file.Stream();
    out << header;
    std::string line;
    for (std::size_t i = 0; i < set.Size() && out; ++i) {
        // AppendPatternLine adds to the string, so without this every line would repeat the
        // patterns before it.
        line.clear();
        Preparer::AppendPatternLine(line, set.Inputs(i), set.Targets(i));
        out << line;
    }
    return !file.Failed();
}

// A layer of n nodes: one row where it fits, else the squarest W x H.
bool Shape(std::size_t n, CommandLine::LayerShape& shape) {
    // The height h rises from 1, so the smallest height whose width fits wins. 784 nodes give 784
    // x 1; 1500 is too wide for one row and gives 750 x 2. 1009 is prime and above kMaxSide, so no
    // height divides it and the result is false.
    for (std::size_t h = 1; h <= kMaxSide; ++h) {
        if (n % h == 0 && n / h <= kMaxSide) {
            shape.width = static_cast<std::uint32_t>(n / h);
            shape.height = static_cast<std::uint32_t>(h);
            return true;
        }
    }
    return false;
}

std::string Plural(std::size_t n, const std::string& what) {
    // Covers the nouns used here: 1 gives "1 class", 2 gives "2 classes", 0 gives "0 rows". back()
    // needs a string that is not empty, hence the test before it.
    const bool sibilant = !what.empty() && what.back() == 's';
    return std::to_string(n) + " " + what + (n == 1 ? "" : sibilant ? "es" : "s");
}

}  // namespace

// Reads the whole input into memory and parses it into preparation_. hasPreparation_ is set only
// after the parse succeeds. Errors found here get the displayed path in front; one from OpenInput
// is passed on as it is.
bool Program::LoadPreparation(const std::string& path, std::string& error) {
    std::unique_ptr<InputBuffer> input = OpenInput(path, error);
    if (!input) return false;
    std::istream in(input.get());
    std::string text;
    char chunk[65536];
    // A last chunk that is not full makes read() fail although it delivered bytes; gcount() keeps
    // those. 70000 bytes arrive as 65536, then 4464 with a failed read, and the next round counts
    // 0 and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Tested after each chunk, so an endless input is given up at most one chunk past the
        // limit instead of filling memory.
        if (text.size() > kMaxPreparationBytes) {
            error = Document::DisplayName(path) + ": larger than a preparation (" +
                    std::to_string(kMaxPreparationBytes >> 20) + " MiB)";
            return false;
        }
    }
    // A normal end sets only the eof and fail bits. The bad bit means that reading itself broke,
    // and the text so far must not be parsed as if it were complete.
    if (in.bad()) {
        error = Document::DisplayName(path) + ": read error";
        return false;
    }
    if (!Preparation::FromJson(text, preparation_, error)) {
        error = Document::DisplayName(path) + ": " + error;
        return false;
    }
    hasPreparation_ = true;
    return true;
}

// Builds the layer list for a new network from a preparation: its input width, the hidden layers
// as given on the command line, its output width. With 4 inputs, one hidden layer of 8 x 1 and 3
// outputs the list is 4 x 1, 8 x 1, 3 x 1. On failure, layers is left untouched.
bool Program::LayersFor(const CommandLine& line, std::vector<CommandLine::LayerShape>& layers, std::string& error) {
    if (!LoadPreparation(line.prepFor, error)) return false;
    CommandLine::LayerShape in;
    CommandLine::LayerShape out;
    const std::size_t inputs = preparation_.InputWidth();
    const std::size_t outputs = preparation_.OutputWidth();
    if (!Shape(inputs, in) || !Shape(outputs, out)) {
        // Shape is asked again to learn which side failed: if the inputs fit, the outputs are to
        // blame. When neither fits, the inputs are named.
        error = line.prepFor + ": " + Plural(Shape(inputs, in) ? outputs : inputs, "node") +
                " cannot be laid out as a layer of at most " + std::to_string(kMaxSide) + " x " +
                std::to_string(kMaxSide);
        return false;
    }
    layers.clear();
    layers.push_back(in);
    layers.insert(layers.end(), line.hidden.begin(), line.hidden.end());
    layers.push_back(out);
    return true;
}

// Turns network outputs back into the terms of the data: the name of the predicted class, or the
// first output mapped back by TargetValue. Needs a loaded preparation_ and, for a numeric target,
// at least one output.
std::string Program::PreparedAnswer(const std::vector<double>& outputs, int digits) const {
    if (preparation_.target.categorical) {
        return EvaluationReport::Label(preparation_.ClassName(Evaluation::PredictedClass(outputs)));
    }
    return NumberText::FormatReal(preparation_.TargetValue(outputs[0]), digits);
}

int Program::Prepare(const CommandLine& line) {
    std::string error;
    const std::string prefix = line.output;
    const std::string names[3] = {prefix + ".train.txt", prefix + ".test.txt", prefix + ".prep.json"};
    // All names are checked before the data is read, so a bad -o fails before any work is done.
    // Index 1 is the test file, which exists only with a split; the loops further down skip it in
    // the same way.
    for (int f = 0; f < 3; ++f) {
        if (f == 1 && !line.hasSplit) continue;
        // The outputs replace whatever has their name, so a prefix that leads back to the data
        // file would destroy the data.
        if (NamesSameFile(names[f], line.patterns)) {
            return Fail("-o " + prefix + ": " + names[f] + " is the data file itself");
        }
        if (!AtomicFile::Check(names[f], AtomicFile::Mode::Replace, error)) return Fail(error);
    }
    Preparer::Options options;
    options.target = line.target;
    options.inputs = line.inputNames;
    options.categorical = line.categorical;
    // Any value other than "standard" and "none", an empty one included, means min-max scaling.
    options.scale = line.scale == "standard" ? Preparation::Scale::Standard
                    : line.scale == "none"   ? Preparation::Scale::None
                                             : Preparation::Scale::MinMax;
    options.split = line.hasSplit ? line.split : 0.0;
    options.hasSeed = line.hasSeed;
    options.seed = line.seed;
    options.dropMissing = line.dropMissing;
    std::unique_ptr<InputBuffer> input = OpenInput(line.patterns, error);
    if (!input) return Fail(error);
    std::istream in(input.get());
    Preparer::Result result;
    if (!Preparer::Prepare(in, Document::DisplayName(line.patterns), options, result, error)) {
        // A signal can also make the preparation fail, so it is asked about first. No output file
        // has been opened yet, which makes "nothing written" true.
        return Signalled() ? Interrupted("nothing written") : Fail(error);
    }
    const Preparation& prep = result.preparation;
    for (const std::string& note : result.notes) err_ << "norvel: note: " << note << '\n';
    // Without --seed the user has not seen the seed; printing it lets the same split be asked for
    // again.
    if (line.hasSplit && !line.hasSeed) err_ << "norvel: splitting with --seed " << prep.seed << '\n';
    err_ << std::flush;

    // Written whole, all three or none.
    const std::string header = "# prepared by norvel prepare: " + Plural(prep.InputWidth(), "input") + ", then " +
                               Plural(prep.OutputWidth(), "target") + "; see " + names[2] + "\n";
    AtomicFile files[3];
    const bool split = line.hasSplit;
    for (int f = 0; f < 3; ++f) {
        if (f == 1 && !split) continue;
        files[f].StopWhen(signal_);
        if (!files[f].Open(names[f], nullptr, AtomicFile::Mode::Replace, error)) return Fail(error);
    }
    // The test set is not attempted once the training set has failed. A false result skips both
    // loops below and goes straight to the clean-up.
    bool ok = WritePatterns(result.train, header, files[0]) && (!split || WritePatterns(result.test, header, files[1]));
    const std::string kept = prep.ToJson();
    if (kept.empty()) {
        for (AtomicFile& file : files) file.Abandon();
        return Fail("cannot keep the preparation: this norvel was built without nlohmann-json "
                    "(Debian: nlohmann-json3-dev)");
    }
    files[2].Stream() << kept;
    // Every file is finished before the first one is replaced, so a write error, such as a full
    // disk, shows while the old files still stand under their names.
    for (int f = 0; f < 3 && ok; ++f) {
        if (f == 1 && !split) continue;
        if (files[f].Failed()) {
            error = files[f].Error();
            ok = false;
        } else {
            ok = files[f].Finish(error);
        }
    }
    for (int f = 0; f < 3 && ok; ++f) {
        if (f == 1 && !split) continue;
        ok = files[f].Replace(error);
    }
    if (!ok) {
        for (AtomicFile& file : files) file.Abandon();
        return Signalled() ? Interrupted("nothing written") : Fail(error);
    }

    std::ostringstream summary;
    std::size_t numeric = 0;
    // Counts columns, not nodes: a one-hot column can take several nodes. With 3 numeric and 2
    // categorical columns, both parts are printed with "; " between them; with one kind only, the
    // separator is left out.
    for (const Preparation::Input& i : prep.inputs) numeric += i.categorical ? 0 : 1;
    summary << Document::DisplayName(line.patterns) << ": " << Plural(result.rows, "row");
    if (result.dropped > 0) summary << ", " << result.dropped << " left out";
    summary << "\ninputs   " << Plural(prep.InputWidth(), "input") << " from " << Plural(prep.inputs.size(), "column")
            << " (";
    if (numeric > 0) summary << numeric << " numeric, scaled " << Preparation::ScaleName(prep.scale);
    if (numeric > 0 && numeric < prep.inputs.size()) summary << "; ";
    if (numeric < prep.inputs.size()) summary << prep.inputs.size() - numeric << " categorical, one-hot";
    summary << ")\n";
    if (prep.target.categorical) {
        summary << "target   " << EvaluationReport::Label(prep.target.column) << ": "
                << Plural(prep.target.classes.size(), "class") << " (";
        // Lists at most ten class names: 12 classes print ten and then ", ...".
        for (std::size_t k = 0; k < prep.target.classes.size() && k < 10; ++k) {
            summary << (k == 0 ? "" : ", ") << EvaluationReport::Label(prep.target.classes[k]);
        }
        summary << (prep.target.classes.size() > 10 ? ", ..." : "") << ")\n";
    } else {
        summary << "target   " << EvaluationReport::Label(prep.target.column) << ": a number from "
                << NumberText::FormatReal(prep.target.minimum, 6) << " to "
                << NumberText::FormatReal(prep.target.maximum, 6) << ", as 0.1 to 0.9\n";
    }
    summary << "wrote    " << names[0] << " (" << Plural(result.train.Size(), "pattern") << ")";
    if (split) {
        summary << ", " << names[1] << " (" << Plural(result.test.Size(), "pattern") << "; split "
                << NumberText::FormatReal(line.split, 6) << (prep.target.categorical ? " by class" : "")
                << ", seed " << prep.seed << ")";
    }
    summary << ", " << names[2] << "\n";
    out_ << summary.str() << std::flush;
    // The flush comes before this test, so output still buffered can report its failure too. The
    // files are already in place by then.
    return out_ ? kSuccess : Fail(StandardOutputErrorText());
}

}  // namespace NorvelHost
