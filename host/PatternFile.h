#ifndef NORVEL_HOST_PATTERNFILE_H
#define NORVEL_HOST_PATTERNFILE_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace NorvelHost {

// The patterns of a text file: one pattern per line, values separated by
// blanks or commas, blank lines and lines starting with '#' ignored. Each
// line holds the input values and, where the file has them, the targets.
class PatternFile {
public:
    struct Pattern {
        std::vector<double> inputs;
        std::vector<double> targets;  // empty when the file holds no targets
        std::size_t line = 0;         // 1-based line of the file
    };

    enum class Targets { Required, Optional };

    // Longest value accepted; anything longer cannot be a number anyway, and
    // refusing it keeps a line without line breaks from taking up memory.
    static constexpr std::size_t kMaxValueLength = 100;

    // Reads every pattern of `in`. Each line must hold `inputs` values, or
    // `inputs` + `outputs` values; with Targets::Required only the latter.
    // With optional targets, the first pattern decides whether the file holds
    // them, and every later line must agree. A file without patterns is
    // refused. On failure, `error` is "name:line: what went wrong" and the
    // patterns read so far are dropped.
    bool Read(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs, Targets targets,
              std::string& error);

    const std::vector<Pattern>& Patterns() const { return patterns_; }
    bool HasTargets() const { return hasTargets_; }

private:
    std::vector<Pattern> patterns_;
    bool hasTargets_ = false;
};

}  // namespace NorvelHost

#endif
