#ifndef NORVEL_HOST_PATTERNFILE_H
#define NORVEL_HOST_PATTERNFILE_H

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace NorvelHost {

// The patterns of a text file: one pattern per line, values separated by
// blanks or commas, blank lines and lines starting with '#' ignored, a UTF-8
// byte-order mark at the start skipped. Each line holds the input values
// and, where the file has them, the targets. The file is read as it comes:
// Next gives each pattern as soon as its line has been read.
class PatternFile {
public:
    struct Pattern {
        std::vector<double> inputs;
        std::vector<double> targets;  // empty when the file holds no targets
        std::size_t line = 0;         // 1-based line of the file
    };

    enum class Targets { Required, Optional };

    // Longest value accepted; anything longer cannot be a number anyway, and
    // refusing it as soon as it is passed keeps a line without line breaks
    // from taking up memory or time.
    static constexpr std::size_t kMaxValueLength = 100;

    // Reads patterns from `in` one by one. Each line must hold `inputs`
    // values, or `inputs` + `outputs` values; with Targets::Required only
    // the latter. With optional targets, the first pattern decides whether
    // the file holds them, and every later line must agree.
    void Begin(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs, Targets targets);
    // The next pattern. False at the end of the file (with `error` empty) or
    // on a fault (with `error` "name:line: what went wrong"); a file without
    // patterns is a fault at its end.
    bool Next(Pattern& pattern, std::string& error);

    // Reads every pattern of `in` (Begin, then Next to the end). On failure
    // the patterns read so far are dropped.
    bool Read(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs, Targets targets,
              std::string& error);

    const std::vector<Pattern>& Patterns() const { return patterns_; }
    bool HasTargets() const { return hasTargets_; }

private:
    bool Fail(const std::string& what, std::string& error);
    bool SkipByteOrderMark(std::string& error);

    std::vector<Pattern> patterns_;
    std::streambuf* buffer_ = nullptr;
    std::istream* in_ = nullptr;
    std::string name_;
    std::size_t inputs_ = 0;
    std::size_t outputs_ = 0;
    Targets targets_ = Targets::Required;
    std::size_t line_ = 1;
    std::size_t found_ = 0;  // patterns given so far
    bool hasTargets_ = false;
    bool decided_ = false;  // whether the first pattern has fixed hasTargets_
    bool started_ = false;
    bool done_ = false;
};

}  // namespace NorvelHost

#endif
