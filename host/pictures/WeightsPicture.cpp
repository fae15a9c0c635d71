/*
 * Draws a weight matrix as SVG in one of two forms: a small image per to-node, if the options ask
 * for it and the from-layer is a real grid, or else a single heat map. Both take the same path:
 * Average shrinks the weights to a bounded number of cells, Largest finds the symmetric limit of
 * the colour scale, Cells paints, and a colour bar shows the scale. Non-finite weights count as
 * absent throughout.
 */
#include "WeightsPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Palette.h"
#include "Svg.h"
#include "Ticks.h"

namespace NorvelPictures {

namespace {

constexpr double kMargin = 40;
const char kTimes[] = "\xC3\x97";

// Smallest block size that brings n values down to at most `most` cells, rounded up: 250 values
// and a limit of 100 give blocks of 3, hence 84 cells.
std::size_t Blocks(std::size_t n, std::size_t most) { return n <= most ? 1 : (n + most - 1) / most; }

// Averages over blocks of `blockRows` x `blockColumns` values of the part of
// `values` (row stride `stride`) at `offset`, rows x columns in size.
std::vector<double> Average(const std::vector<double>& values, std::size_t offset, std::size_t stride,
                            std::size_t rows, std::size_t columns, std::size_t blockRows, std::size_t blockColumns,
                            std::size_t& cellRows, std::size_t& cellColumns) {
    // Rounded up, so that a remainder gets a cell of its own: 5 rows in blocks of 2 make 3 cell
    // rows, the last averaging a single row.
    cellRows = (rows + blockRows - 1) / blockRows;
    cellColumns = (columns + blockColumns - 1) / blockColumns;
    std::vector<double> sum(cellRows * cellColumns, 0.0);
    std::vector<std::size_t> count(sum.size(), 0);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t at = offset + r * stride + c;
            // Missing weights, and positions past the end of the array, count neither in the sum
            // nor in the number of values, so a block of 2, NaN and 4 averages to 3.
            if (at >= values.size() || !std::isfinite(values[at])) continue;
            // With blocks of 2 x 2 and 4 cells per row, the value at row 3, column 5 goes to cell
            // 1 * 4 + 2 = 6.
            const std::size_t j = (r / blockRows) * cellColumns + c / blockColumns;
            sum[j] += values[at];
            ++count[j];
        }
    }
    for (std::size_t j = 0; j < sum.size(); ++j) {
        // A block without a single finite weight stays NaN rather than 0, so that it is not
        // mistaken for a weight of zero.
        sum[j] = count[j] > 0 ? sum[j] / static_cast<double>(count[j]) : std::numeric_limits<double>::quiet_NaN();
    }
    return sum;
}

// Largest magnitude, not largest value: -3 and 2 give 3. Without finite values the result is 0.
double Largest(const std::vector<double>& values) {
    double m = 0.0;
    for (double v : values) {
        if (std::isfinite(v)) m = std::max(m, std::fabs(v));
    }
    return m;
}

// One cell per value, a unit square in a group scaled to the cell size.
void Cells(Svg& svg, double x, double y, double cell, const std::vector<double>& values, std::size_t rows,
           std::size_t columns, double scale) {
    // The group's transform carries position and size, so that each square needs only its whole
    // column and row number.
    svg.Raw("<g class=\"cells\" transform=\"translate(" + Svg::Num(x) + " " + Svg::Num(y) + ") scale(" +
            Svg::Num(cell) + ")\" shape-rendering=\"crispEdges\">\n");
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // The limits are symmetric about zero, so white means zero and equal magnitudes of
            // either sign are equally far from it.
            svg.Raw("<rect x=\"" + std::to_string(c) + "\" y=\"" + std::to_string(r) +
                    "\" width=\"1\" height=\"1\" fill=\"" +
                    Palette::Diverging(values[r * columns + c], -scale, 0.0, scale) + "\"/>\n");
        }
    }
    svg.Raw("</g>\n");
}

// Numbered ticks along an axis of `n` nodes drawn as `cells` cells of `cell`
// units from `start`; `across` for the top edge, else the left edge.
void Numbers(Svg& svg, std::size_t n, std::size_t block, double start, double edge, double cell, bool across) {
    std::vector<double> ticks;
    if (n <= 16) {
        for (std::size_t j = 0; j < n; ++j) ticks.push_back(static_cast<double>(j));
    } else {
        double low = 0;
        double high = static_cast<double>(n - 1);
        // For 100 nodes this gives 0, 20, 40 and so on to 100; the last lies beyond node 99 and is
        // skipped below. More than 16 nodes make the step at least 2, so the ticks are whole node
        // numbers.
        ticks = Ticks::Linear(low, high, 8);
    }
    for (double t : ticks) {
        if (t < 0 || t > static_cast<double>(n - 1)) continue;
        const std::size_t j = static_cast<std::size_t>(t);
        // The tick points at the centre of the cell that contains the node: with blocks of 3, node
        // 20 is in cell 6, so its tick stands 6.5 cells from the start.
        const double at = start + (static_cast<double>(j / block) + 0.5) * cell;
        if (across) {
            svg.Line(at, edge - 4, at, edge, "#333333", 1);
            svg.Text(at, edge - 7, std::to_string(j), "middle", 10);
        } else {
            svg.Line(edge - 4, at, edge, at, "#333333", 1);
            svg.Text(edge - 7, at + 3.5, std::to_string(j), "end", 10);
        }
    }
}

// Reads the weights themselves, not the averages, so the range in the subtitle can be wider than
// the colour bar of a reduced picture.
std::string Range(const WeightMatrix& m) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (double v : m.values) {
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Without a finite weight, low is still infinity and high minus infinity, so the comparison
    // fails.
    if (!(low <= high)) return "no weights";
    return "weights from " + Svg::Label(low) + " to " + Svg::Label(high);
}

}  // namespace

bool WeightsPicture::HasFields(const WeightMatrix& matrix) {
    // A grid one node wide or high would only give strips, and a grid that does not account for
    // every column cannot be laid out: 28 x 28 needs exactly 784 columns.
    return matrix.fromWidth > 1 && matrix.fromHeight > 1 && matrix.fromWidth * matrix.fromHeight == matrix.columns;
}

std::string WeightsPicture::Draw(const WeightMatrix& matrix, const Options& options) {
    const std::string title = options.title.empty() ? "Weights of " + matrix.name : options.title;
    const std::string shape = std::to_string(matrix.rows) + kTimes + std::to_string(matrix.columns);
    const std::string subtitle = matrix.name + ": " + shape + " connections to " + matrix.toName + " from " +
                                 matrix.fromName + ", " + Range(matrix);

    if (options.fields && HasFields(matrix)) {
        // The images follow the to-layer's own grid if it has one and is small enough; otherwise
        // they fill a roughly square arrangement, cut off at kMaxFields.
        const bool onGrid = matrix.toWidth > 1 && matrix.toHeight > 1 &&
                            matrix.toWidth * matrix.toHeight == matrix.rows && matrix.rows <= kMaxGridFields;
        const std::size_t fields = onGrid ? matrix.rows : std::min(matrix.rows, kMaxFields);
        // The limit on cells is shared among all images, with at least one cell for each so that
        // the search below can end.
        const std::size_t budget = std::max<std::size_t>(kMaxFieldCells / std::max<std::size_t>(fields, 1), 1);
        // Grows until one image fits the budget: 28 x 28 weights with a budget of 200 stop at
        // blocks of 2, which give 14 x 14 = 196 cells.
        std::size_t block = 1;
        while (((matrix.fromWidth + block - 1) / block) * ((matrix.fromHeight + block - 1) / block) > budget) ++block;
        const std::size_t cw = (matrix.fromWidth + block - 1) / block;
        const std::size_t ch = (matrix.fromHeight + block - 1) / block;
        const std::size_t perRow =
            onGrid ? matrix.toWidth : static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(fields))));
        const double side = 60;
        // The longer side of an image is 60 and its cells stay square: 20 x 10 cells are 3 units
        // each, so the image is 60 x 30.
        const double cell = side / static_cast<double>(std::max(cw, ch));
        const double fieldW = static_cast<double>(cw) * cell;
        const double fieldH = static_cast<double>(ch) * cell;
        const double stepX = fieldW + 12;
        const double stepY = fieldH + 24;
        const std::size_t gridRows = (fields + perRow - 1) / perRow;
        const double top = 84;
        const double width = std::max(kMargin * 2 + static_cast<double>(perRow) * stepX, 560.0);
        const double height = top + static_cast<double>(gridRows) * stepY + 80;

        std::vector<std::vector<double>> images;
        // One scale for all images, so that their colours can be compared. This is why every image
        // is averaged before the first is drawn.
        double scale = 0.0;
        for (std::size_t f = 0; f < fields; ++f) {
            std::size_t r = 0, c = 0;
            // Row f of the matrix begins at f * columns; a stride of fromWidth folds it into an
            // image. With 12 columns and a width of 4, image 2 starts at 24 and its second row at
            // 28.
            images.push_back(Average(matrix.values, f * matrix.columns, matrix.fromWidth, matrix.fromHeight,
                                     matrix.fromWidth, block, block, r, c));
            scale = std::max(scale, Largest(images.back()));
        }
        // Stays empty when everything is shown in full; the description and the note under the
        // images depend on that.
        std::string reduced;
        if (fields < matrix.rows) {
            reduced += "the first " + std::to_string(fields) + " of " + std::to_string(matrix.rows) + " to-nodes";
        }
        if (block > 1) {
            reduced += std::string(reduced.empty() ? "" : "; ") + "averages of " + std::to_string(block) + kTimes +
                       std::to_string(block) + " weights";
        }
        Svg svg(width, height, title + " (receptive fields)",
                "Receptive fields: for each node of " + matrix.toName + " its weights laid out on the " +
                    std::to_string(matrix.fromWidth) + kTimes + std::to_string(matrix.fromHeight) + " grid of " +
                    matrix.fromName + ". " + subtitle + (reduced.empty() ? "." : "; shown: " + reduced + "."));
        svg.Text(width / 2, 28, title + " (receptive fields)", "middle", 17, "font-weight=\"bold\"");
        svg.Text(width / 2, 46, subtitle, "middle", 11, "fill=\"#444444\"");
        svg.Text(width / 2, 62,
                 "one image per node of " + matrix.toName + ", its weights on the " + std::to_string(matrix.fromWidth) +
                     kTimes + std::to_string(matrix.fromHeight) + " grid of " + matrix.fromName +
                     (onGrid ? "; the images on the " + std::to_string(matrix.toWidth) + kTimes +
                                   std::to_string(matrix.toHeight) + " grid of " + matrix.toName
                             : std::string()),
                 "middle", 11, "fill=\"#444444\"");
        for (std::size_t f = 0; f < fields; ++f) {
            const double x = kMargin + static_cast<double>(f % perRow) * stepX;
            const double y = top + static_cast<double>(f / perRow) * stepY;
            svg.Raw("<g class=\"field\" data-node=\"" + std::to_string(f) + "\">\n");
            Cells(svg, x, y, cell, images[f], ch, cw, scale);
            svg.Rect(x, y, fieldW, fieldH, "none", "stroke=\"#888888\" stroke-width=\"0.5\"");
            svg.Text(x + fieldW / 2, y + fieldH + 12, "node " + std::to_string(f), "middle", 9);
            svg.Raw("</g>\n");
        }
        const double barY = top + static_cast<double>(gridRows) * stepY + 24;
        svg.ColourBar(kMargin, barY, 220, 12, -scale, 0.0, scale, "weight");
        if (!reduced.empty()) {
            svg.Text(kMargin + 260, barY + 10, "Shown: " + reduced + ".", "start", 11, "class=\"note\"");
        }
        return svg.Finish();
    }

    // Rows and columns are reduced independently, so a block need not be square.
    const std::size_t blockRows = Blocks(matrix.rows, kMaxCellsPerSide);
    const std::size_t blockColumns = Blocks(matrix.columns, kMaxCellsPerSide);
    std::size_t cellRows = 0;
    std::size_t cellColumns = 0;
    const std::vector<double> cells = Average(matrix.values, 0, matrix.columns, matrix.rows, matrix.columns,
                                              blockRows, blockColumns, cellRows, cellColumns);
    // Taken from the averages, so that the strongest cell shown reaches the end of the scale.
    const double scale = Largest(cells);
    // The longer side fills up to 560 units, but a cell never exceeds 56: 5 x 20 cells are 28
    // units each, 4 x 3 cells are 56. The inner maximum of 1 prevents a division by zero for an
    // empty matrix.
    const double cell = std::min(56.0, 560.0 / static_cast<double>(std::max<std::size_t>(
                                               std::max(cellRows, cellColumns), 1)));
    const double left = 90;
    const double top = 110;
    const double mapW = static_cast<double>(cellColumns) * cell;
    const double mapH = static_cast<double>(cellRows) * cell;
    const double width = std::max(left + mapW + kMargin, 560.0);
    const double height = top + mapH + 110;
    const bool reduced = blockRows > 1 || blockColumns > 1;
    const std::string reduction = std::to_string(cellRows) + kTimes + std::to_string(cellColumns) +
                                  " averages of blocks of " + std::to_string(blockRows) + kTimes +
                                  std::to_string(blockColumns) + " weights";

    Svg svg(width, height, title,
            "Heat map of the weights of " + subtitle + "; rows are the nodes of " + matrix.toName +
                ", columns the nodes of " + matrix.fromName + (reduced ? "; shown as " + reduction : "") + ".");
    svg.Text(width / 2, 28, title, "middle", 17, "font-weight=\"bold\"");
    svg.Text(width / 2, 46, subtitle, "middle", 11, "fill=\"#444444\"");
    svg.Text(left + mapW / 2, top - 30, "from-node (" + matrix.fromName + ")", "middle", 12, "class=\"axis-label\"");
    const double labelX = left - 48;
    svg.Text(labelX, top + mapH / 2, "to-node (" + matrix.toName + ")", "middle", 12,
             "class=\"axis-label\" transform=\"rotate(-90 " + Svg::Num(labelX) + " " + Svg::Num(top + mapH / 2) + ")\"");
    Cells(svg, left, top, cell, cells, cellRows, cellColumns, scale);
    svg.Rect(left, top, mapW, mapH, "none", "stroke=\"#555555\" stroke-width=\"0.5\"");
    // Block averages get no numbers. A cell of 34 or more means at most 16 cells on the longer
    // side.
    if (!reduced && cell >= 34) {
        // Small matrices show their numbers too, light on the dark ends of the scale.
        svg.Raw("<g class=\"values\" font-size=\"" + Svg::Num(std::min(12.0, cell / 4)) + "\" text-anchor=\"middle\">\n");
        for (std::size_t r = 0; r < cellRows; ++r) {
            for (std::size_t c = 0; c < cellColumns; ++c) {
                const double v = cells[r * cellColumns + c];
                if (!std::isfinite(v)) continue;
                // With a scale of 2, a weight of 1.3 lies at 0.65 and gets white text, while 1.0
                // keeps the default. Testing the scale first avoids dividing by zero when all
                // weights are zero.
                const bool dark = scale > 0 && std::fabs(v) / scale > 0.6;
                svg.Raw("<text x=\"" + Svg::Num(left + (static_cast<double>(c) + 0.5) * cell) + "\" y=\"" +
                        Svg::Num(top + (static_cast<double>(r) + 0.5) * cell + 4) + "\"" +
                        (dark ? " fill=\"#ffffff\"" : "") + ">" + Svg::Escape(Svg::Label(v, 3)) + "</text>\n");
            }
        }
        svg.Raw("</g>\n");
    }
    // The two calls swap left and top: columns run from the left edge with ticks on the top edge,
    // rows from the top with ticks on the left.
    Numbers(svg, matrix.columns, blockColumns, left, top, cell, true);
    Numbers(svg, matrix.rows, blockRows, top, left, cell, false);
    const double barY = top + mapH + 40;
    svg.ColourBar(left, barY, 220, 12, -scale, 0.0, scale, reduced ? "block average of the weights" : "weight");
    if (reduced) {
        svg.Text(left + 250, barY + 10, "Shown as " + reduction + ".", "start", 11, "class=\"note\"");
    }
    return svg.Finish();
}

}  // namespace NorvelPictures
