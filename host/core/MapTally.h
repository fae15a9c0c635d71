#ifndef NORVEL_HOST_MAPTALLY_H
#define NORVEL_HOST_MAPTALLY_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "UnitMap.h"

namespace NorvelHost {

// How patterns fall on the units of a map: each pattern's winner (the
// output node with the largest "Act" after a pass forward, the first of
// equal ones), how many patterns each unit won and, where the patterns carry
// labels, the label most of a unit's patterns carry (the lowest of equally
// many). Classifying a pattern by its winner's label is right for as many
// patterns as the units' majorities hold together.
class MapTally {
public:
    explicit MapTally(std::size_t units) : hits_(units, 0), labels_(units) {}

    // The index of the largest of `n` values, the first of equal ones; 0 for none.
    static std::size_t Winner(const double* values, std::size_t n);
    // A pattern's label from its label columns: one column is the label
    // itself; several name a class one-hot (one near 1, the others near 0).
    // False when they name none.
    static bool Label(const double* columns, std::size_t n, double& label);

    void Add(std::size_t unit);
    void Add(std::size_t unit, double label);

    std::size_t Patterns() const { return patterns_; }
    bool Labelled() const { return labelled_; }
    const std::vector<std::uint64_t>& Hits() const { return hits_; }
    // The majority label of `unit`; false for a unit that won no labelled pattern.
    bool Majority(std::size_t unit, double& label) const;
    // Patterns whose label is their winner's majority label.
    std::size_t Correct() const;

    // The hits, labels (as text) and correct count into `map`, whose
    // patterns are named `name`.
    void Fill(NorvelPictures::UnitMap& map, const std::string& name) const;

private:
    std::size_t patterns_ = 0;
    bool labelled_ = false;
    std::vector<std::uint64_t> hits_;
    std::vector<std::map<double, std::uint64_t>> labels_;
};

}  // namespace NorvelHost

#endif
