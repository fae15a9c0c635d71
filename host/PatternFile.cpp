/*
 * Parses a pattern stream one character at a time into patterns of inputs and optional targets.
 * Read pulls bytes straight from the stream buffer, splits each line into values, checks their
 * number and stores a Pattern, while a running line number feeds the error messages. The first
 * line with values settles whether the file holds targets, and later lines are measured against
 * that. Failures reported through the local fail helper also drop the patterns gathered so far.
 */
#include "PatternFile.h"

#include <streambuf>

#include "NumberText.h"

namespace NorvelHost {

namespace {

// The carriage return counts as blank, so lines ending in CR LF read like those ending in LF; the
// line feed is left out because it ends the line.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Where(const std::string& name, std::size_t line) { return name + ":" + std::to_string(line) + ": "; }

std::string Count(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

std::string Values(std::size_t n) { return Count(n, "value"); }

// What a printable excerpt of a bad value looks like in a message.
std::string Quoted(const std::string& token) {
    std::string shown;
    for (const char c : token) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            shown += c;
        } else {
            // Control and non-ASCII bytes become two hexadecimal digits, high half first: byte
            // 0xe9 is shown as \xe9.
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[u >> 4];
            shown += digits[u & 15];
        }
    }
    return "'" + shown + "'";
}

}  // namespace

bool PatternFile::Read(std::istream& in, const std::string& name, std::size_t inputs, std::size_t outputs,
                       Targets targets, std::string& error) {
    patterns_.clear();
    hasTargets_ = false;
    // With 2 inputs and 1 output, full is 3: a line of 2 values holds inputs only, a line of 3
    // also holds the target.
    const std::size_t full = inputs + outputs;
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr) {
        error = name + ": cannot be read";
        return false;
    }

    bool decided = false;  // whether the first pattern has fixed hasTargets_
    std::size_t line = 1;
    std::vector<double> values;
    std::string token;
    bool lineEnded = false;
    // Captures line by reference, so the message names the line being read at the moment of the
    // failure.
    auto fail = [&](const std::string& what) {
        error = Where(name, line) + what;
        patterns_.clear();
        hasTargets_ = false;
        return false;
    };

    while (true) {
        // One line: leading blanks, then a comment, nothing, or values.
        values.clear();
        std::size_t count = 0;
        bool content = false;
        bool comment = false;
        bool afterComma = false;  // a comma with no value after it yet
        int c = buffer->sbumpc();
        // End of input here means that the previous line ended in a line feed or the stream was
        // empty; no further line is counted.
        const bool atEnd = c == std::char_traits<char>::eof();
        if (atEnd) break;
        while (true) {
            if (c == std::char_traits<char>::eof() || c == '\n') {
                lineEnded = c == '\n';
                break;
            }
            if (comment) {
                c = buffer->sbumpc();
                continue;
            }
            if (IsBlank(c)) {
                c = buffer->sbumpc();
                continue;
            }
            // A '#' opens a comment only before the first value. Later in the line it belongs to a
            // value, so "1 2 # x" fails with '#' as not a number.
            if (c == '#' && !content) {
                comment = true;
                c = buffer->sbumpc();
                continue;
            }
            if (c == ',') {
                // Blanks around a comma are harmless, as in "1 , 2", but ",1" and "1,,2" are
                // refused here and "1," after the loop.
                if (!content || afterComma) return fail("empty value before ','");
                afterComma = true;
                c = buffer->sbumpc();
                continue;
            }
            // A value: everything up to the next separator.
            content = true;
            afterComma = false;
            token.clear();
            bool tooLong = false;
            while (c != std::char_traits<char>::eof() && c != '\n' && c != ',' && !IsBlank(c)) {
                // Characters beyond the limit are consumed but not stored, so the token stays
                // bounded; 100 characters still pass to ParseReal, and the 101st sets tooLong.
                if (token.size() < kMaxValueLength) {
                    token += static_cast<char>(c);
                } else {
                    tooLong = true;
                }
                c = buffer->sbumpc();
            }
            if (tooLong) return fail("value " + Quoted(token.substr(0, 20)) + "... is too long");
            double v = 0.0;
            if (!NumberText::ParseReal(token, v)) return fail(Quoted(token) + " is not a number");
            ++count;
            // Surplus values are counted for the message but not kept, which bounds the memory a
            // very long line can take.
            if (count <= full) values.push_back(v);
        }
        if (afterComma) return fail("empty value after ','");
        if (content) {
            const bool withTargets = count == full && outputs > 0;
            const bool withoutTargets = count == inputs;
            bool ok = false;
            if (targets == Targets::Required) {
                ok = count == full;
            } else if (!decided) {
                ok = withTargets || withoutTargets;
            } else {
                ok = hasTargets_ ? count == full : count == inputs;
            }
            if (!ok) {
                std::string expected;
                if (targets == Targets::Required) {
                    expected = Values(full) + " (" + Count(inputs, "input") + " and " + Count(outputs, "target") + ")";
                } else if (decided) {
                    expected = hasTargets_ ? Values(full) + " (inputs and targets, as the first pattern)"
                                           : Values(inputs) + " (inputs only, as the first pattern)";
                } else {
                    expected = Values(inputs) + " (inputs) or " + Values(full) + " (inputs and targets)";
                }
                return fail("expected " + expected + ", found " + std::to_string(count));
            }
            if (!decided) {
                // The outputs test matters when there are none: full then equals inputs, and the
                // file counts as having no targets.
                hasTargets_ = count == full && outputs > 0;
                decided = true;
            }
            Pattern p;
            p.line = line;
            // The count check above guarantees that values holds exactly inputs or full numbers,
            // so both ranges lie within it.
            p.inputs.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(inputs));
            if (hasTargets_) p.targets.assign(values.begin() + static_cast<std::ptrdiff_t>(inputs), values.end());
            patterns_.push_back(std::move(p));
        }
        // A last line without a line feed has been handled by now; another round would only find
        // the end of input.
        if (!lineEnded) break;
        ++line;
    }
    if (in.bad()) {
        error = name + ": read error";
        patterns_.clear();
        return false;
    }
    if (patterns_.empty()) {
        error = name + ": holds no patterns";
        return false;
    }
    return true;
}

}  // namespace NorvelHost
