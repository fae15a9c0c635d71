#ifndef NORVEL_PICTURES_WEIGHTMATRIX_H
#define NORVEL_PICTURES_WEIGHTMATRIX_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// The weights of one tract as plain values: a row per node of the to-layer,
// a column per node of the from-layer.
struct WeightMatrix {
    std::string name;        // e.g. "Tract(2,1)"
    std::string toName;      // e.g. "Layer(2)"
    std::string fromName;
    std::size_t rows = 0;
    std::size_t columns = 0;
    std::size_t fromWidth = 0;   // the from-layer's grid: fromWidth x fromHeight = columns
    std::size_t fromHeight = 0;
    std::size_t toWidth = 0;     // the to-layer's grid: toWidth x toHeight = rows
    std::size_t toHeight = 0;
    std::vector<double> values;  // rows x columns, row by row; NaN where no connection exists
};

}  // namespace NorvelPictures

#endif
