#ifndef NORVEL_PICTURES_UNITMAP_H
#define NORVEL_PICTURES_UNITMAP_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NorvelPictures {

// A layer of units on a grid, each with a weight vector, as plain values for
// a U-matrix: unit i stands in row i / width, column i % width; on the
// hexagonal grid odd rows stand half a unit to the right, so that a unit's
// six neighbours stand at distance 1.
struct UnitMap {
    std::string name;      // the layer, e.g. "Layer(1)"
    std::string tractName;  // the tract whose rows are the weight vectors
    std::size_t width = 0;
    std::size_t height = 0;
    bool hexagonal = false;
    // Per unit: its mean Euclidean distance to the weight vectors of its grid
    // neighbours (NaN for a unit without one).
    std::vector<double> distances;
    std::size_t neighbours = 0;  // the most a unit has: 8 on the rectangular grid, 6 on the hexagonal

    // With patterns: how many of them each unit won, and with labels the
    // label most of them had ("" for a unit that won none).
    std::string patternsName;  // empty: no patterns
    std::size_t patterns = 0;
    std::vector<std::uint64_t> hits;
    bool labelled = false;
    std::vector<std::string> labels;
    std::size_t correct = 0;  // patterns whose label is their winner's
};

}  // namespace NorvelPictures

#endif
