#ifndef NORVEL_PICTURES_WEIGHTSPICTURE_H
#define NORVEL_PICTURES_WEIGHTSPICTURE_H

#include <cstddef>
#include <string>

#include "WeightMatrix.h"

namespace NorvelPictures {

// A tract's weights as a heat map (a row per to-node, a column per
// from-node, zero white), or as receptive fields: for each to-node its
// weights laid out on the from-layer's grid, the fields themselves on the
// to-layer's grid where it is one (a map's codebook: each unit's prototype
// where the unit stands).
class WeightsPicture {
public:
    struct Options {
        std::string title;   // empty: "Weights of" and the tract's name
        bool fields = false;
    };

    // Larger matrices are shown as averages of blocks, at most this many
    // cells along each side; the picture says so.
    static constexpr std::size_t kMaxCellsPerSide = 128;
    // Receptive fields: at most this many of them (the first to-nodes), and
    // at most kMaxFieldCells cells in all, fields reduced by blocks to fit.
    static constexpr std::size_t kMaxFields = 256;
    // Fields laid out on the to-layer's grid (both its sides above 1, as a
    // map's): all of them up to this many.
    static constexpr std::size_t kMaxGridFields = 1024;
    static constexpr std::size_t kMaxFieldCells = 65536;

    // Whether `matrix` can be shown as fields: its from-layer is a grid.
    static bool HasFields(const WeightMatrix& matrix);

    static std::string Draw(const WeightMatrix& matrix, const Options& options);
};

}  // namespace NorvelPictures

#endif
