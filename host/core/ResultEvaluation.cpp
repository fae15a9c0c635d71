/*
 * Runs patterns forward through a network without giving targets, and averages the results the
 * paradigm reports for each. Prepare must come first: it picks the parameters to sum and finds the
 * output grid. Add then takes one pattern, or Measure a whole file through Add, and Result turns
 * the totals into means and label figures. `numbers_`, `results_` and `sums_` run in parallel, one
 * index standing for the same parameter in all three.
 */
#include "ResultEvaluation.h"

#include "NumberText.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::ParInfo;
using Norvel::ULong;

ResultEvaluation::ResultEvaluation(Norvel::Paradigm& paradigm, const NetworkDriver::Ends& ends)
    : paradigm_(paradigm), driver_(paradigm), ends_(ends), tally_(ends.outputNodes.size()) {}

bool ResultEvaluation::Prepare(std::string& error) {
    numbers_.clear();
    results_.clear();
    const auto* list = paradigm_.GetParameterInfo(Norvel::kTypeGeneral, 0);
    ULong tse = 0;
    if (!driver_.PrepareSweeps() || !driver_.FindParameter(Norvel::kTypeGeneral, "TSE", tse)) {
        error = driver_.Error();
        return false;
    }
    auto add = [this, list](ULong number) {
        const ParInfo* p = (*list)[number];
        numbers_.push_back(number);
        results_.push_back({p->GetName(), p->GetDescription(), 0.0});
    };
    // "TSE" goes in ahead of the scan, which then skips its number so that it is not summed twice.
    // The scan also passes over empty places in the catalogue.
    add(tse);
    for (std::size_t i = 0; i < list->size(); ++i) {
        const ParInfo* p = (*list)[i];
        if (p != nullptr && p->IsParameter() && i != tse && p->GetAspect(ParInfo::kAspectResult)) {
            add(static_cast<ULong>(i));
        }
    }
    sums_.assign(numbers_.size(), 0.0);
    // The grid the units stand on, for the labels' table.
    ULong w = 0, h = 0;
    const std::size_t units = ends_.outputNodes.size();
    // One row of all units is the fallback. The layer's own grid replaces it only if it accounts
    // for each unit: 12 units with 4 by 3 are shown so, but with 4 by 4 they stay 12 by 1.
    width_ = units;
    height_ = 1;
    if (driver_.FindParameter(Norvel::kTypeLayer, "Width", w) && driver_.FindParameter(Norvel::kTypeLayer, "Height", h)) {
        const ParInfo* pw = paradigm_.GetParameter(w, ends_.output);
        const ParInfo* ph = paradigm_.GetParameter(h, ends_.output);
        const Norvel::Long wv = pw != nullptr ? pw->GetLong() : 0;
        const Norvel::Long hv = ph != nullptr ? ph->GetLong() : 0;
        // The signs are tested before the casts, since a negative value would turn into a huge
        // unsigned one.
        if (wv > 0 && hv > 0 && static_cast<std::size_t>(wv) * static_cast<std::size_t>(hv) == units) {
            width_ = static_cast<std::size_t>(wv);
            height_ = static_cast<std::size_t>(hv);
        }
    }
    return true;
}

bool ResultEvaluation::Add(Values inputs, Values labels, std::string& error) {
    // The order matters: the inputs must be in place before the sweep, and the outputs are read
    // after it. The first step that fails skips the others.
    if (!driver_.PresentPattern(ends_, inputs, nullptr) || !driver_.Upsweep() || !driver_.ReadOutputs(ends_, outputs_)) {
        error = driver_.Error();
        return false;
    }
    // The results belong to the pattern just swept, so they are added up before another one is
    // presented.
    for (std::size_t k = 0; k < numbers_.size(); ++k) {
        const ParInfo* p = paradigm_.GetParameter(numbers_[k], NetworkDriver::General());
        if (p == nullptr) {
            error = "the paradigm gives no value for \"" + results_[k].name + "\"";
            return false;
        }
        sums_[k] += p->GetContinuous();
    }
    ++patterns_;
    const std::size_t winner = MapTally::Winner(outputs_.data(), outputs_.size());
    // Without labels only the winning unit is counted.
    if (labels.empty()) {
        tally_.Add(winner);
        return true;
    }
    double label = 0.0;
    if (!MapTally::Label(labels.data, labels.size, label)) {
        error = "the " + std::to_string(labels.size) +
                " values after the inputs name no label (a label is one value, or several one-hot)";
        return false;
    }
    tally_.Add(winner, label);
    return true;
}

bool ResultEvaluation::Measure(PatternFile& patterns, const std::string& name, std::string& error) {
    PatternFile::Pattern p;
    while (patterns.Next(p, error)) {
        if (!Add(p.inputs, p.targets, error)) {
            error = name + ":" + std::to_string(p.line) + ": " + error;
            return false;
        }
    }
    // Next returns false at the end of the file and on a failure alike; the error text tells which
    // it was.
    return error.empty();
}

// Works on copies and changes no totals, so it can be called between patterns for figures so far.
// A sum of 6 over 4 patterns gives a mean of 1.5; with no patterns the means are 0.
ResultEvaluation::Summary ResultEvaluation::Result() const {
    Summary s;
    s.patterns = patterns_;
    s.results = results_;
    for (std::size_t k = 0; k < s.results.size(); ++k) {
        s.results[k].mean = patterns_ > 0 ? sums_[k] / static_cast<double>(patterns_) : 0.0;
    }
    s.layerName = paradigm_.GetObjectName(ends_.output);
    s.width = width_;
    s.height = height_;
    s.labelled = tally_.Labelled();
    // Without labels the accuracy stays 0 and `unitLabels` empty, so a reader must look at
    // `labelled` first.
    if (!s.labelled) return s;
    s.correct = tally_.Correct();
    s.accuracy = patterns_ > 0 ? static_cast<double>(s.correct) / static_cast<double>(patterns_) : 0.0;
    s.unitLabels.assign(tally_.Hits().size(), "");
    for (std::size_t u = 0; u < s.unitLabels.size(); ++u) {
        double label = 0.0;
        if (tally_.Majority(u, label)) s.unitLabels[u] = NumberText::FormatReal(label, 6);
    }
    return s;
}

}  // namespace NorvelHost
