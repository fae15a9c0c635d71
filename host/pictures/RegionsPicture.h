#ifndef NORVEL_PICTURES_REGIONSPICTURE_H
#define NORVEL_PICTURES_REGIONSPICTURE_H

#include <string>

#include "RegionMap.h"

namespace NorvelPictures {

// What a network with two inputs does over its input plane: for one output
// the output as colour with its 0.5 contour, for several the output that is
// largest at each point; the patterns as points coloured by their targets.
class RegionsPicture {
public:
    struct Options {
        std::string title = "Decision regions";
    };

    static std::string Draw(const RegionMap& map, const Options& options);
};

}  // namespace NorvelPictures

#endif
