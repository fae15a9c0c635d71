#ifndef NORVEL_HOST_RETROVANERULE_H
#define NORVEL_HOST_RETROVANERULE_H

#include <string>
#include <vector>

#include "norvel/IDX.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// What the host knows of the back-propagation module (Retrovane.np) beyond
// its catalogue, enumeration and methods, in this one place, applied only to
// a paradigm that names itself that module's paradigm: the order in which its
// sweeps visit the layers, and why it refuses to sweep a network whose
// order leaves a computing layer out. The pictures lay its networks out in
// that order; the sweep rule explains its refusals with it. Another module's
// networks get neither.
class RetrovaneRule {
public:
    // Whether `paradigm` is the back-propagation module's, by its name.
    static bool AppliesTo(Norvel::Paradigm& paradigm);

    // For each of `layers` (the General object's layers in enumeration
    // order) its position in the sweeps, counted from the output layer (0)
    // towards the inputs; -1 where it has none. The module's own order: a
    // layer without tracts in is an input, one with tracts in and out is
    // hidden, one with tracts in only an output; depths are assigned depth
    // first from the last output layer along the tracts into each layer,
    // from-slots ascending, the first path that reaches a hidden layer
    // deciding its depth and the longest path an input layer's.
    static std::vector<long long> Positions(Norvel::Paradigm& paradigm, const std::vector<Norvel::IDX>& layers);

    // Why the module refuses to sweep the network, read from that order: a
    // computing layer that no path leads from to the output, or one that
    // shares its position with another (the sweeps visit one layer per
    // position, so it would not learn). Empty when the order gives no
    // reason.
    static std::string Refusal(Norvel::Paradigm& paradigm);
};

}  // namespace NorvelHost

#endif
