/*
 * Counts patterns per winning unit and, for labelled ones, how often each label fell on each unit.
 * Callers pick a unit with Winner, read a label with Label and pass both to Add; Majority, Correct
 * and Fill derive their results from the counts at each call.
 */
#include "MapTally.h"

#include <cmath>

#include "Evaluation.h"
#include "NumberText.h"

namespace NorvelHost {

// The strict comparison keeps the first of equals: 0.2, 0.9, 0.9 gives 1.
std::size_t MapTally::Winner(const double* values, std::size_t n) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (values[k] > values[best]) best = k;
    }
    return best;
}

bool MapTally::Label(const double* columns, std::size_t n, double& label) {
    if (n == 0) return false;
    if (n == 1) {
        label = columns[0];
        return std::isfinite(label);
    }
    bool found = false;
    for (std::size_t k = 0; k < n; ++k) {
        // Columns 0, 1, 0 give label 1; a second column near 1 makes the class ambiguous.
        if (std::fabs(columns[k] - 1.0) <= Evaluation::kClassTolerance) {
            if (found) return false;
            found = true;
            label = static_cast<double>(k);
        } else if (!(std::fabs(columns[k]) <= Evaluation::kClassTolerance)) {
            // The negated comparison above sends NaN here too.
            return false;
        }
    }
    return found;
}

void MapTally::Add(std::size_t unit) {
    // Counted even when the unit lies beyond the map and no hit is recorded.
    ++patterns_;
    if (unit < hits_.size()) ++hits_[unit];
}

void MapTally::Add(std::size_t unit, double label) {
    Add(unit);
    labelled_ = true;
    if (unit < labels_.size()) ++labels_[unit][label];
}

bool MapTally::Majority(std::size_t unit, double& label) const {
    if (unit >= labels_.size() || labels_[unit].empty()) return false;
    std::uint64_t most = 0;
    // Ascending labels: the first of the largest counts is the lowest label.
    for (const auto& entry : labels_[unit]) {
        if (entry.second > most) {
            most = entry.second;
            label = entry.first;
        }
    }
    return true;
}

std::size_t MapTally::Correct() const {
    std::size_t correct = 0;
    for (std::size_t u = 0; u < labels_.size(); ++u) {
        double label = 0.0;
        // Majority took the label from this same map, so the lookup finds it.
        if (Majority(u, label)) correct += static_cast<std::size_t>(labels_[u].at(label));
    }
    return correct;
}

void MapTally::Fill(NorvelPictures::UnitMap& map, const std::string& name) const {
    map.patternsName = name;
    map.patterns = patterns_;
    map.hits = hits_;
    map.labelled = labelled_;
    // Units that won no labelled pattern keep the empty text.
    map.labels.assign(labelled_ ? hits_.size() : 0, "");
    for (std::size_t u = 0; u < map.labels.size(); ++u) {
        double label = 0.0;
        if (Majority(u, label)) map.labels[u] = NumberText::FormatReal(label, 6);
    }
    map.correct = labelled_ ? Correct() : 0;
}

}  // namespace NorvelHost
