// ---- data as people have it: a CSV file prepared into pattern sets, as
// norvel prepare makes them.
#include <sstream>

#include "CsvReader.h"
#include "Preparation.h"
#include "Preparer.h"
#include "Workbench.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

namespace {

// A missing key is no error: it leaves `names` empty and returns true. The length is checked
// before the loop, so a list longer than a CSV row may be is refused without copying it. On a
// later failure `names` may hold the entries read so far.
bool ReadNames(const nlohmann::json& request, const char* key, std::vector<std::string>& names, std::string& error) {
    names.clear();
    if (!request.contains(key)) return true;
    const nlohmann::json& list = request[key];
    if (!list.is_array() || list.size() > NorvelHost::CsvReader::kMaxFields) {
        error = std::string("\"") + key + "\" must be a list of column names";
        return false;
    }
    for (const nlohmann::json& n : list) {
        if (!n.is_string()) {
            error = std::string("\"") + key + "\" must be a list of column names";
            return false;
        }
        names.push_back(n.get<std::string>());
    }
    return true;
}

}  // namespace

// Works in two rounds over the same text. Without a target it answers with the columns and adds no
// set; with one it prepares the rows, turns the parts into pattern text and adds them through
// AddPatternText, so the limits on uploaded sets hold here too.
Workbench::Json Workbench::PrepareData(const Json& request) {
    std::string name, text, target, error;
    if (!ReadText(request, "name", limits_.nameLength, name, error) ||
        !ReadText(request, "text", limits_.patternBytes, text, error)) {
        return Fail(error);
    }
    if (request.contains("target") && !ReadText(request, "target", limits_.nameLength, target, error)) {
        return Fail(error);
    }
    if (target.empty()) {
        // The columns to choose the target from, each with its first value
        // and whether that is a number (what decides the column's kind).
        std::istringstream in(text);
        NorvelHost::CsvReader reader;
        if (!reader.Begin(in, name, error)) return Fail(error);
        std::vector<std::string> first;
        // Next also returns false at the end of the data, with `error` empty. A file with a header
        // alone is therefore accepted, and its columns are listed with empty first values.
        if (!reader.Next(first, error) && !error.empty()) return Fail(error);
        Json columns = Json::array();
        for (std::size_t k = 0; k < reader.Header().size(); ++k) {
            // A first row shorter than the header gives "" for the columns it lacks.
            const std::string value = k < first.size() ? NorvelHost::Preparation::Trimmed(first[k]) : "";
            double number = 0.0;
            const bool numeric = NorvelHost::Preparation::Classify(value, number) == NorvelHost::Preparation::Cell::Number;
            columns.push_back({{"name", NorvelHost::Preparation::Trimmed(reader.Header()[k])},
                               {"first", value},
                               {"kind", numeric ? "number" : "category"}});
        }
        return {{"columns", columns}};
    }
    NorvelHost::Preparer::Options options;
    options.target = target;
    std::string scale = "minmax";
    bool given = false;
    double split = 0.0;
    std::uint64_t seed = 0;
    if (!ReadNames(request, "inputs", options.inputs, error) ||
        !ReadNames(request, "categorical", options.categorical, error) ||
        (request.contains("scale") && !ReadText(request, "scale", 20, scale, error)) ||
        !ReadReal(request, "split", given, split, error) ||
        !ReadCount(request, "seed", 0, 0xFFFFFFFFu, seed, error)) {
        return Fail(error);
    }
    if (scale != "minmax" && scale != "standard" && scale != "none") return Fail("\"scale\" must be minmax, standard or none");
    options.scale = scale == "standard" ? NorvelHost::Preparation::Scale::Standard
                    : scale == "none"   ? NorvelHost::Preparation::Scale::None
                                        : NorvelHost::Preparation::Scale::MinMax;
    // Written as a negated range so that NaN is refused as well. Both ends are excluded: a split
    // of 0 or 1 would leave one part without rows.
    if (given && !(split > 0.0 && split < 1.0)) return Fail("\"split\" must lie between 0 and 1");
    // From here 0.0 stands for no split, which the loop over the parts relies on to leave out the
    // test set.
    options.split = given ? split : 0.0;
    // Whether a seed was given is kept apart from its value, since ReadCount yields 0 for a
    // missing one and 0 is also a seed to ask for. Its upper bound makes the cast to 32 bits
    // lossless.
    options.hasSeed = request.contains("seed");
    options.seed = static_cast<std::uint32_t>(seed);
    // Any string but "drop" means refuse. A value that is not a string makes value() throw, which
    // Handle turns into a failed command.
    options.dropMissing = request.value("missing", std::string("refuse")) == "drop";
    options.bound = limits_.patternBytes;
    std::istringstream in(text);
    NorvelHost::Preparer::Result result;
    if (!NorvelHost::Preparer::Prepare(in, name, options, result, error)) return Fail(error);

    // The parts become pattern sets as if their files had been loaded.
    std::string base = name;
    const std::size_t dot = base.find_last_of('.');
    // Only the last extension goes: "a.b.csv" gives "a.b" and so "a.b.train.txt". A name whose
    // only dot comes first, such as ".csv", is kept whole so that the base is not empty.
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    Json ids = Json::object();
    const std::pair<const char*, const NorvelHost::PatternStore*> parts[] = {{"train", &result.train},
                                                                             {"test", &result.test}};
    for (const auto& part : parts) {
        if (std::string(part.first) == "test" && options.split == 0.0) continue;
        std::string patterns;
        for (std::size_t i = 0; i < part.second->Size(); ++i) {
            NorvelHost::Preparer::AppendPatternLine(patterns, part.second->Inputs(i), part.second->Targets(i));
        }
        if (!AddPatternText(base + "." + part.first + ".txt", patterns, error)) return Fail(error);
        // AddPatternText appends to sets_, so the back is the set just made. The id lets the page
        // pick the right set even when names repeat.
        ids[part.first] = sets_.back().id;
    }
    Json out = Patterns(request);
    // Parsed with exceptions off: text that is no JSON would give a discarded value and not throw
    // after the sets have been added.
    out["preparation"] = Json::parse(result.preparation.ToJson(), nullptr, false);
    out["notes"] = result.notes;
    out["rows"] = result.rows;
    out["dropped"] = result.dropped;
    out["inputWidth"] = result.preparation.InputWidth();
    out["outputWidth"] = result.preparation.OutputWidth();
    out["ids"] = ids;
    return out;
}

}  // namespace NorvelStudio
