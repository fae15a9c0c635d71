#ifndef NORVEL_HOST_NETWORKBUILDER_H
#define NORVEL_HOST_NETWORKBUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "norvel/Paradigm.h"

namespace NorvelHost {

// Builds a network in an empty paradigm as `norvel new` does: the seed and
// the initial weights' range set before anything is drawn, the layers in
// order, then the tracts (a chain when none are given).
class NetworkBuilder {
public:
    struct Layer {
        std::uint32_t width = 1;
        std::uint32_t height = 1;
    };
    // Numbers of the tract's two layers in the order they were given.
    struct Tract {
        std::uint32_t from = 0;
        std::uint32_t to = 0;
    };
    struct Plan {
        std::vector<Layer> layers;
        std::vector<Tract> tracts;  // empty: a chain
        bool hasSeed = false;
        std::uint32_t seed = 0;
        bool hasInitWts = false;
        double initWts = 0.0;
    };

    // False, with `error`, when the paradigm refuses a step or the network
    // is one that training would refuse.
    static bool Build(Norvel::Paradigm& paradigm, const Plan& plan, std::string& error);

    // The plan of a network as it is: its layers in enumeration order and its
    // tracts, the seed and range left unset.
    static bool Describe(Norvel::Paradigm& paradigm, Plan& plan, std::string& error);
};

}  // namespace NorvelHost

#endif
