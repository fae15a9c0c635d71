#ifndef NORVEL_HOST_PREPARATION_H
#define NORVEL_HOST_PREPARATION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NorvelHost {

class CsvReader;

// How the columns of a CSV file become a network's inputs and targets, and
// the outputs become classes or values again: everything needed to apply to
// new rows the preparation that made a training set. Plain data; saved and
// read as JSON (PREFIX.prep.json).
//
// A numeric input becomes (value - offset) × factor; a categorical one, one
// input per category (one-hot). A categorical target becomes one target per
// class; a numeric one is mapped from its range in the training part onto
// kTargetLow..kTargetHigh, which logistic units can reach, and back.
class Preparation {
public:
    enum class Scale { MinMax, Standard, None };
    enum class Cell { Missing, Number, Text };

    static constexpr double kTargetLow = 0.1;
    static constexpr double kTargetHigh = 0.9;
    // More categories than this in one column are refused: a column of
    // names or keys would become that many inputs.
    static constexpr std::size_t kMaxCategories = 1000;

    struct Input {
        std::string column;
        bool categorical = false;
        double offset = 0.0;
        double factor = 1.0;
        std::vector<std::string> categories;
    };
    struct Target {
        std::string column;
        bool categorical = false;
        std::vector<std::string> classes;
        double minimum = 0.0;  // numeric: the training part's range
        double maximum = 1.0;
    };

    // Where a header's columns are: found by name, so that new files may
    // order their columns otherwise or hold others besides.
    struct Binding {
        std::vector<std::size_t> inputs;  // per input, its field
        bool hasTarget = false;
        std::size_t target = 0;
        std::size_t fields = 0;  // the header's width
    };

    std::string source;               // the file prepared, as named
    std::vector<std::string> columns; // its header
    std::vector<Input> inputs;
    Target target;
    Scale scale = Scale::MinMax;
    double split = 0.0;  // the training part's share; 0: no split
    bool hasSeed = false;
    std::uint32_t seed = 0;
    bool dropMissing = false;

    std::size_t InputWidth() const;
    std::size_t OutputWidth() const;

    // What one field holds: nothing (empty, NA, NaN, ?), a finite number, or
    // other text.
    static Cell Classify(const std::string& field, double& value);
    // A field or column name without the blanks around it, as it is compared.
    static std::string Trimmed(const std::string& field);
    static const char* ScaleName(Scale scale);

    // Finds this preparation's columns in `header`. Without its target
    // column the patterns have no targets, which `targetRequired` refuses.
    bool Bind(const std::vector<std::string>& header, bool targetRequired, Binding& binding,
              std::string& error) const;
    // One record's inputs and (when bound) targets. False, with `error`
    // naming the line and column, for a record of another width, a missing
    // or unreadable value, or a category or class the preparation does not
    // know.
    bool Apply(const Binding& binding, const std::vector<std::string>& fields, const CsvReader& reader,
               std::vector<double>& inputValues, std::vector<double>& targetValues, std::string& error) const;

    // A numeric input's value as the network takes it, and a numeric
    // target's value as a target; Apply and the preparation itself use them.
    static double ScaleInput(const Input& input, double value) { return (value - input.offset) * input.factor; }
    double ScaleTarget(double value) const;

    // The name of class k (categorical target).
    const std::string& ClassName(std::size_t k) const { return target.classes[k]; }
    // An output of a numeric target on the target's own scale.
    double TargetValue(double output) const;

    std::string ToJson() const;
    // Reads what ToJson wrote. False with `error` for anything else.
    static bool FromJson(const std::string& text, Preparation& preparation, std::string& error);
};

}  // namespace NorvelHost

#endif
