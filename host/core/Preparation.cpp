#include "Preparation.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "CsvReader.h"
#include "NumberText.h"

namespace NorvelHost {

namespace {

bool SameLetters(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; text[i] != '\0' && word[i] != '\0'; ++i) {
        const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (a != word[i]) return false;
    }
    return i == text.size() && word[i] == '\0';
}

}  // namespace

std::string Preparation::Trimmed(const std::string& field) {
    const std::size_t first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = field.find_last_not_of(" \t");
    return field.substr(first, last - first + 1);
}

const char* Preparation::ScaleName(Scale scale) {
    switch (scale) {
        case Scale::MinMax:
            return "minmax";
        case Scale::Standard:
            return "standard";
        default:
            return "none";
    }
}

std::size_t Preparation::InputWidth() const {
    std::size_t width = 0;
    for (const Input& in : inputs) width += in.categorical ? in.categories.size() : 1;
    return width;
}

std::size_t Preparation::OutputWidth() const { return target.categorical ? target.classes.size() : 1; }

Preparation::Cell Preparation::Classify(const std::string& field, double& value) {
    const std::string text = Trimmed(field);
    if (text.empty() || text == "?" || SameLetters(text, "na") || SameLetters(text, "nan") ||
        SameLetters(text, "n/a")) {
        return Cell::Missing;
    }
    return NumberText::ParseReal(text, value) ? Cell::Number : Cell::Text;
}

bool Preparation::Bind(const std::vector<std::string>& header, bool targetRequired, Binding& binding,
                       std::string& error) const {
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> columns;  // name: (count, field)
    for (std::size_t k = 0; k < header.size(); ++k) {
        auto& c = columns[Trimmed(header[k])];
        if (c.first++ == 0) c.second = k;
    }
    auto find = [&](const std::string& name, std::size_t& at) -> std::size_t {
        const auto it = columns.find(name);
        if (it == columns.end()) return 0;
        at = it->second.second;
        return it->second.first;
    };
    binding = Binding();
    binding.fields = header.size();
    for (const Input& in : inputs) {
        std::size_t at = 0;
        const std::size_t found = find(in.column, at);
        if (found != 1) {
            error = found == 0 ? "has no column " + CsvReader::Shown(in.column) + ", an input of the preparation"
                               : "names the column " + CsvReader::Shown(in.column) + " more than once";
            return false;
        }
        binding.inputs.push_back(at);
    }
    std::size_t at = 0;
    const std::size_t found = find(target.column, at);
    if (found > 1) {
        error = "names the column " + CsvReader::Shown(target.column) + " more than once";
        return false;
    }
    if (found == 0 && targetRequired) {
        error = "has no column " + CsvReader::Shown(target.column) + ", the target of the preparation";
        return false;
    }
    binding.hasTarget = found == 1;
    binding.target = at;
    return true;
}

bool Preparation::Apply(const Binding& binding, const std::vector<std::string>& fields, const CsvReader& reader,
                        std::vector<double>& inputValues, std::vector<double>& targetValues,
                        std::string& error) const {
    if (fields.size() != binding.fields) {
        error = reader.Name() + ":" + std::to_string(reader.Line()) + ": " + std::to_string(fields.size()) +
                " fields, the header has " + std::to_string(binding.fields);
        return false;
    }
    inputValues.clear();
    targetValues.clear();
    auto refuse = [&](std::size_t field, const std::string& column, const std::string& what) {
        error = reader.Where(field + 1) + column + ": " + what;
        return false;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        const std::size_t field = binding.inputs[i];
        double v = 0.0;
        const Cell cell = Classify(fields[field], v);
        if (cell == Cell::Missing) return refuse(field, in.column, "a missing value");
        if (!in.categorical) {
            if (cell != Cell::Number) return refuse(field, in.column, CsvReader::Shown(fields[field]) + " is not a number");
            inputValues.push_back(ScaleInput(in, v));
            continue;
        }
        const std::string name = Trimmed(fields[field]);
        const auto it = std::find(in.categories.begin(), in.categories.end(), name);
        if (it == in.categories.end()) {
            return refuse(field, in.column, CsvReader::Shown(name) + " is not one of the column's values when prepared");
        }
        const std::size_t k = static_cast<std::size_t>(it - in.categories.begin());
        for (std::size_t c = 0; c < in.categories.size(); ++c) inputValues.push_back(c == k ? 1.0 : 0.0);
    }
    if (!binding.hasTarget) return true;
    const std::size_t field = binding.target;
    double v = 0.0;
    const Cell cell = Classify(fields[field], v);
    if (cell == Cell::Missing) return refuse(field, target.column, "a missing value");
    if (!target.categorical) {
        if (cell != Cell::Number) return refuse(field, target.column, CsvReader::Shown(fields[field]) + " is not a number");
        targetValues.push_back(ScaleTarget(v));
        return true;
    }
    const std::string name = Trimmed(fields[field]);
    const auto it = std::find(target.classes.begin(), target.classes.end(), name);
    if (it == target.classes.end()) {
        return refuse(field, target.column, CsvReader::Shown(name) + " is not one of the classes prepared");
    }
    const std::size_t k = static_cast<std::size_t>(it - target.classes.begin());
    for (std::size_t c = 0; c < target.classes.size(); ++c) targetValues.push_back(c == k ? 1.0 : 0.0);
    return true;
}

double Preparation::ScaleTarget(double value) const {
    const double range = target.maximum - target.minimum;
    return range > 0.0 ? kTargetLow + (value - target.minimum) / range * (kTargetHigh - kTargetLow)
                       : 0.5 * (kTargetLow + kTargetHigh);
}

double Preparation::TargetValue(double output) const {
    return target.minimum + (output - kTargetLow) / (kTargetHigh - kTargetLow) * (target.maximum - target.minimum);
}

}  // namespace NorvelHost
