#ifndef RETROVANE_NETLAYER_H
#define RETROVANE_NETLAYER_H

#include <vector>

#include "Matrix.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// The role of a layer in learning, computed from the tracts around it.
enum LayerRole : Long {
    Input = 0,
    Hidden = 1,
    Output = 2,
};

// One layer slot. weights[f] is the tract from slot f into this layer: row t,
// column s holds the weight from node s of layer f to node t of this layer.
struct NetLayer {
    std::vector<Matrix> weights;
    std::vector<Matrix> weightChanges;
    std::vector<double> activations;
    std::vector<double> targets;
    std::vector<double> biases;
    std::vector<double> biasChanges;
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
