#ifndef NORVEL_PICTURES_MAPPICTURE_H
#define NORVEL_PICTURES_MAPPICTURE_H

#include <cstddef>
#include <string>

#include "UnitMap.h"

namespace NorvelPictures {

// A map's U-matrix: a square or a hexagon per unit, on the map's own grid,
// darker the farther its weight vector lies from its neighbours' (clusters
// show as light regions parted by dark borders); on each unit the number of
// patterns it won, or the label most of them had.
class MapPicture {
public:
    struct Options {
        std::string title;  // empty: "U-matrix of" and the layer's name
    };

    // The most units drawn; a larger map is for another picture.
    static constexpr std::size_t kMaxUnits = 65536;

    static std::string Draw(const UnitMap& map, const Options& options);
};

}  // namespace NorvelPictures

#endif
