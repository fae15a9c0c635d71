#ifndef RETROVANE_NETLAYER_H
#define RETROVANE_NETLAYER_H

#include <vector>

#include "norvel/NorvelTypes.h"

namespace Norvel {

// The role of a layer in learning, computed from the tracts around it.
enum LayerRole : Long {
    Input = 0,
    Hidden = 1,
    Output = 2,
};

// One layer slot: its nodes' values, one array per value, and its fields.
// The tracts into it are held by the learning engine (Sweeps).
struct NetLayer {
    std::vector<double> activations;
    std::vector<double> targets;
    std::vector<double> biases;
    std::vector<double> biasChanges;
    // Error terms. An input layer has none: its array holds the copies of
    // its activations that the learning engine's deferred changes learn
    // from (the Downsweep's Stage step).
    std::vector<double> deltas;
    std::vector<bool> clamped;
    std::vector<bool> deactivated;
    Long width = 10;
    Long height = 1;
    Long nodeCount = 10;
    Long depth = -1;
    Long role = Output;
};

}  // namespace Norvel

#endif
