#include "EvaluationReport.h"

#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace NorvelHost {

namespace {

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string JsonNumber(double value) { return std::isfinite(value) ? NumberText::FormatReal(value, 17) : "null"; }

}  // namespace

std::string EvaluationReport::Text(const Evaluation::Summary& s, int digits) {
    std::string text = "patterns              " + std::to_string(s.patterns) + "\n" +
                       "summed squared error  " + NumberText::FormatReal(s.sumSquaredError, digits) + "\n" +
                       "mean squared error    " + NumberText::FormatReal(s.meanSquaredError, digits) +
                       " (per output value)\n";
    if (!s.classification) return text;
    text += "accuracy              " + NumberText::FormatReal(100.0 * s.accuracy, 4) + "% (" +
            std::to_string(s.correct) + " of " + std::to_string(s.patterns) +
            (s.outputs == 1 ? ", output at least 0.5 for class 1)\n" : ", by the largest output)\n");
    if (s.confusion.empty()) {
        return text + "confusion matrix      not shown for more than " +
               std::to_string(Evaluation::kMaxConfusionClasses) + " classes\n";
    }
    // Columns as wide as the largest count or class number.
    std::size_t width = std::to_string(s.classes - 1).size();
    for (const auto& row : s.confusion) {
        for (std::uint64_t c : row) width = std::max(width, std::to_string(c).size());
    }
    text += "confusion matrix (rows: target class, columns: predicted class)\n";
    const std::size_t label = std::max<std::size_t>(width, 6);
    text += std::string(label, ' ');
    for (std::size_t p = 0; p < s.classes; ++p) text += "  " + Padded(std::to_string(p), width);
    text += '\n';
    for (std::size_t t = 0; t < s.classes; ++t) {
        text += Padded(std::to_string(t), label);
        for (std::uint64_t c : s.confusion[t]) text += "  " + Padded(std::to_string(c), width);
        text += '\n';
    }
    return text;
}

std::string EvaluationReport::Json(const Evaluation::Summary& s) {
    std::string text = "{\"patterns\": " + std::to_string(s.patterns) + ", \"outputs\": " + std::to_string(s.outputs) +
                       ", \"sum_squared_error\": " + JsonNumber(s.sumSquaredError) +
                       ", \"mean_squared_error\": " + JsonNumber(s.meanSquaredError) +
                       ", \"classification\": " + (s.classification ? "true" : "false");
    if (s.classification) {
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
    return text + "}\n";
}

}  // namespace NorvelHost
