/*
 * Draws error curves as one SVG text. CurvePicture::Draw first settles whether values are sums or
 * means, since that choice scales the lines, the goal and the axis ranges alike. Axes then scans
 * all series for the ranges and ticks, and its two Axis members turn values into pixels for the
 * grid, the lines and the goal. DrawLines thins long series through Points, draws them, and
 * collects the legend as text, which Draw adds after the goal. What is drawn later lies on top, so
 * the order of the calls in Draw is also the order of the layers.
 */
#include "CurvePicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Palette.h"
#include "Svg.h"
#include "Ticks.h"

namespace NorvelPictures {

namespace {

// The plot area is 480 px wide and 350 px high, from kLeft to kRight and kTop to kBottom; the
// space right of kRight belongs to the legend.
constexpr double kWidth = 760;
constexpr double kHeight = 460;
constexpr double kLeft = 80;
constexpr double kRight = 560;
constexpr double kTop = 50;
constexpr double kBottom = 400;
constexpr double kNoteRoom = 14;  // below the axis label, for the note on long runs

// One axis as a value range, mapped linearly or by logarithm onto pixels. `a` is the pixel of
// `low` and `b` that of `high`; the error axis passes kBottom before kTop, because SVG's y grows
// downwards. With a range of 0 to 10, the value 5 gives t = 0.5 and so y = 400 - 350 * 0.5 = 225.
struct Axis {
    double low = 0;
    double high = 1;
    bool log = false;
    double From(double v, double a, double b) const {
        double t;
        if (log) {
            // Zero, negative and NaN values have no usable logarithm, so they sit at the low end.
            // The test is written as a negation because NaN fails every comparison.
            if (!(v > low)) v = low;
            t = (std::log10(v) - std::log10(low)) / (std::log10(high) - std::log10(low));
        } else {
            t = (v - low) / (high - low);
        }
        // A range of no width divides by zero; its values land on `a` instead of putting "nan" or
        // "inf" into the SVG.
        if (!std::isfinite(t)) t = 0;
        // Values out of range may pass the plot's edge by 5% at most. That keeps coordinates small
        // while a line still visibly leaves the area, where the clip path cuts it.
        t = std::min(1.05, std::max(-0.05, t));
        return a + (b - a) * t;
    }
};

// The points to draw of one line: all of them, or for long runs the least and
// the greatest value of each span of epochs, and the first and the last
// epoch, in epoch order; each value times `scale` (1, or 1 / patterns).
std::vector<std::pair<double, double>> Points(const std::vector<double>& xs, const std::vector<double>& ys,
                                              double scale) {
    const std::size_t n = std::min(xs.size(), ys.size());
    std::vector<std::pair<double, double>> points;
    if (n <= CurvePicture::kMaxPoints) {
        for (std::size_t i = 0; i < n; ++i) points.emplace_back(xs[i], ys[i] * scale);
        return points;
    }
    // There are 10000 spans, and this branch has more than 20000 points, so each span holds at
    // least two and `end - 1` is a valid index. With 25000 points, span 0 covers indices 0 to 1
    // and span 1 covers 2 to 4. The spans join without gap or overlap, because one's `end` is
    // computed just as the next one's `begin`.
    const std::size_t spans = CurvePicture::kMaxPoints / 2;
    for (std::size_t s = 0; s < spans; ++s) {
        const std::size_t begin = n * s / spans;
        const std::size_t end = n * (s + 1) / spans;
        std::size_t lo = begin;
        std::size_t hi = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (ys[i] < ys[lo]) lo = i;
            if (ys[i] > ys[hi]) hi = i;
        }
        // In epoch order: the first epoch, the span's extremes, the last epoch.
        std::size_t picked[4] = {lo, hi, s == 0 ? begin : lo, s + 1 == spans ? end - 1 : hi};
        // Outside the first and last span the array is lo, hi, lo, hi. Sorting restores epoch
        // order and also puts equal indices side by side, which the test below needs to drop
        // repeats.
        std::sort(picked, picked + 4);
        for (std::size_t k = 0; k < 4; ++k) {
            if (k > 0 && picked[k] == picked[k - 1]) continue;
            points.emplace_back(xs[picked[k]], ys[picked[k]] * scale);
        }
    }
    return points;
}

std::string Short(const std::string& name) {
    if (name.size() <= 30) return name;
    // Keeps 14 bytes of each end around an ellipsis, which is three bytes in UTF-8 but one
    // character: a plain 40-character name becomes 29 characters.
    return name.substr(0, 14) + "\xE2\x80\xA6" + name.substr(name.size() - 14);
}

// The legend's names of the runs: long ones shortened, unless that would
// make two of them alike.
std::vector<std::string> LegendNames(const std::vector<CurvePicture::Series>& runs) {
    std::vector<std::string> names;
    for (const CurvePicture::Series& s : runs) names.push_back(Short(s.name));
    // Names are replaced in place, so of two runs that clash only the earlier gets its full name;
    // when the later one is compared, the two already differ. Runs whose full names are equal are
    // left as they are.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        for (std::size_t j = 0; j < runs.size(); ++j) {
            if (i != j && names[i] == names[j] && runs[i].name != runs[j].name) names[i] = runs[i].name;
        }
    }
    return names;
}

// Width of a label in px at `size`, by its characters (not bytes): the
// average glyph of a sans-serif face is about 0.6 of the size.
double TextWidth(const std::string& text, double size) {
    std::size_t characters = 0;
    // In UTF-8 a byte of the form 10xxxxxx continues a character, so only the other bytes are
    // counted. "goal" at size 11 gives 4 * 11 * 0.6 = 26.4 px.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return static_cast<double>(characters) * size * 0.6;
}

// The goal is a summed training error; drawn with means, it is divided by
// the training set's size, which the runs must share (GoalFits).
double GoalScale(const std::vector<CurvePicture::Series>& runs, bool means) {
    // `means` must come from ShowsMeans: it is true only when every training count is known, so
    // the division never meets a zero.
    return means && !runs.empty() ? 1.0 / static_cast<double>(runs[0].patterns) : 1.0;
}

// The scale of a line's values: 1 for sums, 1 / patterns for means.
double Scale(bool means, std::size_t patterns) { return means && patterns > 0 ? 1.0 / static_cast<double>(patterns) : 1.0; }

// The two axes of a picture, over every line and the goal, with their ticks.
struct Axes {
    // Finds the ranges by widening from infinities turned inside out, so a range that met no
    // finite value can still be told by low > high.
    Axes(const std::vector<CurvePicture::Series>& runs, const CurvePicture::Options& options, bool means) {
        double xLow = std::numeric_limits<double>::infinity();
        double xHigh = -xLow;
        double yLow = xLow;
        double yHigh = -xLow;
        // The least value above zero, kept apart from yLow because a logarithmic axis cannot start
        // at zero.
        double yPositive = xLow;
        epochs = 0;
        // Points pairs the vectors the same way, up to the shorter one. Epoch and error are tested
        // separately, so a point whose error is not finite still extends the epoch axis.
        auto cover = [&](const std::vector<double>& xs, const std::vector<double>& ys, double scale) {
            const std::size_t n = std::min(xs.size(), ys.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (std::isfinite(xs[i])) {
                    xLow = std::min(xLow, xs[i]);
                    xHigh = std::max(xHigh, xs[i]);
                }
                const double v = ys[i] * scale;
                if (std::isfinite(v)) {
                    yLow = std::min(yLow, v);
                    yHigh = std::max(yHigh, v);
                    if (v > 0) yPositive = std::min(yPositive, v);
                }
            }
        };
        for (const CurvePicture::Series& s : runs) {
            cover(s.epochs, s.errors, Scale(means, s.patterns));
            cover(s.testEpochs, s.testErrors, Scale(means, s.testPatterns));
            // A sum over the runs, not the longest run: two runs of 100 epochs give 200.
            epochs += std::min(s.epochs.size(), s.errors.size());
        }
        // The goal takes part in the range so that its line lies inside the plot even when no run
        // has come near it.
        if (options.hasGoal && std::isfinite(options.goal)) {
            const double goal = options.goal * GoalScale(runs, means);
            yHigh = std::max(yHigh, goal);
            yLow = std::min(yLow, goal);
            if (goal > 0) yPositive = std::min(yPositive, goal);
        }
        // True when no finite epoch was seen, as xLow is then still infinity and xHigh minus
        // infinity.
        if (!(xHigh >= xLow)) {
            xLow = 0;
            xHigh = 1;
        }
        // The epoch axis starts at 0 even when the first point is later, as in a run logged from
        // epoch 500 on.
        x.low = std::min(xLow, 0.0);
        x.high = xHigh;
        xTicks = Ticks::Linear(x.low, x.high, 6);
        y.log = options.logScale;
        if (y.log) {
            // Without a single positive value the logarithmic axis needs some positive start.
            if (!(yPositive < std::numeric_limits<double>::infinity())) yPositive = 1e-3;
            y.low = yPositive;
            // yHigh can be 0 or minus infinity here, and neither has a finite logarithm. If all
            // errors are 0, both ends become 0.001.
            y.high = std::max(yHigh, yPositive);
            yTicks = Ticks::Decades(y.low, y.high);
        } else {
            // A linear error axis includes zero, so heights can be compared as proportions; it
            // goes lower only for negative values.
            y.low = std::min(0.0, std::isfinite(yLow) ? yLow : 0.0);
            y.high = std::isfinite(yHigh) ? yHigh : 1.0;
            yTicks = Ticks::Linear(y.low, y.high, 6);
        }
    }

    // Grid, ticks and their labels.
    void Draw(Svg& svg, const std::string& yName) const {
        svg.Raw("<g class=\"axes\" stroke-linecap=\"square\">\n");
        for (double t : xTicks) {
            const double px = x.From(t, kLeft, kRight);
            svg.Line(px, kTop, px, kBottom, "#e5e5e5", 1);
            svg.Line(px, kBottom, px, kBottom + 5, "#333333", 1);
            svg.Text(px, kBottom + 18, Svg::Label(t), "middle", 11);
        }
        for (double t : yTicks) {
            const double py = y.From(t, kBottom, kTop);
            svg.Line(kLeft, py, kRight, py, "#e5e5e5", 1);
            svg.Line(kLeft - 5, py, kLeft, py, "#333333", 1);
            svg.Text(kLeft - 8, py + 4, Svg::Label(t), "end", 11);
        }
        svg.Rect(kLeft, kTop, kRight - kLeft, kBottom - kTop, "none", "stroke=\"#333333\" stroke-width=\"1\"");
        svg.Text((kLeft + kRight) / 2, kBottom + 40, "epoch", "middle", 13, "class=\"axis-label\"");
        svg.Text(22, (kTop + kBottom) / 2, yName, "middle", 13,
                 "class=\"axis-label\" transform=\"rotate(-90 22 " + Svg::Num((kTop + kBottom) / 2) + ")\"");
        svg.Raw("</g>\n");
    }

    Axis x;
    Axis y;
    std::vector<double> xTicks;
    std::vector<double> yTicks;
    std::size_t epochs = 0;  // of all runs' training lines
};

// The lines of every run, clipped to the plot area, with markers where a
// line has few points; their legend entries go to `legend`.
void DrawLines(Svg& svg, const std::vector<CurvePicture::Series>& runs, const std::vector<std::string>& names,
               bool means, const Axes& axes, std::string& legend, double& legendY) {
    const Axis& x = axes.x;
    const Axis& y = axes.y;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const CurvePicture::Series& s = runs[k];
        const std::string colour = Palette::Category(k);
        // Training and test line differ only in these fields, so one loop draws both. The vectors
        // are references into the run, not copies.
        const struct {
            const std::vector<double>& xs;
            const std::vector<double>& ys;
            bool test;
            const char* kind;
            const char* dash;
            std::size_t patterns;
        } lines[] = {{s.epochs, s.errors, false, "training", "", s.patterns},
                     {s.testEpochs, s.testErrors, true, "test", " stroke-dasharray=\"6 4\"", s.testPatterns}};
        for (const auto& line : lines) {
            // An empty training line is still drawn and named, so every run has a legend entry; a
            // test entry appears only where there are test errors.
            if (line.test && line.ys.empty()) continue;
            const auto points = Points(line.xs, line.ys, Scale(means, line.patterns));
            std::string list;
            for (const auto& p : points) {
                if (!list.empty()) list += ' ';
                list += Svg::Num(x.From(p.first, kLeft, kRight)) + "," + Svg::Num(y.From(p.second, kBottom, kTop));
            }
            // The clip path "plot" is defined by Draw, under the same id. `data-run` carries the
            // run's index, which is also the index of its colour.
            svg.Raw("<polyline class=\"" + std::string(line.kind) + "\" data-run=\"" + std::to_string(k) +
                    "\" points=\"" + list + "\" fill=\"none\" stroke=\"" + colour +
                    "\" stroke-width=\"1.8\" stroke-linejoin=\"round\" clip-path=\"url(#plot)\"" + line.dash + "/>\n");
            // Few points would be hard to see as a line alone.
            if (points.size() <= 60) {
                for (const auto& p : points) {
                    svg.Circle(x.From(p.first, kLeft, kRight), y.From(p.second, kBottom, kTop), 2.5, colour,
                               "class=\"marker\"");
                }
            }
            // Legend entries are gathered as text rather than drawn, so that Draw can put them in
            // a group of their own. Rows are 18 px apart: starting at 58, a first run with a test
            // line takes 58 and 76, and the next run starts at 94.
            legend += "<line x1=\"" + Svg::Num(kRight + 16) + "\" y1=\"" + Svg::Num(legendY) + "\" x2=\"" +
                      Svg::Num(kRight + 44) + "\" y2=\"" + Svg::Num(legendY) + "\" stroke=\"" + colour +
                      "\" stroke-width=\"2\"" + line.dash + "/>\n";
            legend += "<text x=\"" + Svg::Num(kRight + 50) + "\" y=\"" + Svg::Num(legendY + 4) +
                      "\" font-size=\"11\">" + Svg::Escape(names[k] + (line.test ? " (test)" : " (training)")) +
                      "</text>\n";
            legendY += 18;
        }
    }
}

}  // namespace

// A missing test count matters only for a run that has test errors. No runs at all counts as not
// known.
bool CurvePicture::CountsKnown(const std::vector<Series>& runs) {
    for (const Series& s : runs) {
        if (s.patterns == 0 || (!s.testErrors.empty() && s.testPatterns == 0)) return false;
    }
    return !runs.empty();
}

// A summed goal fits any runs. As a mean, a goal of 2 is 0.02 for 100 patterns but 0.04 for 50, so
// no single line would be right for both. Draw does not ask this itself and scales by the first
// run's count, so a caller must ask before it sets a goal.
bool CurvePicture::GoalFits(const std::vector<Series>& runs, Errors errors) {
    if (!ShowsMeans(runs, errors)) return true;
    for (const Series& s : runs) {
        if (s.patterns != runs[0].patterns) return false;
    }
    return true;
}

// Mean is a wish, not a promise: with an unknown count the picture falls back to sums. Auto keeps
// sums when only training errors are present.
bool CurvePicture::ShowsMeans(const std::vector<Series>& runs, Errors errors) {
    if (errors != Errors::Auto) return errors == Errors::Mean && CountsKnown(runs);
    bool anyTest = false;
    for (const Series& s : runs) anyTest = anyTest || !s.testErrors.empty();
    return anyTest && CountsKnown(runs);
}

std::string CurvePicture::Draw(const std::vector<Series>& runs, const Options& options) {
    const bool means = ShowsMeans(runs, options.errors);
    const Axes axes(runs, options, means);
    const Axis& y = axes.y;
    const std::size_t epochs = axes.epochs;
    bool anyTest = false;
    for (const Series& s : runs) anyTest = anyTest || !s.testErrors.empty();
    const std::string title = !options.title.empty() ? options.title
                              : anyTest              ? "Training and test error per epoch"
                                                     : "Training error per epoch";
    const std::string yName = std::string(means ? "mean squared error per pattern" : "total squared error") +
                              (y.log ? " (log scale)" : "");
    std::string description = "Line chart: x axis epoch, y axis " + yName + "; " + std::to_string(runs.size()) +
                              (runs.size() == 1 ? " run" : " runs") + ", " + std::to_string(epochs) + " epochs.";
    // A run longer than kMaxPoints is drawn reduced (Points), and a line
    // added below the axis label says so.
    bool longRun = false;
    for (const Series& s : runs) {
        longRun = longRun || std::min(s.epochs.size(), s.errors.size()) > kMaxPoints ||
                  std::min(s.testEpochs.size(), s.testErrors.size()) > kMaxPoints;
    }
    // The picture widens so that every legend entry stands whole.
    const std::vector<std::string> names = LegendNames(runs);
    // Svg takes the size at construction, so the longest label is measured beforehand. "
    // (training)" is longer than " (test)" and covers both. A name of 20 characters makes a label
    // of 31, or 204.6 px, and the width 560 + 50 + 204.6 + 12 = 826.6.
    double legendText = TextWidth("goal", 11);
    for (const std::string& name : names) legendText = std::max(legendText, TextWidth(name + " (training)", 11));
    const double width = std::max(kWidth, kRight + 50 + legendText + 12);
    const double height = kHeight + (longRun ? kNoteRoom : 0);
    Svg svg(width, height, title, description);
    svg.Text(width / 2, 28, title, "middle", 17, "font-weight=\"bold\"");

    axes.Draw(svg, yName);

    // The lines, clipped to the plot area.
    svg.Raw("<defs><clipPath id=\"plot\"><rect x=\"" + Svg::Num(kLeft) + "\" y=\"" + Svg::Num(kTop - 2) +
            "\" width=\"" + Svg::Num(kRight - kLeft) + "\" height=\"" + Svg::Num(kBottom - kTop + 4) +
            "\"/></clipPath></defs>\n");
    // DrawLines moves this down past its entries, and the goal's entry takes the row it ends on.
    double legendY = kTop + 8;
    std::string legend;
    DrawLines(svg, runs, names, means, axes, legend, legendY);
    // The goal over the lines: a run ends where it reaches the goal.
    if (options.hasGoal && std::isfinite(options.goal)) {
        // Must use the same scale as Axes did for the range, or the line would miss its place
        // among the curves.
        const double py = y.From(options.goal * GoalScale(runs, means), kBottom, kTop);
        svg.Line(kLeft, py, kRight, py, "#000000", 1.2, "stroke-dasharray=\"2 3\" class=\"goal\"");
        // The white stroke is painted beneath the letters and keeps the label readable where
        // curves cross it.
        svg.Text(kRight - 4, py - 5, "goal " + Svg::Label(options.goal * GoalScale(runs, means)), "end", 11,
                 "paint-order=\"stroke\" stroke=\"#ffffff\" stroke-width=\"3\"");
    }
    if (options.hasGoal) {
        legend += "<line x1=\"" + Svg::Num(kRight + 16) + "\" y1=\"" + Svg::Num(legendY) + "\" x2=\"" +
                  Svg::Num(kRight + 44) + "\" y2=\"" + Svg::Num(legendY) +
                  "\" stroke=\"#000000\" stroke-width=\"1.2\" stroke-dasharray=\"2 3\"/>\n";
        legend += "<text x=\"" + Svg::Num(kRight + 50) + "\" y=\"" + Svg::Num(legendY + 4) +
                  "\" font-size=\"11\">goal</text>\n";
    }
    svg.Raw("<g class=\"legend\">\n" + legend + "</g>\n");
    if (epochs == 0) svg.Text((kLeft + kRight) / 2, (kTop + kBottom) / 2, "no epochs logged", "middle", 14);
    if (longRun) {
        svg.Text(kLeft, height - 8,
                 "Long runs are drawn as the least and greatest error of each of " +
                     std::to_string(kMaxPoints / 2) + " spans of epochs.",
                 "start", 10, "class=\"note\"");
    }
    return svg.Finish();
}

}  // namespace NorvelPictures
