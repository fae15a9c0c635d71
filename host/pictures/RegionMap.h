#ifndef NORVEL_PICTURES_REGIONMAP_H
#define NORVEL_PICTURES_REGIONMAP_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelPictures {

// A network's outputs over a part of its two-dimensional input plane, as
// plain values, with the patterns that lie in it.
struct RegionMap {
    std::string xName = "input 0";
    std::string yName = "input 1";
    double xLow = 0.0;
    double xHigh = 1.0;
    double yLow = 0.0;
    double yHigh = 1.0;
    std::size_t columns = 0;  // samples across, at the centres of equal cells
    std::size_t rows = 0;     // samples up, row 0 at yLow
    std::size_t outputs = 0;
    std::vector<double> values;  // rows x columns x outputs: (row r, column c, output k) at (r * columns + c) * outputs + k
    struct Point {
        double x = 0.0;
        double y = 0.0;
        std::vector<double> targets;
    };
    std::vector<Point> points;

    // The input of sample column c and row r.
    double SampleX(std::size_t c) const { return xLow + (static_cast<double>(c) + 0.5) * (xHigh - xLow) / static_cast<double>(columns); }
    double SampleY(std::size_t r) const { return yLow + (static_cast<double>(r) + 0.5) * (yHigh - yLow) / static_cast<double>(rows); }
};

}  // namespace NorvelPictures

#endif
