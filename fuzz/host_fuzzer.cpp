// The host's loading from the fuzzer's bytes, as the program loads: the
// document streamed into the back-propagation paradigm through
// Document::Load with its check, strict and lenient; a network that loads
// is driven as train and run drive it (the sweep rule, a pass forward) and
// saved, and a strictly loaded one must load back strictly from what was
// saved. The same bytes go through the pattern-file reader, with the layer
// sizes taken from the first byte, and through the CSV preparation, its
// target column and options taken from the first byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "Document.h"
#include "InputBuffer.h"
#include "NetworkDriver.h"
#include "PatternFile.h"
#include "Preparer.h"
#include "RetrovaneParadigm.h"
#include "SweepRule.h"

namespace {

void Drive(Norvel::Paradigm& paradigm) {
    std::string error;
    NorvelHost::NetworkDriver driver(paradigm);
    NorvelHost::NetworkDriver::Ends ends;
    if (!NorvelHost::SweepRule::Check(paradigm, error) || !driver.FindEnds(ends) || !driver.PrepareSweeps()) return;
    const std::vector<double> inputs(ends.inputNodes.size(), 0.5);
    std::vector<double> outputs;
    if (driver.PresentPattern(ends, inputs, nullptr) && driver.Upsweep()) driver.ReadOutputs(ends, outputs);
}

void LoadDocument(const std::string& text, bool lenient) {
    Norvel::RetrovaneParadigm paradigm;
    NorvelHost::InputBuffer in(text, "fuzz.nnml");
    std::string error;
    if (!NorvelHost::Document::Load(paradigm, in, lenient, error)) return;
    Drive(paradigm);
    std::string saved;
    if (!NorvelHost::Document::Save(paradigm, 17, saved, error)) return;
    if (lenient) return;
    Norvel::RetrovaneParadigm again;
    NorvelHost::InputBuffer back(saved, "saved.nnml");
    if (!NorvelHost::Document::Load(again, back, false, error)) {
        std::fprintf(stderr, "a strictly loaded network does not load back from its own document: %s\n%s\n",
                     error.c_str(), saved.c_str());
        std::abort();
    }
}

void ReadPatterns(const std::string& text, std::uint8_t shape) {
    const std::size_t inputs = 1 + shape % 4;
    const std::size_t outputs = (shape / 4) % 3;
    const NorvelHost::PatternFile::Targets targets = outputs == 0 ? NorvelHost::PatternFile::Targets::Optional
                                                     : shape & 0x80 ? NorvelHost::PatternFile::Targets::Labels
                                                                    : NorvelHost::PatternFile::Targets::Required;
    std::istringstream in(text);
    NorvelHost::PatternFile file;
    file.SetBound(std::size_t{1} << 20);
    std::string error;
    file.Read(in, "fuzz.txt", inputs, outputs == 0 ? 1 : outputs, targets, error);
}

void PrepareCsv(const std::string& text, std::uint8_t mode) {
    std::istringstream header(text);
    NorvelHost::CsvReader reader;
    std::string error;
    if (!reader.Begin(header, "fuzz.csv", error) || reader.Header().empty()) return;
    NorvelHost::Preparer::Options options;
    options.target = reader.Header()[mode % reader.Header().size()];
    if (mode & 0x10) options.categorical.push_back(options.target);
    options.scale = mode & 0x20 ? NorvelHost::Preparation::Scale::Standard : NorvelHost::Preparation::Scale::MinMax;
    options.split = mode & 0x40 ? 0.7 : 0.0;
    options.hasSeed = true;
    options.seed = 1;
    options.dropMissing = (mode & 0x80) != 0;
    options.bound = std::size_t{1} << 20;
    std::istringstream csv(text);
    NorvelHost::Preparer::Result result;
    NorvelHost::Preparer::Prepare(csv, "fuzz.csv", options, result, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    LoadDocument(text, false);
    LoadDocument(text, true);
    ReadPatterns(text, size > 0 ? data[0] : 0);
    PrepareCsv(text, size > 0 ? data[0] : 0);
    return 0;
}
