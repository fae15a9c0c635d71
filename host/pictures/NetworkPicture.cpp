/*
 * Turns a NetworkDescription into SVG text in two stages. Scene's constructor works out all
 * positions and colour scales, each step building on the ones before; its const drawing methods
 * then only read them and append to an Svg. NetworkPicture::Draw builds the Scene, sizes the Svg
 * from it and calls those methods in painting order, since later elements cover earlier ones. Text
 * that has to stay on top is gathered in a separate string and written after the nodes. Layers and
 * tracts are referred to, not copied, so the description must live as long as the Scene.
 */
#include "NetworkPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "Palette.h"
#include "Svg.h"

namespace NorvelPictures {

namespace {

// Lengths are in the picture's own units, with y growing downwards.
constexpr double kMargin = 40;
constexpr double kColumnGap = 210;  // room for an arrow and its label
constexpr double kLayerGap = 44;
constexpr double kPad = 6;
constexpr double kMaxExtent = 320;  // the longer side of a layer's grid
constexpr double kMaxPitch = 24;
constexpr double kLabelHeight = 18;
constexpr double kArcStep = 24;
constexpr double kSelfRoom = 48;
// The loop drawn in DrawTracts swings out to about 13 either side of the layer's middle, so 22
// passes it.
constexpr double kSelfClear = 22;  // a backward arc's end beside a self loop, clear of it

const char* const kChainColour = "#444444";
const char* const kSkipColour = "#CC79A7";
const char* const kBackColour = "#E69F00";
const char* const kSelfColour = "#009E73";

// Back also covers a tract between two different layers of one column; Skip is forward by more
// than one column.
enum class Kind { Chain, Skip, Back, Self };

// Where a layer and its nodes lie.
struct Placed {
    bool upright = false;  // a one-row layer stands upright so that the chain reads left to right
    // Nodes along the side of the square that one cell stands for; 1 means that each node has its
    // own cell.
    std::size_t block = 1;
    std::size_t cellColumns = 1;
    std::size_t cellRows = 1;
    // Side of one cell. PlaceGrids may lower it again after all layers have been seen.
    double pitch = kMaxPitch;
    double x = 0, y = 0, w = 0, h = 0;  // the box around the nodes

    double Right() const { return x + w; }
    double Bottom() const { return y + h; }
    double MidX() const { return x + w / 2; }
    double MidY() const { return y + h / 2; }
    // The cell that node n (row by row in the layer's own width) falls in.
    void Cell(const NetworkDescription::Layer& layer, std::size_t n, std::size_t& c, std::size_t& r) const {
        // Divides by the layer's real width, which must not be 0. DrawNodes keeps to this because
        // a layer without nodes runs its loop zero times.
        const std::size_t column = n % layer.width;
        const std::size_t row = n / layer.width;
        // With width 100 and block 2, node 205 of a grid is column 5, row 2 and falls in cell (2,
        // 1). In an upright layer of the same width, node 7 falls in cell (0, 3).
        c = (upright ? 0 : column) / block;
        r = (upright ? column : row) / block;
    }
    // The half moves from the cell's edge to its centre: with x 40 and pitch 24, cell 0 is centred
    // at 40 + 6 + 12 = 58.
    double CellX(std::size_t c) const { return x + kPad + (static_cast<double>(c) + 0.5) * pitch; }
    double CellY(std::size_t r) const { return y + kPad + (static_cast<double>(r) + 0.5) * pitch; }
};

// The escaped bytes are the UTF-8 multiplication sign.
std::string Size(const NetworkDescription::Layer& layer) {
    return std::to_string(layer.width) + "\xC3\x97" + std::to_string(layer.height);
}

std::string Range(const NetworkDescription::Tract& t) {
    // Without known weights, lowest and highest are only their defaults and would read as a real
    // range of 0 to 0.
    if (!t.hasWeights) return "no weights";
    return "w " + Svg::Label(t.lowest) + " \xE2\x80\xA6 " + Svg::Label(t.highest);
}

// One arrowhead per colour, because the fill is fixed inside the marker. The id is what a path's
// marker-end refers to, and refX 9 puts the path's end just short of the arrow's tip.
std::string Marker(const char* id, const char* colour) {
    return std::string("<marker id=\"") + id +
           "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
           "orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" +
           colour + "\"/></marker>";
}

// Darker shades of the tract colours, for text on white.
const char* LabelColour(Kind kind) {
    // Chain takes the default.
    switch (kind) {
        case Kind::Skip: return "#9c4a7f";
        case Kind::Back: return "#8a5a00";
        case Kind::Self: return "#00694d";
        default: return "#222222";
    }
}

// The white outline is painted before the fill, so it separates the text from lines behind it
// without eating into the letters.
const char* Halo() { return "stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\""; }

// The layout of one picture and the scales of its colours, worked out
// first; then the picture drawn part by part.
struct Scene {
    Scene(const NetworkDescription& network, const NetworkPicture::Options& options)
        : layers(network.layers), n(layers.size()), incoming(n, false), outgoing(n, false), placed(n) {
        // The order matters: PlaceColumns needs the kinds from Classify and the box sizes and
        // column count from PlaceGrids, and PlaceArcs needs the top and layersBottom that
        // PlaceColumns sets. MeasureScales relies on Classify alone.
        Classify(network);
        PlaceGrids();
        PlaceColumns(options);
        PlaceArcs();
        MeasureScales(options);
    }

    // Kinds of tract, and which layers have tracts in and out.
    void Classify(const NetworkDescription& network) {
        for (const NetworkDescription::Tract& t : network.tracts) {
            // A tract that names a layer outside the list is left out here, so that all later code
            // can index layers and placed by its ends without checking. The tract count in the
            // picture's description leaves it out too.
            if (t.to >= n || t.from >= n) continue;
            incoming[t.to] = true;
            outgoing[t.from] = true;
            Kind kind = Kind::Chain;
            // Tested first, since a layer's column equals itself and the next test would call the
            // tract backward. From column 0, a tract to column 1 stays Chain and one to column 2
            // is Skip; from column 1 to column 0 it is Back.
            if (t.to == t.from) {
                kind = Kind::Self;
            } else if (layers[t.to].column <= layers[t.from].column) {
                kind = Kind::Back;
            } else if (layers[t.to].column != layers[t.from].column + 1) {
                kind = Kind::Skip;
            }
            // tracts and kinds grow together, so one index k serves both, and arcY as well.
            tracts.push_back(&t);
            kinds.push_back(kind);
        }

    }

    // The grid of each layer.
    void PlaceGrids() {
        for (std::size_t i = 0; i < n; ++i) {
            const NetworkDescription::Layer& layer = layers[i];
            Placed& p = placed[i];
            // A side of 0 counts as 1, so that an empty layer still gets a box and the divisions
            // below have no zero divisor.
            const std::size_t width = std::max<std::size_t>(layer.width, 1);
            const std::size_t height = std::max<std::size_t>(layer.height, 1);
            p.upright = height == 1;
            const std::size_t across = p.upright ? 1 : width;
            const std::size_t down = p.upright ? width : height;
            const std::size_t longer = std::max(across, down);
            if (longer > NetworkPicture::kBlocksPerSide) {
                // Rounded up, so that the cells never exceed kBlocksPerSide: 65 nodes give block 2
                // and 33 cells, 100 nodes give block 2 and 50 cells, while 64 nodes stay at block
                // 1.
                p.block = (longer + NetworkPicture::kBlocksPerSide - 1) / NetworkPicture::kBlocksPerSide;
            }
            // Also rounded up: the last cell may hold fewer nodes than the others, but no node is
            // lost.
            p.cellColumns = (across + p.block - 1) / p.block;
            p.cellRows = (down + p.block - 1) / p.block;
            // Few cells are held to kMaxPitch, many share kMaxExtent: 10 cells get 24 each, 50
            // cells get 6.4.
            p.pitch = std::min(kMaxPitch, kMaxExtent / static_cast<double>(std::max(p.cellColumns, p.cellRows)));
            // Taken from the highest column number, so a number that no layer uses still leaves an
            // empty column and stays a valid index.
            columns = std::max(columns, layer.column + 1);
        }
        // Nodes drawn one by one are of one size in every layer, so that a
        // long column's look no less than a short one's.
        double pitch = kMaxPitch;
        // Needs the pitches of all layers, hence a second pass. A 10-node column alone would have
        // pitch 24; beside one of 64 nodes, both get 320 / 64 = 5. Layers drawn as blocks neither
        // affect this pitch nor take it.
        for (const Placed& p : placed) {
            if (p.block == 1) pitch = std::min(pitch, p.pitch);
        }
        for (Placed& p : placed) {
            if (p.block == 1) p.pitch = pitch;
            // Box sizes come last, because the common pitch may just have shrunk the cells.
            p.w = static_cast<double>(p.cellColumns) * p.pitch + 2 * kPad;
            p.h = static_cast<double>(p.cellRows) * p.pitch + 2 * kPad;
        }
    }

    // The place of each layer: columns left to right, the layers of one
    // column one under the other; and the size of the picture.
    void PlaceColumns(const NetworkPicture::Options& options) {
        // A layer's tract to itself loops below it, labelled there.
        under.assign(n, 0.0);
        for (std::size_t k = 0; k < tracts.size(); ++k) {
            if (kinds[k] == Kind::Self) under[tracts[k]->to] = kSelfRoom;
        }
        std::vector<double> columnWidth(columns, 0.0);
        std::vector<double> columnHeight(columns, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = layers[i].column;
            // At least 90 wide, since a one-node-wide box is much narrower than the name centred
            // above it.
            columnWidth[c] = std::max(columnWidth[c], std::max(placed[i].w, 90.0));
            // The gap is added only from a column's second layer on. Boxes of height 60 and 36
            // without loops make 18 + 60 + 44 + 18 + 36 = 176.
            columnHeight[c] += (columnHeight[c] > 0 ? kLayerGap : 0) + kLabelHeight + placed[i].h + under[i];
        }
        double tallest = 0;
        for (double h : columnHeight) tallest = std::max(tallest, h);
        std::size_t above = 0;
        std::size_t below = 0;
        // Each arc gets a level of its own, so the room above and below the layers depends on how
        // many there are.
        for (Kind k : kinds) {
            if (k == Kind::Skip) ++above;
            if (k == Kind::Back) ++below;
        }
        // Room for the title lines, the note and the skip arcs. Two skip tracts and no note give
        // 70 + 48 + 30 = 148; PlaceArcs then puts the peaks at 118 and 94, below the title lines.
        top = 70 + (options.note.empty() ? 0 : 16) + static_cast<double>(above) * kArcStep +
                           (above > 0 ? 30 : 0);
        std::vector<double> columnX(columns, 0.0);
        double x = kMargin;
        for (std::size_t c = 0; c < columns; ++c) {
            columnX[c] = x;
            x += columnWidth[c] + (c + 1 < columns ? kColumnGap : 0);
        }
        // The key does not shrink with the network: with connection weights, its list of tracts
        // starts only at x = 500, so a small network needs this minimum too.
        pictureWidth = std::max(x + kMargin + 40, 660.0);
        std::vector<double> nextY(columns, 0.0);
        // Centres each column against the tallest: with top 70 and tallest 200, a column of height
        // 120 starts at 110.
        for (std::size_t c = 0; c < columns; ++c) nextY[c] = top + (tallest - columnHeight[c]) / 2;
        // Layers of one column are stacked in the order of the list. The steps here must add up to
        // the same height as columnHeight above, or columns would be off centre and could run past
        // layersBottom.
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = layers[i].column;
            Placed& p = placed[i];
            p.x = columnX[c] + (columnWidth[c] - p.w) / 2;
            p.y = nextY[c] + kLabelHeight;
            nextY[c] = p.Bottom() + under[i] + kLayerGap;
        }
        layersBottom = top + tallest;
        // Leaves the backward arcs their levels: with two of them the legend starts 108 below the
        // layers, while the lower arc peaks at 54 and has its label at 66.
        legendTop = layersBottom + 40 + static_cast<double>(below) * kArcStep + (below > 0 ? 20 : 0);
        pictureHeight = legendTop + 110;

    }

    // The peak of each arc: skip tracts above the layers, backward tracts
    // below.
    void PlaceArcs() {
        // Chain and self tracts keep 0, which is not read for them.
        arcY.assign(tracts.size(), 0.0);
        std::size_t up = 0;
        std::size_t down = 0;
        for (std::size_t k = 0; k < tracts.size(); ++k) {
            if (kinds[k] == Kind::Skip) {
                // Numbered from the layers outwards. The 30 and kArcStep match the room
                // PlaceColumns reserved, so a change to one needs the other.
                arcY[k] = top - 30 - static_cast<double>(up++) * kArcStep;
            } else if (kinds[k] == Kind::Back) {
                arcY[k] = layersBottom + 30 + static_cast<double>(down++) * kArcStep;
            }
        }
    }

    // Scales: node values, and the weights of the connections drawn.
    void MeasureScales(const NetworkPicture::Options& options) {
        bias = options.fill == NetworkPicture::Fill::Bias;
        // Activations start from the range 0 to 1, so the scale covers at least that and widens
        // only for values outside it, with its centre fixed at 0.5. Biases start from nothing and
        // take their range from the values.
        low = 0.0;
        high = bias ? 0.0 : 1.0;
        centre = bias ? 0.0 : 0.5;
        for (std::size_t i = 0; i < n; ++i) {
            if (bias && !incoming[i]) continue;  // no part in any computation (NoBias)
            const NetworkDescription::Layer& layer = layers[i];
            for (double v : bias ? layer.biases : layer.activations) {
                // NaN marks a value that is not there, and a single infinity would stretch the
                // scale until all other nodes looked alike.
                if (!std::isfinite(v)) continue;
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        if (bias) {
            // Made symmetric, so that biases of equal size and opposite sign are equally strong in
            // colour: -0.5 to 2 becomes -2 to 2. With no bias other than 0, all three scale points
            // are 0.
            const double m = std::max(std::fabs(low), std::fabs(high));
            low = -m;
            high = m;
        }
        // One scale for all tracts, so that line widths and colours can be compared across the
        // whole picture.
        weightScale = 0.0;
        connections = false;
        for (const NetworkDescription::Tract* t : tracts) {
            if (t->weights.empty()) continue;
            connections = true;
            for (double w : t->weights) {
                if (std::isfinite(w)) weightScale = std::max(weightScale, std::fabs(w));
            }
        }
        what = bias ? "bias" : "activation";
    }

    // The centre of node k of layer i.
    double NodeX(std::size_t i, std::size_t k) const {
        std::size_t c, r;
        // Nodes averaged into one block share a cell, and so this point: their connections meet at
        // the block's centre.
        placed[i].Cell(layers[i], k, c, r);
        return placed[i].CellX(c);
    }
    double NodeY(std::size_t i, std::size_t k) const {
        std::size_t c, r;
        placed[i].Cell(layers[i], k, c, r);
        return placed[i].CellY(r);
    }
    // Where an arc leaves or enters a layer, and the control point of the
    // quadratic curve that peaks at arcY.
    static double ArcEnd(const Placed& p, Kind kind) {
        // A skip arc ends above the layer's name, which sits in the kLabelHeight over the box; a
        // backward arc ends just below the box.
        return kind == Kind::Skip ? p.y - kLabelHeight - 2 : p.Bottom() + 2;
    }
    // Where arc k leaves or enters `layer` across: its middle, or for a
    // backward arc at a layer that loops to itself (below it, as backward
    // arcs run), beside the loop on the side of the arc's other end.
    double ArcX(std::size_t k, std::size_t layer, std::size_t other) const {
        const double mid = placed[layer].MidX();
        // under is nonzero exactly for layers with a loop. If both middles are level across, the
        // arc goes to the right of it.
        if (kinds[k] != Kind::Back || under[layer] == 0) return mid;
        return mid + (placed[other].MidX() < mid ? -kSelfClear : kSelfClear);
    }
    double ArcControl(std::size_t k) const {
        const NetworkDescription::Tract& t = *tracts[k];
        // A quadratic curve's halfway point is (a + 2c + b) / 4 for ends a, b and control c, here
        // solved for c. Ends at 100 and 140 with a peak of 40 give c = 80 - 120 = -40, and (100 -
        // 80 + 140) / 4 is 40 again.
        return 2 * arcY[k] - (ArcEnd(placed[t.from], kinds[k]) + ArcEnd(placed[t.to], kinds[k])) / 2;
    }

    // The layers' boxes; their names go to `labels`.
    void DrawBoxes(Svg& svg, std::string& labels) const {
        for (std::size_t i = 0; i < n; ++i) {
            const Placed& p = placed[i];
            // Having no tract in is tested first, so a layer without any tract is an input. A
            // tract to itself counts as both in and out.
            const char* role = !incoming[i] ? "input" : !outgoing[i] ? "output" : "hidden";
            labels += Svg::TextElement(p.MidX(), p.y - 6, layers[i].name + " " + Size(layers[i]) + " " + role, "middle",
                                       11, std::string("class=\"layer-label\" ") + Halo());
            svg.Rect(p.x, p.y, p.w, p.h, "#fafafa", "rx=\"4\" stroke=\"#888888\" stroke-width=\"1\"");
        }
    }

    // Every connection of the tracts that have their weights.
    void DrawConnections(Svg& svg) const {
        svg.Raw("<g class=\"connections\" fill=\"none\" stroke-linecap=\"round\">\n");
        for (std::size_t k = 0; k < tracts.size(); ++k) {
            const NetworkDescription::Tract& t = *tracts[k];
            // The size test protects the index below, as rows and columns come from the
            // description separately. DrawTracts repeats this condition to place its label and has
            // to stay in step with it.
            if (t.weights.empty() || t.weights.size() != t.rows * t.columns) continue;
            for (std::size_t r = 0; r < t.rows; ++r) {
                for (std::size_t s = 0; s < t.columns; ++s) {
                    // Rows are nodes of the to-layer, so r picks the line's end and s its start.
                    const double w = t.weights[r * t.columns + s];
                    if (!std::isfinite(w)) continue;
                    const double x1 = NodeX(t.from, s), y1 = NodeY(t.from, s);
                    const double x2 = NodeX(t.to, r), y2 = NodeY(t.to, r);
                    // From 0 to 1 of the largest weight: with a scale of 2, a weight of -1 has
                    // strength 0.5 and width 0.4 + 1.3 = 1.7. If all weights are 0, the lines keep
                    // the thinnest width.
                    const double strength = weightScale > 0 ? std::fabs(w) / weightScale : 0.0;
                    const std::string stroke = "stroke=\"" + Palette::Diverging(w, -weightScale, 0, weightScale) +
                                               "\" stroke-width=\"" + Svg::Num(0.4 + 2.6 * strength) + "\"";
                    std::string d = "M" + Svg::Num(x1) + "," + Svg::Num(y1);
                    if (kinds[k] == Kind::Chain) {
                        d += " L" + Svg::Num(x2) + "," + Svg::Num(y2);
                    } else if (kinds[k] == Kind::Self) {
                        // Upright layers bulge to the right, grids downwards.
                        const Placed& p = placed[t.to];
                        // The bulge grows with the distance between the nodes, which keeps the
                        // curves apart: in an upright layer, nodes 100 apart have their control
                        // point 48 beyond the box. A node's connection to itself has equal ends
                        // and becomes a straight stroke out and back.
                        const double bx = p.upright ? p.Right() + 8 + 0.4 * std::fabs(y2 - y1) : (x1 + x2) / 2;
                        const double by = p.upright ? (y1 + y2) / 2 : p.Bottom() + 8 + 0.4 * std::fabs(x2 - x1);
                        d += " Q" + Svg::Num(bx) + "," + Svg::Num(by) + " " + Svg::Num(x2) + "," + Svg::Num(y2);
                    } else {
                        // Shares the control height of the tract's own arc. The nodes lie inside
                        // their boxes, further from the peak than the arc's ends, so these curves
                        // turn a little short of it.
                        d += " Q" + Svg::Num((x1 + x2) / 2) + "," + Svg::Num(ArcControl(k)) + " " + Svg::Num(x2) +
                             "," + Svg::Num(y2);
                    }
                    // Connections of skip and backward tracts cross other layers: lighter.
                    const bool arc = kinds[k] == Kind::Skip || kinds[k] == Kind::Back;
                    svg.Path(d, "class=\"connection\" data-tract=\"" + Svg::Escape(t.name) + "\" " + stroke +
                                    (arc ? " stroke-opacity=\"0.55\"" : ""));
                }
            }
        }
        svg.Raw("</g>\n");
    }

    // The tracts; their labels go to `labels`.
    void DrawTracts(Svg& svg, std::string& labels) const {
        // SVG fills paths with black by default; without fill none, the arcs and loops would
        // become solid shapes.
        svg.Raw("<g class=\"tracts\" fill=\"none\">\n");
        for (std::size_t k = 0; k < tracts.size(); ++k) {
            const NetworkDescription::Tract& t = *tracts[k];
            const Placed& from = placed[t.from];
            const Placed& to = placed[t.to];
            // To-nodes first, as the last line of the key explains.
            const std::string size = std::to_string(t.rows) + "\xC3\x97" + std::to_string(t.columns);
            std::string d;
            const char* colour = kChainColour;
            const char* marker = "chain";
            std::string dash;
            std::string label;
            double lx = 0, ly = 0;
            switch (kinds[k]) {
                case Kind::Chain:
                    // Stops 4 short of both boxes, so that the arrowhead is not hidden by the
                    // border.
                    d = "M" + Svg::Num(from.Right() + 4) + "," + Svg::Num(from.MidY()) + " L" +
                        Svg::Num(to.x - 4) + "," + Svg::Num(to.MidY());
                    label = size + ", " + Range(t);
                    // Just above the arrow's middle, or where the tract's
                    // connections are drawn, just above them halfway across.
                    lx = (from.Right() + to.x) / 2;
                    ly = !t.weights.empty() && t.weights.size() == t.rows * t.columns ? (from.y + to.y) / 2 - 6
                                                                                       : (from.MidY() + to.MidY()) / 2 - 7;
                    break;
                case Kind::Skip:
                case Kind::Back: {
                    const bool skip = kinds[k] == Kind::Skip;
                    colour = skip ? kSkipColour : kBackColour;
                    marker = skip ? "skip" : "back";
                    dash = skip ? " stroke-dasharray=\"8 4\"" : " stroke-dasharray=\"3 3\"";
                    // Each end is told where the other lies, so that beside a loop it leaves on
                    // the side facing it.
                    const double x1 = ArcX(k, t.from, t.to);
                    const double x2 = ArcX(k, t.to, t.from);
                    d = "M" + Svg::Num(x1) + "," + Svg::Num(ArcEnd(from, kinds[k])) + " Q" + Svg::Num((x1 + x2) / 2) +
                        "," + Svg::Num(ArcControl(k)) + " " + Svg::Num(x2) + "," + Svg::Num(ArcEnd(to, kinds[k]));
                    label = std::string(skip ? "skip " : "back ") + size + ", " + Range(t);
                    lx = (x1 + x2) / 2;
                    // Text is placed by its baseline, so the label below an arc needs a larger
                    // offset than the one above.
                    ly = skip ? arcY[k] - 4 : arcY[k] + 12;
                    break;
                }
                case Kind::Self: {
                    colour = kSelfColour;
                    marker = "self";
                    // A loop out of the bottom of the layer and back into it.
                    const double y0 = to.Bottom() + 2;
                    // The control points 30 down pull the curve about 23 below its start. With the
                    // label's baseline at 40, loop and label fit in the kSelfRoom that
                    // PlaceColumns set aside.
                    d = "M" + Svg::Num(to.MidX() - 8) + "," + Svg::Num(y0) + " C" + Svg::Num(to.MidX() - 30) + "," +
                        Svg::Num(y0 + 30) + " " + Svg::Num(to.MidX() + 30) + "," + Svg::Num(y0 + 30) + " " +
                        Svg::Num(to.MidX() + 8) + "," + Svg::Num(y0 + 3);
                    label = "self " + size + ", " + Range(t);
                    lx = to.MidX();
                    ly = y0 + 40;
                    break;
                }
            }
            // The marker name has to match an id defined in NetworkPicture::Draw, or the line has
            // no arrowhead.
            svg.Path(d, "class=\"tract\" data-tract=\"" + Svg::Escape(t.name) + "\" stroke=\"" + colour +
                            "\" stroke-width=\"2\"" + dash + " marker-end=\"url(#" + marker + ")\"");
            labels += Svg::TextElement(
                lx, ly, label, "middle", 10,
                std::string("fill=\"") + LabelColour(kinds[k]) + "\" class=\"tract-label\" " + Halo());
        }
        svg.Raw("</g>\n");
    }

    // Draws each layer in one of two ways: with block 1, a circle per node with its value as a
    // tooltip; otherwise a square per block, filled by the average. Both use the scale that
    // DrawKey shows.
    void DrawNodes(Svg& svg) const {
        for (std::size_t i = 0; i < n; ++i) {
            const NetworkDescription::Layer& layer = layers[i];
            const Placed& p = placed[i];
            svg.Raw("<g class=\"layer\" data-layer=\"" + Svg::Escape(layer.name) + "\">\n");
            // A layer that no tract enters takes its activations from the
            // patterns: its biases enter no computation, and are not shown.
            const bool noBias = bias && !incoming[i];
            static const std::vector<double> none;
            // All three choices are existing const vectors, so this binds a reference and copies
            // no values; that is why the empty one is static.
            const std::vector<double>& values = noBias ? none : bias ? layer.biases : layer.activations;
            const std::size_t count = layer.width * layer.height;
            if (p.block == 1) {
                const double radius = p.pitch * 0.4;
                for (std::size_t k = 0; k < count; ++k) {
                    // A description may hold fewer values than nodes. The rest become NaN and take
                    // the palette's colour for missing values.
                    const double v = k < values.size() ? values[k] : std::numeric_limits<double>::quiet_NaN();
                    svg.Raw("<circle class=\"node\" cx=\"" + Svg::Num(NodeX(i, k)) + "\" cy=\"" +
                            Svg::Num(NodeY(i, k)) + "\" r=\"" + Svg::Num(radius) + "\" fill=\"" +
                            (noBias ? std::string("#ffffff") : Palette::Diverging(v, low, centre, high)) +
                            "\" stroke=\"" + (noBias ? "#aaaaaa" : "#333333") + "\" stroke-width=\"" +
                            Svg::Num(std::min(1.0, p.pitch / 16)) + "\"><title>" + Svg::Escape(layer.name) +
                            " node " + std::to_string(k) + ": " +
                            (noBias ? std::string("input, no bias") : what + " " + Svg::Label(v)) +
                            "</title></circle>\n");
                }
            } else {
                // Averages of blocks of nodes.
                std::vector<double> sum(p.cellColumns * p.cellRows, 0.0);
                // Counts the finite values in each cell. Dividing by block squared would be wrong
                // for the cells at the edge, which can hold fewer nodes, and where values are
                // missing.
                std::vector<std::size_t> in(sum.size(), 0);
                for (std::size_t k = 0; k < count && k < values.size(); ++k) {
                    std::size_t c, r;
                    p.Cell(layer, k, c, r);
                    if (!std::isfinite(values[k])) continue;
                    sum[r * p.cellColumns + c] += values[k];
                    ++in[r * p.cellColumns + c];
                }
                for (std::size_t r = 0; r < p.cellRows; ++r) {
                    for (std::size_t c = 0; c < p.cellColumns; ++c) {
                        const std::size_t j = r * p.cellColumns + c;
                        // A cell without any finite value is shown as missing, not as 0.
                        const double v = in[j] > 0 ? sum[j] / static_cast<double>(in[j])
                                                   : std::numeric_limits<double>::quiet_NaN();
                        svg.Rect(p.x + kPad + static_cast<double>(c) * p.pitch,
                                 p.y + kPad + static_cast<double>(r) * p.pitch, p.pitch, p.pitch,
                                 noBias ? std::string("#ffffff") : Palette::Diverging(v, low, centre, high),
                                 "class=\"block\"");
                    }
                }
                // A block of a one-row layer is a run of nodes along the row.
                const std::size_t across = std::min(p.block, std::max<std::size_t>(layer.width, 1));
                const std::size_t down = std::min(p.block, std::max<std::size_t>(layer.height, 1));
                // Set below the loop's room, within the gap that follows the layer.
                svg.Text(p.MidX(), p.Bottom() + under[i] + 13,
                         "averages of " + std::to_string(across) + "\xC3\x97" + std::to_string(down) + " nodes",
                         "middle", 10, std::string("class=\"note\" ") + Halo());
            }
            svg.Raw("</g>\n");
        }
    }

    // Scales and the key to the tracts.
    void DrawKey(Svg& svg) const {
        svg.ColourBar(kMargin, legendTop + 16, 180, 12, low, centre, high, bias ? "node bias" : "node activation");
        if (bias) {
            svg.Text(kMargin, legendTop + 56, "input nodes (white, grey rim): no bias", "start", 10,
                     "fill=\"#444444\"");
        }
        // The list of tracts moves right only if the weight scale takes the second place: it
        // starts at 270 without it, at 500 with it.
        double keyX = kMargin + 230;
        if (connections) {
            svg.ColourBar(keyX, legendTop + 16, 180, 12, -weightScale, 0, weightScale, "connection weight");
            keyX += 230;
        }
        struct KeyEntry {
            Kind kind;
            const char* colour;
            const char* marker;
            const char* dash;
            const char* text;
        };
        // Colours, dashes and markers repeat those of DrawTracts and have to change with them.
        const KeyEntry key[] = {{Kind::Chain, kChainColour, "chain", "", "tract to the next layer"},
                                {Kind::Skip, kSkipColour, "skip", " stroke-dasharray=\"8 4\"", "skip tract"},
                                {Kind::Back, kBackColour, "back", " stroke-dasharray=\"3 3\"", "backward tract"},
                                {Kind::Self, kSelfColour, "self", "", "tract of a layer to itself"}};
        double keyY = legendTop + 6;
        svg.Raw("<g class=\"key\">\n");
        for (const KeyEntry& e : key) {
            // Only kinds that occur are listed, and only they move keyY on. With all four, the
            // closing line is at legendTop + 86, inside the 110 that PlaceColumns leaves.
            if (std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end()) continue;
            svg.Path("M" + Svg::Num(keyX) + "," + Svg::Num(keyY) + " L" + Svg::Num(keyX + 34) + "," + Svg::Num(keyY),
                     std::string("fill=\"none\" stroke=\"") + e.colour + "\" stroke-width=\"2\"" + e.dash +
                         " marker-end=\"url(#" + e.marker + ")\"");
            svg.Text(keyX + 42, keyY + 4, e.text, "start", 11);
            keyY += 18;
        }
        svg.Text(keyX, keyY + 8, "labels: to-nodes \xC3\x97 from-nodes, weight range", "start", 10, "fill=\"#444444\"");
        svg.Raw("</g>\n");
    }

    const std::vector<NetworkDescription::Layer>& layers;
    // Must stay declared before the vectors that are sized by it, since members are initialised in
    // order of declaration.
    const std::size_t n;
    // Also decides whether a layer's biases count, both in the scale and in the drawing.
    std::vector<bool> incoming;
    std::vector<bool> outgoing;
    std::vector<const NetworkDescription::Tract*> tracts;
    std::vector<Kind> kinds;
    std::vector<Placed> placed;
    std::vector<double> under;  // room below each layer for its loop to itself
    std::size_t columns = 0;
    std::vector<double> arcY;  // the peak of each skip or backward tract's arc
    double top = 0;
    double layersBottom = 0;
    double legendTop = 0;
    double pictureWidth = 0;
    double pictureHeight = 0;
    bool bias = false;
    double low = 0;
    double high = 0;
    double centre = 0;
    double weightScale = 0;
    // Set if any tract carries weights; it switches on both the connections and their colour bar.
    bool connections = false;
    std::string what;
};

}  // namespace

std::string NetworkPicture::Draw(const NetworkDescription& network, const Options& options) {
    const Scene scene(network, options);
    std::size_t nodes = 0;
    // Uses the widths and heights as described, so a layer with a side of 0 adds no nodes although
    // it has a box.
    for (const NetworkDescription::Layer& layer : scene.layers) nodes += layer.width * layer.height;
    Svg svg(scene.pictureWidth, scene.pictureHeight, options.title,
            "Network of " + std::to_string(scene.n) + (scene.n == 1 ? " layer, " : " layers, ") +
                std::to_string(nodes) + " nodes and " + std::to_string(scene.tracts.size()) +
                (scene.tracts.size() == 1 ? " tract" : " tracts") +
                ", in learning order from the input at the left to the output at the right; nodes filled by " +
                scene.what + ".");
    svg.Raw("<defs>" + Marker("chain", kChainColour) + Marker("skip", kSkipColour) + Marker("back", kBackColour) +
            Marker("self", kSelfColour) + "</defs>\n");
    svg.Text(scene.pictureWidth / 2, 28, options.title, "middle", 17, "font-weight=\"bold\"");
    svg.Text(scene.pictureWidth / 2, 48, "input at the left, output at the right; nodes filled by " + scene.what,
             "middle", 11, "fill=\"#444444\"");
    // PlaceColumns moved the layers down by 16 for this line under the same condition.
    if (!options.note.empty()) svg.Text(scene.pictureWidth / 2, 64, options.note, "middle", 11, "fill=\"#444444\"");

    // The layers' boxes, then the tracts and connections, then the nodes
    // over them and last the names and labels over everything.
    std::string labels;
    scene.DrawBoxes(svg, labels);
    // The tracts under their connections: an arrow would hide them.
    scene.DrawTracts(svg, labels);
    if (scene.connections) scene.DrawConnections(svg);
    scene.DrawNodes(svg);
    // Complete only after DrawBoxes and DrawTracts, which both add to it.
    svg.Raw("<g class=\"labels\">\n" + labels + "</g>\n");
    scene.DrawKey(svg);
    return svg.Finish();
}

}  // namespace NorvelPictures
