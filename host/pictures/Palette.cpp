/*
 * Turns numbers into "#rrggbb" colours by mixing neighbouring stops of fixed scales, channel by
 * channel. Diverging first maps a value to -1 to 1 around its centre and leaves the rest to
 * DivergingAt, while Sequential takes 0 to 1 directly. The light variants mix the result with
 * white. NaN gives the Missing colour, and values beyond a scale take its end.
 */
#include "Palette.h"

#include <cmath>

namespace NorvelPictures {

namespace {

// ColorBrewer's RdBu with seven classes, blue end first.
const char* const kDiverging[Palette::kDivergingStops] = {"#2166ac", "#67a9cf", "#d1e5f0", "#f7f7f7",
                                                          "#fddbc7", "#ef8a62", "#b2182b"};

// The blue half of ColorBrewer's RdBu, white first, ending in its darkest blue.
const char* const kSequential[Palette::kSequentialStops] = {"#f7f7f7", "#d1e5f0", "#67a9cf", "#2166ac", "#053061"};

// Okabe and Ito: blue, vermillion, bluish green, reddish purple, orange, sky
// blue, black, yellow (hard to see on white, so last).
const char* const kCategories[8] = {"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                    "#E69F00", "#56B4E9", "#000000", "#F0E442"};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// k is 0 to 2, after the leading '#': for "#2166ac", k = 1 reads "66", which is 102.
int Channel(const char* colour, int k) { return Hex(colour[1 + 2 * k]) * 16 + Hex(colour[2 + 2 * k]); }

// Channels must lie in 0 to 255, or the digit lookup leaves its table; Mix ensures this as long as
// f is in 0 to 1.
std::string Rgb(const int channels[3]) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (int k = 0; k < 3; ++k) {
        text += digits[channels[k] / 16];
        text += digits[channels[k] % 16];
    }
    return text;
}

std::string Mix(const char* a, const char* b, double f) {
    int channels[3];
    for (int k = 0; k < 3; ++k) {
        const double v = Channel(a, k) + (Channel(b, k) - Channel(a, k)) * f;
        channels[k] = static_cast<int>(std::lround(v));
    }
    return Rgb(channels);
}

}  // namespace

const char* Palette::DivergingStop(std::size_t k) { return kDiverging[k < kDivergingStops ? k : kDivergingStops - 1]; }

std::string Palette::DivergingAt(double t) {
    // NaN would pass both clamps, as its comparisons are false, and cannot be converted to an
    // index.
    if (std::isnan(t)) return Missing();
    if (t < -1.0) t = -1.0;
    if (t > 1.0) t = 1.0;
    const double position = (t + 1.0) / 2.0 * static_cast<double>(kDivergingStops - 1);
    std::size_t k = static_cast<std::size_t>(std::floor(position));
    // At t = 1 the position is 6, the last stop; stepping back to k = 5 with a fraction of 1 keeps
    // k + 1 inside the table.
    if (k >= kDivergingStops - 1) k = kDivergingStops - 2;
    return Mix(kDiverging[k], kDiverging[k + 1], position - static_cast<double>(k));
}

std::string Palette::Diverging(double value, double low, double centre, double high) {
    if (std::isnan(value)) return Missing();
    double t = 0.0;
    if (value > centre) {
        // Each side has its own scale: for -1, 0.5, 1 the value 0.75 gives 0.5 and 0 gives -1/3. A
        // side of no length gives the full colour instead of dividing by zero.
        t = high > centre ? (value - centre) / (high - centre) : 1.0;
    } else if (value < centre) {
        t = low < centre ? -(centre - value) / (centre - low) : -1.0;
    }
    return DivergingAt(t);
}

// As much white as CategoryLight mixes in, so that the light shades of both
// scales stand apart from their full colours alike.
constexpr double kLight = 0.6;

std::string Palette::DivergingLight(double value, double low, double centre, double high) {
    if (std::isnan(value)) return Missing();
    // The temporary string lives until Mix returns, so its pointer stays valid.
    return Mix(Diverging(value, low, centre, high).c_str(), "#ffffff", kLight);
}

std::string Palette::DivergingStopLight(std::size_t k) { return Mix(DivergingStop(k), "#ffffff", kLight); }

const char* Palette::SequentialStop(std::size_t k) {
    return kSequential[k < kSequentialStops ? k : kSequentialStops - 1];
}

std::string Palette::Sequential(double t) {
    if (std::isnan(t)) return Missing();
    if (t < 0.0) t = 0.0;
    if (t > 1.0) t = 1.0;
    // With t = 0.3 the position is 1.2: a fifth of the way from stop 1 to stop 2.
    const double position = t * static_cast<double>(kSequentialStops - 1);
    std::size_t k = static_cast<std::size_t>(std::floor(position));
    if (k >= kSequentialStops - 1) k = kSequentialStops - 2;
    return Mix(kSequential[k], kSequential[k + 1], position - static_cast<double>(k));
}

// Colours repeat from the ninth category on.
const char* Palette::Category(std::size_t k) { return kCategories[k % 8]; }

std::string Palette::CategoryLight(std::size_t k) { return Mix(kCategories[k % 8], "#ffffff", kLight); }

}  // namespace NorvelPictures
