/*
 * Turns a text stream into numeric patterns, one for each successful call of Next after Begin has
 * set up the state. Next takes one of three routes: prepared rows when a preparation is set, pairs
 * of lines once the first data line proves to be a FANN header, and otherwise one pattern per
 * line. The routes share line_, found_ and done_, and the first pattern settles whether a plain
 * file has targets. A false result with an empty error means there is nothing more to read; with
 * text it is a failure. Read drives Next and stores what it gives.
 */
#include "PatternFile.h"

#include <algorithm>
#include <cmath>
#include <streambuf>
#include <string>
#include <vector>

#include "NumberText.h"
#include "PreparedRows.h"

namespace NorvelHost {

namespace {

// A carriage return counts as blank, so lines ending in CR LF split like lines ending in LF alone.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Where(const std::string& name, std::size_t line) { return name + ":" + std::to_string(line) + ": "; }

std::string Count(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

std::string ValueCount(std::size_t n) { return Count(n, "value"); }

std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// What a printable excerpt of a bad value looks like in a message.
std::string Quoted(const char* token, std::size_t size) {
    std::string shown;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = token[i];
        // Unsigned, so that a byte above 0x7f gives digit indices from 0 to 15: 0xc3 is shown as
        // \xc3, where a negative char would index outside the table.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            shown += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[u >> 4];
            shown += digits[u & 15];
        }
    }
    return "'" + shown + "'";
}

using Traits = std::char_traits<char>;

// One line of a file as SplitLine leaves it.
struct Line {
    std::vector<double> values;  // the first `keep` values
    std::size_t count = 0;       // values on the line; 0 for a blank or comment line
    bool ended = false;          // by a line feed, not by the end of input
};

// Reads one value from `c` on, up to the next separator, which is left in
// `c`. False, with `what` set, for a value that is not a number, or that is
// too long: refused as soon as it passes the limit, so that a line without
// an end costs neither memory nor time.
bool ReadValue(std::streambuf& buffer, int& c, double& value, std::string& what) {
    char token[PatternFile::kMaxValueLength];
    token[0] = '\0';
    std::size_t length = 0;
    while (c != Traits::eof() && c != '\n' && c != ',' && !IsBlank(c)) {
        if (length == PatternFile::kMaxValueLength) {
            what = "value " + Quoted(token, 20) + "... is too long (a value has at most " +
                   std::to_string(PatternFile::kMaxValueLength) + " characters)";
            return false;
        }
        token[length++] = static_cast<char>(c);
        c = buffer.sbumpc();
    }
    if (!NumberText::ParseReal(token, length, value)) {
        what = Quoted(token, length) + " is not a number";
        return false;
    }
    return true;
}

// Splits the line that starts with `c` (not the end of input): leading
// blanks, then a comment, nothing, or values separated by blanks or commas.
// False, with `what` set, for a value that cannot be read or an empty one
// between commas.
bool SplitLine(std::streambuf& buffer, int c, std::size_t keep, Line& line, std::string& what) {
    line.values.clear();
    line.count = 0;
    bool comment = false;
    bool afterComma = false;  // a comma with no value after it yet
    while (c != Traits::eof() && c != '\n') {
        if (comment || IsBlank(c)) {
            c = buffer.sbumpc();
        } else if (c == '#' && line.count == 0) {
            // Only a '#' before the first value starts a comment; after one, as in "1 2 # x", it
            // is read as a value and refused.
            comment = true;
            c = buffer.sbumpc();
        } else if (c == ',') {
            // A comma needs a value before it: ",1" fails at once and "1,,2" at its second comma.
            // Blanks around a comma do no harm, as they leave afterComma alone.
            if (line.count == 0 || afterComma) {
                what = "empty value before ','";
                return false;
            }
            afterComma = true;
            c = buffer.sbumpc();
        } else {
            afterComma = false;
            double v = 0.0;
            if (!ReadValue(buffer, c, v, what)) return false;
            // Counting goes on past keep while storing stops, so a message can tell the true
            // number of values and an overlong line does not grow the vector.
            if (++line.count <= keep) line.values.push_back(v);
        }
    }
    line.ended = c == '\n';
    if (afterComma) {
        what = "empty value after ','";
        return false;
    }
    return true;
}

// Whether a line of `count` values fits the file's form: with required
// targets inputs and targets; otherwise what the first pattern (`decided`)
// chose, or before it either form. Otherwise `what` says what was expected.
bool CheckCount(std::size_t count, std::size_t inputs, std::size_t outputs, PatternFile::Targets targets,
                bool decided, bool hasTargets, std::string& what) {
    const std::size_t full = inputs + outputs;
    std::string expected;
    if (targets == PatternFile::Targets::Labels) {
        // Before the first pattern is accepted the number of labels is open. The test count >=
        // inputs comes first because the subtraction is unsigned and would wrap for a short line.
        if (decided ? count == full : count >= inputs && count - inputs <= PatternFile::kMaxLabelColumns) return true;
        expected = decided ? ValueCount(full) + " (inputs" + (outputs > 0 ? " and " + Count(outputs, "label") : "") +
                                 ", as the first pattern)"
                           : ValueCount(inputs) + " (inputs), then at most " +
                                 std::to_string(PatternFile::kMaxLabelColumns) + " labels";
    } else if (targets == PatternFile::Targets::Required) {
        if (count == full) return true;
        expected = ValueCount(full) + " (" + Count(inputs, "input") + " and " + Count(outputs, "target") + ")";
    } else if (decided) {
        if (count == (hasTargets ? full : inputs)) return true;
        expected = hasTargets ? ValueCount(full) + " (inputs and targets, as the first pattern)"
                              : ValueCount(inputs) + " (inputs only, as the first pattern)";
    } else {
        if ((count == full && outputs > 0) || count == inputs) return true;
        expected = ValueCount(inputs) + " (inputs) or " + ValueCount(full) + " (inputs and targets)";
    }
    what = "expected " + expected + ", found " + std::to_string(count);
    return false;
}

// Whether a line is the first line of a FANN training file: three whole
// numbers, patterns, inputs and outputs.
bool FannHeader(const Line& line, std::size_t& patterns, std::size_t& inputs, std::size_t& outputs) {
    if (line.count != 3 || line.values.size() < 3) return false;
    for (double v : line.values) {
        // The upper limit, the largest 32-bit value, keeps the casts below within range. "4 2 1"
        // passes as four patterns of two inputs and one output; "4 2.5 1" is no header.
        if (!(v >= 0.0 && v <= 4294967295.0 && v == std::floor(v))) return false;
    }
    patterns = static_cast<std::size_t>(line.values[0]);
    inputs = static_cast<std::size_t>(line.values[1]);
    outputs = static_cast<std::size_t>(line.values[2]);
    return inputs > 0 && outputs > 0;
}

}  // namespace

PatternFile::PatternFile() = default;
PatternFile::~PatternFile() = default;
PatternFile::PatternFile(PatternFile&&) noexcept = default;
PatternFile& PatternFile::operator=(PatternFile&&) noexcept = default;

// Only a pointer to the stream is kept, so the stream must outlive the calls of Next. preparation_
// is left as it is, so one set earlier stays in force.
void PatternFile::Begin(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs,
                        Targets targets) {
    patterns_.Reset(inputs, 0);
    in_ = &in;
    buffer_ = in.rdbuf();
    name_ = name;
    inputs_ = inputs;
    // Label columns are counted on the first pattern.
    outputs_ = targets == Targets::Labels ? 0 : outputs;
    targets_ = targets;
    line_ = 1;
    found_ = 0;
    hasTargets_ = false;
    decided_ = false;
    started_ = false;
    done_ = false;
    passedBound_ = false;
    interrupted_ = false;
    prepared_.reset();
    fann_ = false;
    recognised_ = false;
    fannPatterns_ = 0;
    pending_.reset();
}

bool PatternFile::Fail(const std::string& what, std::string& error) {
    done_ = true;
    // A line cut short by a signal is no fault of the file.
    if (Stopped()) {
        interrupted_ = true;
        error = name_ + ": interrupted";
        return false;
    }
    error = Where(name_, line_) + what;
    return false;
}

bool PatternFile::SkipByteOrderMark(std::string& error) {
    started_ = true;
    // A UTF-8 byte-order mark, as some editors write one.
    if (buffer_->sgetc() != 0xEF) return true;
    // The first byte was only peeked at, so a file without a mark loses nothing. From here on the
    // bytes are consumed, and 0xEF must go on with 0xBB 0xBF.
    buffer_->sbumpc();
    const int b = buffer_->sbumpc();
    const int c = buffer_->sbumpc();
    return (b == 0xBB && c == 0xBF) || Fail("the file starts with bytes that are not text", error);
}

bool PatternFile::Next(Pattern& pattern, std::string& error) {
    error.clear();
    if (done_) return false;
    if (buffer_ == nullptr) {
        done_ = true;
        error = name_ + ": cannot be read";
        return false;
    }
    // Taken before the byte-order mark is looked at, so PreparedRows gets the stream from its
    // first byte.
    if (preparation_ != nullptr) return NextPrepared(pattern, error);
    if (!started_ && !SkipByteOrderMark(error)) return false;
    // Tested before pending_: in a FANN file the line read ahead is the first line of inputs, and
    // ReadDataLine hands it out.
    if (fann_) return NextFann(pattern, error);
    std::string what;
    if (pending_) {
        // The line read ahead while recognising the file: a pattern like any.
        DataLine ahead = std::move(*pending_);
        pending_.reset();
        if (!CheckCount(ahead.count, inputs_, outputs_, targets_, decided_, hasTargets_, what)) {
            done_ = true;
            // line_ still stands at the first pattern, so the message takes the number kept with
            // the line.
            error = Where(name_, ahead.number) + what;
            return false;
        }
        pattern.line = ahead.number;
        pattern.inputs.assign(ahead.values.begin(), ahead.values.begin() + static_cast<std::ptrdiff_t>(inputs_));
        pattern.targets.clear();
        if (hasTargets_) {
            pattern.targets.assign(ahead.values.begin() + static_cast<std::ptrdiff_t>(inputs_),
                                   ahead.values.begin() + static_cast<std::ptrdiff_t>(inputs_ + outputs_));
        }
        ++found_;
        line_ = ahead.number + 1;
        if (!ahead.ended) done_ = true;
        return true;
    }
    Line line;
    for (;; ++line_) {
        const int c = buffer_->sbumpc();
        if (c == Traits::eof()) break;
        // Values to store: before the first labelled pattern, as many labels as are allowed, later
        // the known columns. Three at least, so that FannHeader sees a whole header even for a
        // network of one input and one output.
        const std::size_t keep = std::max<std::size_t>(
            inputs_ + (targets_ == Targets::Labels && !decided_ ? kMaxLabelColumns : outputs_), 3);
        if (!SplitLine(*buffer_, c, keep, line, what)) return Fail(what, error);
        // Labels follow the inputs of a paradigm without targets: no FANN file.
        if (line.count > 0 && !recognised_ && targets_ != Targets::Labels) {
            // Set before the attempt, so that only the first data line can be a header; a later "4
            // 2 1" is checked as a pattern.
            recognised_ = true;
            bool fann = false;
            DataLine first;
            first.values = line.values;
            first.count = line.count;
            first.ended = line.ended;
            if (!Recognise(first, fann, what)) return Fail(what, error);
            if (fann) return NextFann(pattern, error);
        }
        if (line.count > 0 && !CheckCount(line.count, inputs_, outputs_, targets_, decided_, hasTargets_, what)) {
            return Fail(what, error);
        }
        if (line.count > 0) {
            // A last line without a line feed may have been cut by the signal: "0.12" could be the
            // start of "0.125" and would pass as a number.
            if (!line.ended && Stopped()) return Fail("", error);
            if (!decided_) {
                // With 4 inputs, a first line of 6 values makes outputs_ 2, and each later line
                // must then have 6.
                if (targets_ == Targets::Labels) outputs_ = line.count - inputs_;
                // Without the test for outputs_ a network with no outputs would claim targets,
                // since inputs_ + 0 matches its lines.
                hasTargets_ = line.count == inputs_ + outputs_ && outputs_ > 0;
                decided_ = true;
            }
            pattern.line = line_;
            pattern.inputs.assign(line.values.begin(), line.values.begin() + static_cast<std::ptrdiff_t>(inputs_));
            pattern.targets.clear();
            if (hasTargets_) {
                pattern.targets.assign(line.values.begin() + static_cast<std::ptrdiff_t>(inputs_),
                                       line.values.begin() + static_cast<std::ptrdiff_t>(inputs_ + outputs_));
            }
            ++found_;
            // The next call starts on the next line (or on the line read
            // ahead); a last line without a line end leaves nothing to read.
            if (pending_) return true;
            if (line.ended) {
                ++line_;
            } else {
                done_ = true;
            }
            return true;
        }
        if (!line.ended) break;
    }
    done_ = true;
    // Asked first, because a signal can end the input early and the result must not pass for the
    // proper end of the file.
    if (Stopped()) {
        interrupted_ = true;
        error = name_ + ": interrupted";
        return false;
    }
    if (in_ != nullptr && in_->bad()) {
        error = name_ + ": read error";
        return false;
    }
    if (found_ == 0) error = name_ + ": holds no patterns";
    return false;
}

// Decides whether the first data line is a FANN header. True with fann unset means a plain file,
// false a fault described in what. For 4 inputs and 2 outputs, "10 4 2" cannot be a pattern and is
// a header at once. For 2 inputs and 1 output, "4 2 1" can be both, and the next data line
// decides: two values make it a header, three a pattern.
bool PatternFile::Recognise(const DataLine& line, bool& fann, std::string& what) {
    std::size_t patterns = 0;
    std::size_t inputs = 0;
    std::size_t outputs = 0;
    Line header;
    header.values = line.values;
    header.count = line.count;
    if (!FannHeader(header, patterns, inputs, outputs)) return true;
    std::string ignored;
    const bool plain = CheckCount(3, inputs_, outputs_, targets_, decided_, hasTargets_, ignored);
    const bool shape = inputs == inputs_ && outputs == outputs_;
    if (!shape) {
        if (plain) return true;
        what = "the first line of a FANN training file for " + Count(inputs, "input") + " and " +
               Count(outputs, "output") + ", but the network has " + Count(inputs_, "input") + " and " +
               Count(outputs_, "output");
        return false;
    }
    fann = !plain;
    if (plain) {
        // Three values fit a pattern too: the next line tells. A FANN file
        // goes on with a line of inputs alone.
        const std::size_t headerLine = line_;
        const bool ended = line.ended;
        if (ended) {
            ++line_;
            auto ahead = std::make_unique<DataLine>();
            std::string fault;
            if (ReadDataLine(*ahead, fault)) {
                fann = ahead->count == inputs;
                pending_ = std::move(ahead);
            } else if (!fault.empty()) {
                what = fault;
                return false;
            }
        }
        // Reading ahead has moved line_; it goes back so that the first pattern is reported under
        // its own line.
        if (!fann) {
            // A plain file after all: the first line is its first pattern.
            line_ = headerLine;
            return true;
        }
    }
    fann_ = true;
    fannPatterns_ = patterns;
    hasTargets_ = true;
    decided_ = true;
    if (line.ended && !pending_) ++line_;
    // A header without a line feed ends the input; NextFann then compares no patterns with the
    // number announced.
    if (!line.ended) done_ = true;
    return true;
}

// Gives the next line that holds values, skipping blank and comment lines, the one read ahead
// first. False has two meanings: with what empty the input has ended, otherwise a value could not
// be read, and line_ is the line at fault.
bool PatternFile::ReadDataLine(DataLine& out, std::string& what) {
    what.clear();
    if (pending_) {
        out = std::move(*pending_);
        pending_.reset();
        return true;
    }
    Line line;
    const std::size_t keep = std::max<std::size_t>(inputs_ + outputs_, 3);
    for (;; ++line_) {
        const int c = buffer_->sbumpc();
        if (c == Traits::eof()) return false;
        if (!SplitLine(*buffer_, c, keep, line, what)) return false;
        if (line.count > 0) {
            out.values.swap(line.values);
            out.count = line.count;
            out.number = line_;
            out.ended = line.ended;
            if (line.ended) ++line_;
            return true;
        }
        if (!line.ended) return false;
    }
}

// Builds one pattern from two data lines, inputs then targets. Both are read and counted before
// pattern is touched, so a fault leaves it as it was.
bool PatternFile::NextFann(Pattern& pattern, std::string& error) {
    DataLine in;
    std::string what;
    auto fail = [&](std::size_t number, const std::string& text) {
        done_ = true;
        if (Stopped()) {
            interrupted_ = true;
            error = name_ + ": interrupted";
        } else {
            error = number > 0 ? Where(name_, number) + text : name_ + ": " + text;
        }
        return false;
    };
    const bool got = !done_ && ReadDataLine(in, what);
    if (!what.empty()) return fail(line_, what);
    if (!got) {
        done_ = true;
        if (Stopped()) return fail(0, "");
        // The end is proper only if as many pairs were read as announced: a header "4 2 1"
        // followed by three pairs is an error.
        if (found_ == fannPatterns_) {
            if (found_ == 0) error = name_ + ": holds no patterns";
            return false;
        }
        return fail(0, "holds " + Count(found_, "pattern") + ", its first line (FANN's) says " +
                           std::to_string(fannPatterns_));
    }
    if (found_ == fannPatterns_) {
        return fail(in.number, "more than the " + Count(fannPatterns_, "pattern") + " that its first line announces");
    }
    if (in.count != inputs_) {
        return fail(in.number, "expected the " + ValueCount(inputs_) + " of pattern " + std::to_string(found_ + 1) +
                                   "'s inputs (FANN's form: a line of inputs, a line of outputs), found " +
                                   std::to_string(in.count));
    }
    DataLine out;
    // Inputs on a line without a line feed were the last thing in the file, so no outputs can
    // follow.
    if (!in.ended || !ReadDataLine(out, what)) {
        if (!what.empty()) return fail(line_, what);
        return fail(in.number, "the inputs of pattern " + std::to_string(found_ + 1) + " have no line of outputs");
    }
    if (out.count != outputs_) {
        return fail(out.number, "expected the " + ValueCount(outputs_) + " of pattern " + std::to_string(found_ + 1) +
                                    "'s outputs, found " + std::to_string(out.count));
    }
    pattern.line = in.number;
    pattern.inputs.assign(in.values.begin(), in.values.begin() + static_cast<std::ptrdiff_t>(inputs_));
    pattern.targets.assign(out.values.begin(), out.values.begin() + static_cast<std::ptrdiff_t>(outputs_));
    ++found_;
    // With the announced number reached, the next call ends without an error; short of it, done_
    // stays unset so that the next call reports the shortfall.
    if (!out.ended) done_ = found_ == fannPatterns_ ? true : done_;
    return true;
}

// Hands out the rows that PreparedRows makes from the stream. The first call starts it and
// compares the preparation's widths with the network's, so a preparation made for another shape
// fails before its first row.
bool PatternFile::NextPrepared(Pattern& pattern, std::string& error) {
    if (!started_) {
        started_ = true;
        prepared_ = std::make_unique<PreparedRows>();
        if (!prepared_->Begin(*in_, name_, *preparation_, targets_ == Targets::Required, error)) {
            done_ = true;
            return false;
        }
        if (preparation_->InputWidth() != inputs_ || preparation_->OutputWidth() != outputs_) {
            done_ = true;
            error = name_ + ": the preparation gives " + Count(preparation_->InputWidth(), "input") + " and " +
                    Count(preparation_->OutputWidth(), "output") + ", the network has " + Count(inputs_, "input") +
                    " and " + Count(outputs_, "output");
            return false;
        }
        hasTargets_ = prepared_->HasTargets();
        decided_ = true;
    }
    std::uint64_t line = 0;
    if (prepared_->Next(pattern.inputs, pattern.targets, line, error)) {
        pattern.line = static_cast<std::size_t>(line);
        ++found_;
        return true;
    }
    done_ = true;
    if (Stopped()) {
        interrupted_ = true;
        error = name_ + ": interrupted";
        return false;
    }
    // An error from PreparedRows is kept; a file that gave rows ends with error empty.
    if (error.empty() && found_ == 0) error = name_ + ": holds no rows";
    return false;
}

bool PatternFile::Read(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs,
                       Targets targets, std::string& error) {
    Begin(in, name, inputs, outputs, targets);
    Pattern p;
    while (Next(p, error)) {
        // The width of the targets is known only now: the first pattern has set hasTargets_, and
        // with labels outputs_ too. While the store is empty a reset loses nothing.
        if (patterns_.Size() == 0) patterns_.Reset(inputs, hasTargets_ ? outputs_ : 0);
        const PatternStore::Added added = patterns_.Add(p.inputs, p.targets, p.line);
        if (added == PatternStore::Added::Yes) continue;
        passedBound_ = added == PatternStore::Added::OverBound;
        error = Where(name_, p.line) +
                (passedBound_ ? "the patterns would take more than " + Mebibytes(patterns_.Bound()) +
                                    ", the bound of a pattern set held in memory"
                              : std::string("no memory for more patterns"));
        done_ = true;
        break;
    }
    // A failure at a late pattern discards the earlier ones too, so that no partial set is left.
    if (!error.empty()) {
        patterns_.Reset(inputs, 0);
        hasTargets_ = false;
        return false;
    }
    return true;
}

}  // namespace NorvelHost
