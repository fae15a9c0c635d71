/*
 * Formats an evaluation's summary, either as aligned lines for a terminal or as one JSON object.
 * Both forms take finished figures and keep no state between calls. Text stops after the error
 * lines unless the summary is a classification, and Json leaves out the class fields in that case.
 * An empty confusion matrix means that none was kept: Text says so in words, Json writes null.
 * Class names pass through Label on their way to the terminal but through JsonString in JSON, as
 * the two need different escapes.
 */
#include "EvaluationReport.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace NorvelHost {

namespace {

// Aligns to the right. Text already as wide as the column is returned whole, as the unsigned
// subtraction would otherwise wrap round to a huge count of blanks.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// JSON has no notation for infinity or NaN, so null stands in for them.
std::string JsonNumber(double value) { return std::isfinite(value) ? NumberText::FormatReal(value, 17) : "null"; }

std::string JsonString(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\u00";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A class's label in the matrix: its name, cut to a width a row can show.
std::string ClassLabel(const std::vector<std::string>* classes, std::size_t k) {
    if (classes == nullptr || k >= classes->size()) return std::to_string(k);
    // Escaped first and cut afterwards, so the limit holds for what is shown: 10 control
    // characters become 40 characters, cut to 21 and three dots, 24 in all.
    std::string label = EvaluationReport::Label((*classes)[k]);
    if (label.size() > 24) label = label.substr(0, 21) + "...";
    return label;
}

}  // namespace

// An escape character, 0x1b, comes out as the four characters \x1b.
std::string EvaluationReport::Label(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            shown += "\\x";
            shown += digits[u >> 4];
            shown += digits[u & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string EvaluationReport::Text(const Evaluation::Summary& s, int digits, const std::vector<std::string>* classes) {
    std::string text = "patterns              " + std::to_string(s.patterns) + "\n" +
                       "summed squared error  " + NumberText::FormatReal(s.sumSquaredError, digits) + "\n" +
                       "mean squared error    " + NumberText::FormatReal(s.meanSquaredError, digits) +
                       " (per output value)\n";
    if (!s.classification) return text;
    // Accuracy is a fraction, shown as a percentage with four significant digits: 2 of 3 gives
    // 66.67%.
    text += "accuracy              " + NumberText::FormatReal(100.0 * s.accuracy, 4) + "% (" +
            std::to_string(s.correct) + " of " + std::to_string(s.patterns) +
            (s.outputs == 1 ? ", output at least 0.5 for class 1)\n" : ", by the largest output)\n");
    if (s.confusion.empty()) {
        return text + "confusion matrix      not shown for more than " +
               std::to_string(Evaluation::kMaxConfusionClasses) + " classes\n";
    }
    // Columns as wide as the largest count or class number.
    std::size_t width = std::to_string(s.classes - 1).size();
    for (std::size_t k = 0; k < s.classes; ++k) width = std::max(width, ClassLabel(classes, k).size());
    for (const auto& row : s.confusion) {
        for (std::uint64_t c : row) width = std::max(width, std::to_string(c).size());
    }
    text += "confusion matrix (rows: target class, columns: predicted class)\n";
    // Row labels take at least six columns, the header's blank corner the same, so that the
    // columns line up.
    const std::size_t label = std::max<std::size_t>(width, 6);
    text += std::string(label, ' ');
    for (std::size_t p = 0; p < s.classes; ++p) text += "  " + Padded(ClassLabel(classes, p), width);
    text += '\n';
    for (std::size_t t = 0; t < s.classes; ++t) {
        text += Padded(ClassLabel(classes, t), label);
        for (std::uint64_t c : s.confusion[t]) text += "  " + Padded(std::to_string(c), width);
        text += '\n';
    }
    return text;
}

std::string EvaluationReport::Json(const Evaluation::Summary& s, const std::vector<std::string>* classes) {
    std::string text = "{\"patterns\": " + std::to_string(s.patterns) + ", \"outputs\": " + std::to_string(s.outputs) +
                       ", \"sum_squared_error\": " + JsonNumber(s.sumSquaredError) +
                       ", \"mean_squared_error\": " + JsonNumber(s.meanSquaredError) +
                       ", \"classification\": " + (s.classification ? "true" : "false");
    if (s.classification) {
        if (classes != nullptr) {
            text += ", \"class_names\": [";
            for (std::size_t k = 0; k < classes->size(); ++k) text += (k == 0 ? "" : ", ") + JsonString((*classes)[k]);
            text += ']';
        }
        text += ", \"classes\": " + std::to_string(s.classes) + ", \"correct\": " + std::to_string(s.correct) +
                ", \"accuracy\": " + JsonNumber(s.accuracy) + ", \"confusion\": ";
        if (s.confusion.empty()) {
            text += "null";
        } else {
            text += '[';
            for (std::size_t t = 0; t < s.confusion.size(); ++t) {
                text += t == 0 ? "[" : ", [";
                for (std::size_t p = 0; p < s.confusion[t].size(); ++p) {
                    text += (p == 0 ? "" : ", ") + std::to_string(s.confusion[t][p]);
                }
                text += ']';
            }
            text += ']';
        }
    }
    // Program::Test inserts a further member two characters before the end, so the text must go on
    // ending in exactly a brace and a newline.
    return text + "}\n";
}

}  // namespace NorvelHost
