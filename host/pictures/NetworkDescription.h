#ifndef NORVEL_PICTURES_NETWORKDESCRIPTION_H
#define NORVEL_PICTURES_NETWORKDESCRIPTION_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// What a picture of a network shows, as plain values: its layers in learning
// order with their shapes and node values, and its tracts.
struct NetworkDescription {
    struct Layer {
        std::string name;              // the paradigm's name, e.g. "Layer(1)"
        std::size_t column = 0;        // learning order: 0 for the input side, counting towards the output
        std::size_t width = 1;
        std::size_t height = 1;
        std::vector<double> activations;  // width x height, row by row
        std::vector<double> biases;
    };
    struct Tract {
        std::string name;              // e.g. "Tract(2,1)"
        std::size_t to = 0;            // positions in `layers`
        std::size_t from = 0;
        std::size_t rows = 0;          // nodes of the to-layer
        std::size_t columns = 0;       // nodes of the from-layer
        bool hasWeights = false;       // the weight range below is known
        double lowest = 0.0;
        double highest = 0.0;
        // rows x columns, row by row, when every connection is to be drawn;
        // a connection that does not exist is NaN.
        std::vector<double> weights;
    };
    std::vector<Layer> layers;
    std::vector<Tract> tracts;
    bool hasBiases = true;  // whether the nodes have biases (NaN otherwise)
};

}  // namespace NorvelPictures

#endif
