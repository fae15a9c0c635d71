#ifndef NORVEL_PICTURES_PALETTE_H
#define NORVEL_PICTURES_PALETTE_H

#include <cstddef>
#include <string>

namespace NorvelPictures {

// Colours that stay apart for readers with any common colour-vision
// deficiency: a blue-white-red diverging scale for signed values and the
// Okabe-Ito colours for categories.
class Palette {
public:
    // The colour of `value` on a scale whose blue end is `low`, white
    // `centre` and red end `high`; values beyond the ends take the end's
    // colour, a value that is not a number the neutral grey.
    static std::string Diverging(double value, double low, double centre, double high);
    // t from -1 (blue end) through 0 (white) to 1 (red end).
    static std::string DivergingAt(double t);
    // The anchors of the diverging scale, blue end first.
    static constexpr std::size_t kDivergingStops = 7;
    static const char* DivergingStop(std::size_t k);
    // The same, mixed with white: a plane under points of the full colours.
    static std::string DivergingLight(double value, double low, double centre, double high);
    static std::string DivergingStopLight(std::size_t k);
    // t from 0 (white) to 1 (dark blue): a scale of magnitudes, such as the
    // distances of a U-matrix, darkest where they are largest.
    static std::string Sequential(double t);
    static constexpr std::size_t kSequentialStops = 5;
    static const char* SequentialStop(std::size_t k);
    // Category k (cycling through eight colours), black and yellow last.
    static const char* Category(std::size_t k);
    // Category k mixed with white: a fill under points of the full colour.
    static std::string CategoryLight(std::size_t k);
    // For what is not there (the missing diagonal of a self tract).
    static const char* Missing() { return "#bdbdbd"; }
};

}  // namespace NorvelPictures

#endif
