/*
 * Turns a map's neighbour distances into an SVG with one shaded square or hexagon per unit.
 * MapPicture::Draw works in units of one cell first: it measures the grid's extent, derives the
 * cell's size in pixels from that, and only then places the texts, the units and the colour bar.
 * The finite distances set the range for both the shades and the bar, so the two agree.
 */
#include "MapPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Palette.h"
#include "Svg.h"

namespace NorvelPictures {

namespace {

constexpr double kMargin = 40;
const char kTimes[] = "\xC3\x97";
// Hexagons with corners 1/√3 from the centre interlock when their rows lie 1.5 times that apart,
// which is √3/2, about 0.866.
const double kRowStep = std::sqrt(3.0) / 2;  // rows of the hexagonal grid, in units

std::string Plural(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// A hexagon with its points up and down, `r` from the centre to a corner.
std::string Hexagon(double x, double y, double r) {
    std::string d;
    for (int k = 0; k < 6; ++k) {
        // The first corner is at -90 degrees, which is straight up because SVG's y grows
        // downwards.
        const double angle = (60.0 * k - 90.0) * 3.14159265358979323846 / 180.0;
        d += (k == 0 ? "M" : "L") + Svg::Num(x + r * std::cos(angle)) + " " + Svg::Num(y + r * std::sin(angle));
    }
    return d + "Z";
}

}  // namespace

std::string MapPicture::Draw(const UnitMap& map, const Options& options) {
    const std::size_t units = map.width * map.height;
    const std::string title = options.title.empty() ? "U-matrix of " + map.name : options.title;
    const std::string grid = std::to_string(map.width) + kTimes + std::to_string(map.height) +
                             (map.hexagonal ? " hexagonal" : " rectangular") + " grid";
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double d : map.distances) {
        if (!std::isfinite(d)) continue;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    // With no finite distance the range is still infinite; 0 to 0 gives the colour bar finite
    // ends.
    if (!(low <= high)) low = high = 0.0;

    // Units of `cell` across; hexagonal rows are closer and shifted.
    const double across = static_cast<double>(map.width) + (map.hexagonal && map.height > 1 ? 0.5 : 0.0);
    // A hexagon reaches 1/√3 of a unit above and below its centre.
    const double reach = 1.0 / std::sqrt(3.0);
    // Three hexagonal rows need 2 * 0.577 + 2 * 0.866 = 2.89 units, where three square rows need
    // 3. Testing the height first keeps `map.height - 1` from wrapping round at 0.
    const double down = map.hexagonal ? 2 * reach + static_cast<double>(map.height > 0 ? map.height - 1 : 0) * kRowStep
                                      : static_cast<double>(map.height);
    // The longer side is held to 600 px and a cell to 48: 10 units across give cells of 48, 30
    // give 20. The 1.0 avoids dividing by zero for an empty map.
    const double cell = std::min(48.0, 600.0 / std::max({across, down, 1.0}));
    const double top = 110;
    const double mapW = across * cell;
    const double mapH = down * cell;
    // A small map still gets 600 px for the lines of text and is centred: 5 square units are 240
    // px wide and start at 180.
    const double width = std::max(kMargin + mapW + kMargin, 600.0);
    const double left = (width - mapW) / 2;
    const double height = top + mapH + 100;

    std::string marks;
    std::string accuracy;
    if (map.patternsName.empty()) {
        marks = "no patterns given";
    } else if (map.labelled) {
        const double percent = map.patterns > 0 ? 100.0 * static_cast<double>(map.correct) /
                                                      static_cast<double>(map.patterns)
                                                : 0.0;
        marks = "numbers: each unit's majority label in " + map.patternsName;
        accuracy = "by their winner's label, " + std::to_string(map.correct) + " of " +
                   Plural(map.patterns, "pattern") + " (" + Svg::Label(percent, 3) + "%) are right";
    } else {
        marks = "numbers: each unit's hits among the " + Plural(map.patterns, "pattern") + " of " + map.patternsName;
    }
    const std::string subtitle =
        map.name + ": " + Plural(units, "unit") + ", " + grid + ", weights of " + map.tractName;
    const std::string explained = "shade: mean distance to the grid neighbours' weights (dark: far)";
    Svg svg(width, height, title,
            "U-matrix. " + subtitle + ". " + explained + "; " + marks + (accuracy.empty() ? "" : "; " + accuracy) +
                ".");
    svg.Text(width / 2, 28, title, "middle", 17, "font-weight=\"bold\"");
    svg.Text(width / 2, 46, subtitle, "middle", 11, "fill=\"#444444\"");
    svg.Text(width / 2, 62, explained, "middle", 11, "fill=\"#444444\"");
    svg.Text(width / 2, 78, marks, "middle", 11, "fill=\"#444444\"");
    if (!accuracy.empty()) svg.Text(width / 2, 94, accuracy, "middle", 11, "fill=\"#444444\"");

    // Marks are left out when cells are too small to read them. A square grid of 40 by 40 has
    // cells of 15 px and shows them; one of 50 by 50 has 12 px and does not.
    const bool numbers = cell >= 14 && !map.patternsName.empty();
    const double fontSize = std::min(12.0, cell / 2.6);
    svg.Raw(std::string("<g class=\"units\"") + (map.hexagonal ? "" : " shape-rendering=\"crispEdges\"") + ">\n");
    for (std::size_t i = 0; i < units; ++i) {
        // Units are numbered row by row: at width 10, unit 23 is row 2, column 3. A width of 0
        // makes `units` 0, so the division is never reached.
        const std::size_t r = i / map.width;
        const std::size_t c = i % map.width;
        const double d = i < map.distances.size() ? map.distances[i] : std::numeric_limits<double>::quiet_NaN();
        // Equal distances would give 0 / 0, so they all take the shade for 0.
        const double t = high > low ? (d - low) / (high - low) : 0.0;
        const std::string fill = std::isfinite(d) ? Palette::Sequential(t) : Palette::Missing();
        double x = 0;
        double y = 0;
        if (map.hexagonal) {
            // Odd rows start half a cell further right, which is the extra 0.5 in `across`.
            x = left + (static_cast<double>(c) + (r % 2 == 1 ? 1.0 : 0.5)) * cell;
            y = top + (reach + static_cast<double>(r) * kRowStep) * cell;
            // The extra 0.01 makes neighbouring hexagons overlap slightly, so rounding opens no
            // gaps.
            svg.Path(Hexagon(x, y, cell / std::sqrt(3.0) + 0.01),
                     "fill=\"" + fill + "\" stroke=\"#ffffff\" stroke-width=\"0.5\" data-unit=\"" + std::to_string(i) +
                         "\"");
        } else {
            x = left + (static_cast<double>(c) + 0.5) * cell;
            y = top + (static_cast<double>(r) + 0.5) * cell;
            svg.Rect(x - cell / 2, y - cell / 2, cell, cell, fill, "data-unit=\"" + std::to_string(i) + "\"");
        }
        if (!numbers) continue;
        std::string mark;
        if (map.labelled) {
            mark = i < map.labels.size() ? map.labels[i] : "";
        } else if (i < map.hits.size() && map.hits[i] > 0) {
            mark = std::to_string(map.hits[i]);
        }
        if (mark.empty()) continue;
        // Darker shades take white text; a NaN distance compares false and keeps the default
        // colour.
        const bool dark = t > 0.55;
        // Text is placed by its baseline, so it is lowered by about a third of its size to look
        // centred.
        svg.Text(x, y + fontSize * 0.36, mark, "middle", fontSize,
                 std::string("class=\"mark\"") + (dark ? " fill=\"#ffffff\"" : ""));
    }
    svg.Raw("</g>\n");
    if (!map.hexagonal) svg.Rect(left, top, mapW, mapH, "none", "stroke=\"#555555\" stroke-width=\"0.5\"");
    const double barY = top + mapH + 36;
    svg.SequentialBar(left, barY, 220, 12, low, high, "mean distance to the neighbours' weight vectors");
    std::string legend = "unit 0 at the top left, row by row";
    if (!map.patternsName.empty()) legend += "; blank: a unit that won none";
    if (map.hexagonal) legend += "; odd rows shifted half a unit right";
    svg.Text(left, barY + 44, legend + ".", "start", 11, "class=\"note\"");
    return svg.Finish();
}

}  // namespace NorvelPictures
