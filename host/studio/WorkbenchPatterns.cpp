/*
 * Keeps uploaded pattern texts in sets_ and answers JSON requests to add, remove, list and page
 * through them. A text is parsed lazily: ParseSet asks Ends for the network's input and output
 * sizes, reads the text against them and keeps the outcome in the set. Patterns and PatternRows go
 * through ParseSet before they touch a set's file, so a set read for one network shape is read
 * again once the sizes differ. Adding and removing both answer with the fresh list from Patterns.
 */
#include "Workbench.h"

#include <algorithm>
#include <limits>
#include <sstream>

#include "NumberText.h"
#include "SweepRule.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

// ---- patterns

bool Workbench::Ends(NetworkDriver::Ends& ends, std::string& error) {
    // Only success is remembered: after a failed check or search endsKnown_ stays false, and the
    // next call tries again.
    if (!endsKnown_) {
        // What the command line asks of a network it trains or runs.
        if (!NorvelHost::SweepRule::Check(*paradigm_, error)) return false;
        if (!driver_->FindEnds(ends_)) {
            error = driver_->Error();
            return false;
        }
        endsKnown_ = true;
    }
    ends = ends_;
    return true;
}

bool Workbench::ParseSet(UploadedPatterns& set, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    // A paradigm without targets takes the inputs, then labels (0 outputs).
    const std::size_t outputs = ends.targets ? ends.outputNodes.size() : 0;
    // The sizes are the cache key: a set read for 2 inputs and 1 output is reused until either
    // number changes. A failed read is cached too, so its stored error comes back without reading
    // the text again.
    if (set.parsed && set.inputs == ends.inputNodes.size() && set.outputs == outputs) {
        error = set.error;
        return set.error.empty();
    }
    std::istringstream in(set.text);
    set.inputs = ends.inputNodes.size();
    set.outputs = outputs;
    set.parsed = true;
    set.error.clear();
    NorvelHost::PatternFile file;
    const NorvelHost::PatternFile::Targets mode =
        ends.targets ? NorvelHost::PatternFile::Targets::Optional : NorvelHost::PatternFile::Targets::Labels;
    if (!file.Read(in, set.name, set.inputs, set.outputs, mode, set.error)) {
        // Drops whatever an earlier or partial read left, so a set with an error holds no
        // patterns.
        set.file = NorvelHost::PatternFile();
        error = set.error;
        return false;
    }
    set.file = std::move(file);
    return true;
}

// The pointer leads into sets_ itself, so it is good only until that set is removed. On null,
// error says why.
Workbench::UploadedPatterns* Workbench::FindSet(const json& request, const char* key, std::string& error) {
    std::uint64_t id = 0;
    if (!ReadCount(request, key, 0, std::numeric_limits<std::uint64_t>::max(), id, error)) return nullptr;
    for (UploadedPatterns& s : sets_) {
        if (s.id == id) return &s;
    }
    error = "there is no pattern set " + std::to_string(id);
    return nullptr;
}

json Workbench::Patterns(const json&) {
    json list = json::array();
    for (UploadedPatterns& s : sets_) {
        std::string error;
        // A set that does not fit becomes an entry with its error and does not fail the whole
        // list. Where it fits, ParseSet has been through Ends, so ends_ is filled in below.
        const bool fits = ParseSet(s, error);
        json item = {{"id", s.id}, {"name", s.name}, {"bytes", s.text.size()}, {"fits", fits}};
        if (fits) {
            item["patterns"] = s.file.Patterns().Size();
            item["targets"] = ends_.targets && s.file.HasTargets();
            item["labels"] = !ends_.targets && s.file.HasTargets();
            if (!ends_.targets) {
                // Labels are not compared with outputs, so the range check is skipped.
                list.push_back(item);
                continue;
            }
            // As the command line warns: logistic outputs lie between 0 and
            // 1, and a target beyond them can never be approached.
            for (const NorvelHost::PatternStore::Pattern p : s.file.Patterns()) {
                bool outside = false;
                for (const double t : p.targets) {
                    // Both bounds are allowed: 0 and 1 pass, 1.2 is reported. One warning per set
                    // is enough, so both loops end at the first such target.
                    if (t >= 0.0 && t <= 1.0) continue;
                    item["warning"] = s.name + ":" + std::to_string(p.line) + ": the target " +
                                      NorvelHost::NumberText::FormatReal(t, 6) +
                                      " lies outside the outputs' range from 0 to 1, which they never leave";
                    outside = true;
                    break;
                }
                if (outside) break;
            }
        } else {
            item["error"] = error;
        }
        list.push_back(item);
    }
    return {{"sets", list}};
}

json Workbench::AddPatterns(const json& request) {
    std::string name, text, error;
    if (!ReadText(request, "name", limits_.nameLength, name, error) ||
        !ReadText(request, "text", limits_.patternBytes, text, error)) {
        return Fail(error);
    }
    if (!AddPatternText(name, text, error)) return Fail(error);
    json out = Patterns(request);
    // Takes the last element as the new set, which relies on AddPatternText appending at the back.
    out["id"] = sets_.back().id;
    return out;
}

json Workbench::RemovePatterns(const json& request) {
    std::string error;
    UploadedPatterns* set = FindSet(request, "set", error);
    if (set == nullptr) return Fail(error);
    // A paused run still counts as using its sets. After a run has ended they may go, and
    // PictureOfCurve then falls back to a general name.
    if (run_.state == RunState::Running || run_.state == RunState::Paused) {
        if (set->id == run_.trainSet || set->id == run_.testSet) return Fail("the training run uses this set: stop it first");
    }
    // The id is copied first because set points at the element that remove_if destroys.
    const std::uint64_t id = set->id;
    sets_.remove_if([id](const UploadedPatterns& s) { return s.id == id; });
    return Patterns(request);
}

json Workbench::PatternRows(const json& request) {
    std::string error;
    UploadedPatterns* set = FindSet(request, "set", error);
    if (set == nullptr) return Fail(error);
    std::uint64_t offset = 0, limit = 0;
    if (!ReadCount(request, "offset", 0, std::numeric_limits<std::uint32_t>::max(), offset, error) ||
        !ReadCount(request, "limit", 100, limits_.pageSize, limit, error)) {
        return Fail(error);
    }
    if (!ParseSet(*set, error)) return Fail(error);
    const auto& patterns = set->file.Patterns();
    json rows = json::array();
    // With 250 patterns, offset 200 and limit 100 give the 50 rows from 200 to 249. An offset past
    // the end gives no rows and no error, and total still tells the full size.
    for (std::size_t i = offset; i < patterns.Size() && rows.size() < limit; ++i) {
        rows.push_back({{"line", patterns.Line(i)},
                        {"inputs", patterns.Inputs(i).ToVector()},
                        {"targets", patterns.Targets(i).ToVector()}});
    }
    return {{"set", set->id}, {"total", patterns.Size()}, {"offset", offset}, {"rows", rows}};
}

}  // namespace NorvelStudio
