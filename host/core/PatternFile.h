#ifndef NORVEL_HOST_PATTERNFILE_H
#define NORVEL_HOST_PATTERNFILE_H

#include <csignal>
#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "PatternStore.h"

namespace NorvelHost {

// The patterns of a text file: one pattern per line, values separated by
// blanks or commas, blank lines and lines starting with '#' ignored, a UTF-8
// byte-order mark at the start skipped. Each line holds the input values
// and, where the file has them, the targets. FANN's training files are read
// as they are, recognised by their first line ("patterns inputs outputs",
// then inputs and outputs on lines of their own), and with a preparation
// (SetPreparation) the file is a raw CSV file whose rows it turns into
// patterns. The file is read as it comes:
// Next gives each pattern as soon as its line has been read, so that a
// command that needs no pattern twice holds one at a time; Read keeps them
// all, compactly and within a bound (PatternStore).
class PreparedRows;
class Preparation;

class PatternFile {
public:
    PatternFile();
    ~PatternFile();
    PatternFile(PatternFile&&) noexcept;
    PatternFile& operator=(PatternFile&&) noexcept;

    // One pattern as Next gives it; its vectors keep their room from call
    // to call, so that reading the next pattern allocates nothing.
    struct Pattern {
        std::vector<double> inputs;
        std::vector<double> targets;  // empty when the file holds no targets
        std::size_t line = 0;         // 1-based line of the file
    };

    // Required, Optional: each line holds the inputs and then the targets of
    // the output layer's nodes (Optional: or the inputs alone). Labels, for
    // a network that learns without targets: the inputs, then columns that
    // the network is not given (a class per line, or one-hot), as many on
    // every line as on the first; Next gives them as the targets.
    enum class Targets { Required, Optional, Labels };
    // The most label columns a line may have.
    static constexpr std::size_t kMaxLabelColumns = 4096;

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

    // Reads every pattern of `in` (Begin, then Next to the end) into
    // Patterns(). On failure the patterns read so far are dropped; a file
    // whose patterns would pass the bound (SetBound) fails at the line that
    // passes it.
    bool Read(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs, Targets targets,
              std::string& error);
    // Bytes that Read may hold (PatternStore::kDefaultBound unless set; 0: none).
    void SetBound(std::size_t bytes) { patterns_.SetBound(bytes); }
    // Whether the last failure of Read was the bound.
    bool PassedBound() const { return passedBound_; }

    // A read that meets the end of its input while *flag is set was cut
    // short by a signal: it fails ("name: interrupted"), whatever it had
    // read, rather than take the cut as the end of the file.
    void StopWhen(const volatile std::sig_atomic_t* flag) { stop_ = flag; }
    bool Interrupted() const { return interrupted_; }

    // Read the file as raw CSV rows through `preparation` (null: a pattern
    // file), from the next Begin on; it must outlive the reading.
    void SetPreparation(const Preparation* preparation) { preparation_ = preparation; }
    // Whether the file read is one of FANN's training files.
    bool Fann() const { return fann_; }

    const PatternStore& Patterns() const { return patterns_; }
    bool HasTargets() const { return hasTargets_; }
    // The columns after the inputs, once the first pattern has decided them.
    std::size_t TargetColumns() const { return hasTargets_ ? outputs_ : 0; }

private:
    bool Fail(const std::string& what, std::string& error);
    bool SkipByteOrderMark(std::string& error);
    bool Stopped() const { return stop_ != nullptr && *stop_ != 0; }
    bool NextPrepared(Pattern& pattern, std::string& error);
    // The next line that holds values, or false at the end (`what` empty)
    // or on a fault (`what` set, the line it is on in line_).
    struct DataLine {
        std::vector<double> values;
        std::size_t count = 0;
        std::size_t number = 0;
        bool ended = false;
    };
    bool ReadDataLine(DataLine& line, std::string& what);
    bool NextFann(Pattern& pattern, std::string& error);
    // Decides at the first line whether the file is FANN's (reading one
    // line ahead where the first could be a pattern too).
    bool Recognise(const DataLine& first, bool& fann, std::string& what);

    PatternStore patterns_;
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
    bool passedBound_ = false;
    bool interrupted_ = false;
    const volatile std::sig_atomic_t* stop_ = nullptr;
    const Preparation* preparation_ = nullptr;
    std::unique_ptr<PreparedRows> prepared_;
    bool fann_ = false;
    bool recognised_ = false;
    std::size_t fannPatterns_ = 0;  // what its first line announces
    std::unique_ptr<DataLine> pending_;  // a line read ahead to recognise the file
};

}  // namespace NorvelHost

#endif
