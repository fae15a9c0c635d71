/*
 * Turns a RegionMap into the text of one SVG document. Draw checks that the sample array has its
 * stated size, then paints from back to front: plane, 0.5 contour for a single output, axes,
 * pattern points, key. The order matters because later SVG elements cover earlier ones. All steps
 * append to one Svg, and a Frame converts input coordinates to picture units for everything that
 * must line up with the plane.
 */
#include "RegionsPicture.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "Svg.h"
#include "Ticks.h"

namespace NorvelPictures {

namespace {

constexpr double kLeft = 80;
constexpr double kTop = 70;
constexpr double kSide = 440;

// Index of the largest of n values. The comparison is strict, so the first of equals wins: 0.2,
// 0.7, 0.7 gives 1. With n of 0 nothing is read and the result is 0.
std::size_t Largest(const double* values, std::size_t n) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (values[k] > values[best]) best = k;
    }
    return best;
}

// Where a point of the input plane lies in the picture.
struct Frame {
    // An empty or reversed range gets a span of 1, so that X and Y do not divide by zero. The
    // frame keeps a reference, so the map must outlive it.
    explicit Frame(const RegionMap& m)
        : map(m), xSpan(m.xHigh > m.xLow ? m.xHigh - m.xLow : 1.0), ySpan(m.yHigh > m.yLow ? m.yHigh - m.yLow : 1.0) {}
    double X(double x) const { return kLeft + (x - map.xLow) / xSpan * kSide; }
    // SVG's y grows downwards, so the offset is taken from the bottom edge: with yLow 0 and yHigh
    // 1, y = 0.25 lands at 70 + 440 - 110 = 400.
    double Y(double y) const { return kTop + kSide - (y - map.yLow) / ySpan * kSide; }

    const RegionMap& map;
    const double xSpan;
    const double ySpan;
};

// The image, rows of cells with runs of one colour merged.
void DrawPlane(Svg& svg, const RegionMap& map, bool one) {
    const double cw = kSide / static_cast<double>(map.columns);
    const double ch = kSide / static_cast<double>(map.rows);
    svg.Raw("<g class=\"plane\" shape-rendering=\"crispEdges\">\n");
    for (std::size_t r = 0; r < map.rows; ++r) {
        std::size_t c = 0;
        while (c < map.columns) {
            auto colour = [&](std::size_t column) {
                const double* v = &map.values[(r * map.columns + column) * map.outputs];
                // Outputs to the nearest hundredth: a difference no eye sees, and
                // runs of one colour where the output is nearly flat.
                // One output: light shades, so that the points' full colours
                // stand out on them.
                return one ? Palette::DivergingLight(std::round(v[0] * 100.0) / 100.0, 0.0, 0.5, 1.0)
                           : Palette::CategoryLight(Largest(v, map.outputs));
            };
            const std::string fill = colour(c);
            // The run grows while the fill text stays equal. With 10 columns a cell is 44 wide, so
            // a run over columns 2 to 4 becomes one rectangle 132.3 wide.
            std::size_t end = c + 1;
            while (end < map.columns && colour(end) == fill) ++end;
            // Each run reaches a little into the next, so that no seam shows.
            svg.Rect(kLeft + static_cast<double>(c) * cw, kTop + kSide - static_cast<double>(r + 1) * ch,
                     static_cast<double>(end - c) * cw + 0.3, ch + 0.3, fill);
            c = end;
        }
    }
    svg.Raw("</g>\n");

}

// The line where the one output is 0.5: marching squares between the sample
// centres.
void DrawContour(Svg& svg, const RegionMap& map, const Frame& frame) {
    std::string d;
    auto at = [&](std::size_t c, std::size_t r) { return map.values[(r * map.columns + c) * map.outputs]; };
    // A square has four neighbouring sample centres as corners, so the line ends half a cell short
    // of the frame, and a map of one row or column has no squares.
    for (std::size_t r = 0; r + 1 < map.rows; ++r) {
        for (std::size_t c = 0; c + 1 < map.columns; ++c) {
            // The corners go round the square, so that corner e and corner (e + 1) % 4 share an
            // edge; the three arrays must keep the same order.
            const double v[4] = {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
            const double xs[4] = {map.SampleX(c), map.SampleX(c + 1), map.SampleX(c + 1), map.SampleX(c)};
            const double ys[4] = {map.SampleY(r), map.SampleY(r), map.SampleY(r + 1), map.SampleY(r + 1)};
            std::vector<std::pair<double, double>> cuts;
            for (int e = 0; e < 4; ++e) {
                const int f = (e + 1) % 4;
                // An edge is cut when just one of its ends reaches 0.5, which also keeps the
                // divisor of t from being zero. A NaN compares as below 0.5, so non-finite ends
                // are excluded separately.
                const bool a = v[e] >= 0.5;
                const bool b = v[f] >= 0.5;
                if (a == b || !std::isfinite(v[e]) || !std::isfinite(v[f])) continue;
                // Linear interpolation along the edge: 0.3 at e and 0.8 at f give t = 0.2 / 0.5 =
                // 0.4.
                const double t = (0.5 - v[e]) / (v[f] - v[e]);
                cuts.emplace_back(xs[e] + t * (xs[f] - xs[e]), ys[e] + t * (ys[f] - ys[e]));
            }
            // Two cuts give one segment; four, where opposite corners agree, give two, paired in
            // edge order. A lone cut, possible beside a non-finite corner, draws nothing.
            for (std::size_t k = 0; k + 1 < cuts.size(); k += 2) {
                d += "M" + Svg::Num(frame.X(cuts[k].first)) + "," + Svg::Num(frame.Y(cuts[k].second)) + "L" +
                     Svg::Num(frame.X(cuts[k + 1].first)) + "," + Svg::Num(frame.Y(cuts[k + 1].second));
            }
        }
    }
    if (!d.empty()) {
        svg.Path(d, "class=\"contour\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\" "
                    "stroke-linecap=\"round\"");
    }
}

void DrawAxes(Svg& svg, const RegionMap& map, const Frame& frame) {
    svg.Rect(kLeft, kTop, kSide, kSide, "none", "stroke=\"#333333\" stroke-width=\"1\"");
    // Ticks::Linear widens the limits it is given, so it gets copies, and ticks outside the map's
    // own range are skipped: for 0.1 to 0.9 it returns 0 to 1 in steps of 0.2, and 0 and 1 are
    // dropped. The tolerance keeps an end tick that rounding has moved just past the limit.
    double low = map.xLow, high = map.xHigh;
    for (double t : Ticks::Linear(low, high, 6)) {
        if (t < map.xLow - 1e-9 * frame.xSpan || t > map.xHigh + 1e-9 * frame.xSpan) continue;
        svg.Line(frame.X(t), kTop + kSide, frame.X(t), kTop + kSide + 5, "#333333", 1);
        svg.Text(frame.X(t), kTop + kSide + 18, Svg::Label(t), "middle", 11);
    }
    low = map.yLow;
    high = map.yHigh;
    for (double t : Ticks::Linear(low, high, 6)) {
        if (t < map.yLow - 1e-9 * frame.ySpan || t > map.yHigh + 1e-9 * frame.ySpan) continue;
        svg.Line(kLeft - 5, frame.Y(t), kLeft, frame.Y(t), "#333333", 1);
        svg.Text(kLeft - 8, frame.Y(t) + 4, Svg::Label(t), "end", 11);
    }
    svg.Text(kLeft + kSide / 2, kTop + kSide + 42, map.xName, "middle", 13, "class=\"axis-label\"");
    const double yLabel = kTop + kSide / 2;
    svg.Text(30, yLabel, map.yName, "middle", 13,
             "class=\"axis-label\" transform=\"rotate(-90 30 " + Svg::Num(yLabel) + ")\"");
}

// The patterns as points coloured by their targets.
void DrawPatterns(Svg& svg, const RegionMap& map, const Frame& frame, bool one) {
    // Points shrink as they grow many, so that a cluster stays a cluster.
    const double radius = std::min(
        7.5, std::max(3.0, 34.0 / std::sqrt(static_cast<double>(std::max<std::size_t>(map.points.size(), 1)))));
    // With 25 patterns the radius is 34 / 5 = 6.8; up to 20 patterns it stays at 7.5, and from 129
    // on at 3.
    svg.Raw("<g class=\"patterns\">\n");
    for (const RegionMap::Point& p : map.points) {
        std::string fill = "#ffffff";
        std::string tip;
        if (!p.targets.empty()) {
            fill = one ? Palette::Diverging(p.targets[0], 0.0, 0.5, 1.0)
                       : Palette::Category(Largest(p.targets.data(), p.targets.size()));
            for (std::size_t k = 0; k < p.targets.size(); ++k) {
                tip += (k == 0 ? " target " : " ") + Svg::Label(p.targets[k]);
            }
        }
        // A black ring around a white one: visible on every colour of the plane.
        svg.Circle(frame.X(p.x), frame.Y(p.y), radius + 2.5, "#000000");
        // Written through Raw because the circle needs a title child, which browsers show as a
        // tooltip. Half of the white stroke lies outside the radius, so at width 2 a black ring of
        // 1.5 remains visible.
        svg.Raw("<circle class=\"pattern\" cx=\"" + Svg::Num(frame.X(p.x)) + "\" cy=\"" + Svg::Num(frame.Y(p.y)) +
                "\" r=\"" + Svg::Num(radius) + "\" fill=\"" + fill + "\" stroke=\"#ffffff\" stroke-width=\"" +
                Svg::Num(radius > 5 ? 2 : 1.5) + "\"><title>(" +
                Svg::Label(p.x) + ", " + Svg::Label(p.y) + ")" + Svg::Escape(tip) + "</title></circle>\n");
    }
    svg.Raw("</g>\n");
}

void DrawKey(Svg& svg, const RegionMap& map, bool one) {
    const double keyX = kLeft + kSide + 30;
    if (one) {
        svg.ColourBar(keyX, kTop + 20, 180, 12, 0.0, 0.5, 1.0, "output (the plane)", true);
        svg.ColourBar(keyX, kTop + 70, 180, 12, 0.0, 0.5, 1.0, "target (the points)");
        svg.Line(keyX, kTop + 126, keyX + 30, kTop + 126, "#000000", 2);
        svg.Text(keyX + 38, kTop + 130, "output 0.5", "start", 11);
    } else {
        svg.Text(keyX, kTop + 12, "largest output", "start", 12);
        // Each entry pairs the light shade used in the plane with the full colour used for the
        // points; the list stops after 24 outputs.
        for (std::size_t k = 0; k < map.outputs && k < 24; ++k) {
            const double y = kTop + 24 + static_cast<double>(k) * 20;
            svg.Rect(keyX, y, 22, 14, Palette::CategoryLight(k), "stroke=\"#888888\" stroke-width=\"0.5\"");
            svg.Circle(keyX + 11, y + 7, 4, Palette::Category(k), "stroke=\"#000000\" stroke-width=\"1\"");
            svg.Text(keyX + 30, y + 11, "output " + std::to_string(k), "start", 11);
        }
        if (map.outputs > 8) svg.Text(keyX, kTop + 24 + 24 * 20 + 10, "colours repeat after eight", "start", 10);
    }
}

}  // namespace

std::string RegionsPicture::Draw(const RegionMap& map, const Options& options) {
    const bool one = map.outputs == 1;
    // DrawPlane and DrawContour index the values without checks and rely on this test. When it
    // fails, axes, points and key are still drawn, around a message in place of the plane.
    const bool complete = map.columns > 0 && map.rows > 0 && map.outputs > 0 &&
                          map.values.size() == map.columns * map.rows * map.outputs;
    const double width = kLeft + kSide + 250;
    const double height = kTop + kSide + 70;
    const Frame frame(map);
    Svg svg(width, height, options.title,
            std::string(one ? "The network's output" : "The largest of the network's " + std::to_string(map.outputs) +
                                                           " outputs") +
                " over the input plane (" + map.xName + " across, " + map.yName + " up), with " +
                std::to_string(map.points.size()) + " patterns as points coloured by their targets" +
                (one ? "; the line is where the output is 0.5." : "."));
    svg.Text(width / 2, 28, options.title, "middle", 17, "font-weight=\"bold\"");
    svg.Text(width / 2, 46,
             one ? "output over the input plane, the line where it is 0.5; points: patterns by target"
                 : "which output is largest over the input plane; points: patterns by their largest target",
             "middle", 11, "fill=\"#444444\"");

    if (complete) {
        DrawPlane(svg, map, one);
        if (one) DrawContour(svg, map, frame);
    } else {
        svg.Text(kLeft + kSide / 2, kTop + kSide / 2, "no outputs", "middle", 14);
    }

    DrawAxes(svg, map, frame);
    DrawPatterns(svg, map, frame, one);
    DrawKey(svg, map, one);
    return svg.Finish();
}

}  // namespace NorvelPictures
