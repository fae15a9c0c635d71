#ifndef NORVEL_HOST_PICTURESOURCE_H
#define NORVEL_HOST_PICTURESOURCE_H

#include <cstddef>
#include <string>
#include <vector>

#include "NetworkDescription.h"
#include "RegionMap.h"
#include "UnitMap.h"
#include "WeightMatrix.h"
#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// Reads what the pictures show from a paradigm, through its object
// enumeration and its catalogue by name ("Width", "Height", "Act", "Bias",
// "Weight"), as plain data for the drawing. Every operation that can fail
// returns false and sets Error() to one line.
class PictureSource {
public:
    explicit PictureSource(Norvel::Paradigm& paradigm) : paradigm_(paradigm) {}

    // The layers by column (Columns: input side first) and slot, their shapes, activations
    // and biases; every tract with its size and weight range, and its weights
    // where both its layers have at most `connectionsUpTo` nodes.
    bool Describe(NorvelPictures::NetworkDescription& network, std::size_t connectionsUpTo);

    // The weights of the tract to layer slot `to` from slot `from`.
    bool Weights(Norvel::ULong to, Norvel::ULong from, NorvelPictures::WeightMatrix& matrix);

    // The most output values that Regions keeps (64 MB): resolution squared
    // times the outputs.
    static constexpr std::size_t kMaxRegionValues = std::size_t(1) << 23;

    // The outputs over the input plane of a network with one input layer of
    // two nodes: the range of `inputs` widened by a tenth on every side,
    // `resolution` samples along each axis. `inputs` and `targets` (one list
    // per pattern; targets may be empty) become the map's points. The
    // activations the passes change are put back at the end.
    bool Regions(const std::vector<std::vector<double>>& inputs, const std::vector<std::vector<double>>& targets,
                 std::size_t resolution, NorvelPictures::RegionMap& map);

    // The output layer's units on their grid (hexagonal where the General
    // "Topology" is 1) and the U-matrix of their weight vectors, the rows of
    // the one tract into the layer. No patterns yet (MapTally adds them).
    bool Map(NorvelPictures::UnitMap& map);
    // The units of a grid that stand next to unit `i` (within √2 on the
    // rectangular grid, its 8 neighbours; within 1 on the hexagonal, its 6).
    static std::vector<std::size_t> GridNeighbours(std::size_t width, std::size_t height, bool hexagonal,
                                                   std::size_t i);

    // A tract's name as the paradigm gives it, or "Tract(to,from)".
    std::string TractName(Norvel::ULong to, Norvel::ULong from);

    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& message);
    bool Find(Norvel::ULong type, const std::string& name, Norvel::ULong& number);
    bool Shape(const Norvel::IDX& layer, std::size_t& width, std::size_t& height);
    bool ReadMatrix(const Norvel::IDX& tract, std::size_t rows, std::size_t columns, std::vector<double>& values,
                    double& lowest, double& highest, bool& any, bool keep);
    // For each layer (in enumeration order) its column, input side first:
    // the module's order where the host knows it (RetrovaneRule), else the
    // longest path from a layer without tracts in.
    std::vector<std::size_t> Columns(const std::vector<Norvel::IDX>& layers);
    std::string Name(const Norvel::IDX& object);

    Norvel::Paradigm& paradigm_;
    std::string error_;
};

}  // namespace NorvelHost

#endif
