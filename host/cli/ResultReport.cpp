/*
 * Turns one evaluation summary into a string, either aligned text for a reader or a single JSON
 * object for a program; printing is left to the caller. Both forms give the pattern count and the
 * means first, and add the accuracy and the unit labels only if the summary is labelled. The text
 * lays the labels out as the grid, while JSON gives them as a flat list with the width and height
 * needed to rebuild it.
 */
#include "ResultReport.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace NorvelHost {

namespace {

// Aligns to the right and never cuts: text already as wide as the column comes back whole.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// JSON has no infinity or NaN, so those become null. 17 significant digits are enough to read the
// same double back.
std::string JsonNumber(double value) { return std::isfinite(value) ? NumberText::FormatReal(value, 17) : "null"; }

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string ResultReport::Text(const ResultEvaluation::Summary& s, int digits) {
    const std::size_t label = 22;
    std::string text = Padded("", 0) + "patterns" + std::string(label - 8, ' ') + std::to_string(s.patterns) + "\n";
    for (const ResultEvaluation::Mean& r : s.results) {
        const std::string name = "mean " + r.name;
        // A name that fills the label column still gets one space before its number.
        text += name + std::string(name.size() < label ? label - name.size() : 1, ' ') +
                NumberText::FormatReal(r.mean, digits) + (r.description.empty() ? "" : " (" + r.description + ")") +
                "\n";
    }
    if (!s.labelled) return text;
    // The accuracy is a fraction, so 0.925 is shown as 92.5%; the JSON form keeps the fraction.
    text += "accuracy" + std::string(label - 8, ' ') + NumberText::FormatReal(100.0 * s.accuracy, 4) + "% (" +
            std::to_string(s.correct) + " of " + std::to_string(s.patterns) +
            ", each pattern given the label most of its winner's patterns carry)\n";
    text += "labels of the units of " + s.layerName + " (" + std::to_string(s.width) + "x" + std::to_string(s.height) +
            ", a row of the grid per line; '.' for a unit that won no pattern)\n";
    // Starts at 1 to leave room for the '.' of a unit without a label.
    std::size_t width = 1;
    for (const std::string& l : s.unitLabels) width = std::max(width, l.size());
    for (std::size_t r = 0; r < s.height; ++r) {
        std::string row = " ";
        for (std::size_t c = 0; c < s.width; ++c) {
            // Units are stored row by row: in a grid 4 wide, row 1 and column 2 is unit 6. An
            // index past the labels is shown as '.', like an empty label.
            const std::size_t u = r * s.width + c;
            const std::string& l = u < s.unitLabels.size() ? s.unitLabels[u] : std::string();
            row += " " + Padded(l.empty() ? "." : l, width);
        }
        text += row + "\n";
    }
    return text;
}

std::string ResultReport::Json(const ResultEvaluation::Summary& s) {
    std::string text = "{\"patterns\": " + std::to_string(s.patterns) + ", \"means\": {";
    for (std::size_t k = 0; k < s.results.size(); ++k) {
        text += (k == 0 ? "" : ", ") + JsonString(s.results[k].name) + ": " + JsonNumber(s.results[k].mean);
    }
    text += "}, \"labelled\": ";
    text += s.labelled ? "true" : "false";
    if (s.labelled) {
        text += ", \"correct\": " + std::to_string(s.correct) + ", \"accuracy\": " + JsonNumber(s.accuracy) +
                ", \"layer\": " + JsonString(s.layerName) + ", \"width\": " + std::to_string(s.width) +
                ", \"height\": " + std::to_string(s.height) + ", \"unit_labels\": [";
        for (std::size_t u = 0; u < s.unitLabels.size(); ++u) {
            // A unit with no label is null, so it cannot be confused with a label's text and the
            // list positions still match the units.
            text += (u == 0 ? "" : ", ") + (s.unitLabels[u].empty() ? std::string("null") : JsonString(s.unitLabels[u]));
        }
        text += "]";
    }
    return text + "}\n";
}

}  // namespace NorvelHost
