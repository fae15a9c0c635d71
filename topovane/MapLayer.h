#ifndef TOPOVANE_MAPLAYER_H
#define TOPOVANE_MAPLAYER_H

#include <vector>

#include "norvel/NorvelTypes.h"

namespace Norvel {

// One layer slot of a self-organising map: its nodes' values, and the tract
// into it, if any. A slot is in use while it has nodes.
struct MapLayer {
    static constexpr ULong kNoSource = 0xFFFFFFFFu;

    // "Act": the input values of an input layer; the neighbourhood values of
    // a map layer after an "Upsweep".
    std::vector<double> act;
    // "Distance": each node's squared distance to the input, last Upsweep.
    std::vector<double> distance;
    // The tract into this layer, from slot `source`: one row per node of
    // this layer, one column per node of the source, row-major, so that
    // node i's weight vector lies at codebook[i × cols, (i + 1) × cols).
    std::vector<double> codebook;
    ULong source = kNoSource;
    Long width = 0;
    Long height = 0;
    // The neighbourhood's factors along the grid, which the learning step
    // fills: 2 × width for the columns (rows of the winner's parity, then
    // of the other parity) and height for the rows. Sized with the layer, so
    // that no step allocates.
    std::vector<double> factors;
    // The unit of least "Distance", as the last Upsweep found it; any write
    // of a distance forgets it, and the next Downsweep looks again.
    bool winnerKnown = false;
    ULong winner = 0;
    // What the factors were computed for: a Sweep's Downsweep finds them
    // made by its Upsweep. A layer made or reshaped has none.
    bool factorsKnown = false;
    ULong factorsWinner = 0;
    double factorsSigma = 0.0;
    Long factorsTopology = 0;

    ULong Nodes() const noexcept { return static_cast<ULong>(act.size()); }
    bool InUse() const noexcept { return !act.empty(); }
    bool HasTract() const noexcept { return source != kNoSource; }
};

}  // namespace Norvel

#endif
