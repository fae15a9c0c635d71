/*
 * Turns the text of a training log into the points of an error curve and, where present, a test
 * error curve. Read takes one bounded line at a time; Cells splits it, the first non-blank line
 * fixes the columns, and each later one adds a point. Failures go through one helper that writes
 * the position and empties the curves, so a caller does not draw half a log.
 */
#include "ProgressLog.h"

#include <vector>

#include "NumberText.h"

namespace NorvelHost {

namespace {

// Blanks are dropped wherever they stand, and the carriage return of a Windows line end goes with
// them: "1, 0.5\r" gives "1" and "0.5". The result has at least one cell, and a trailing comma
// adds an empty one.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells(1);
    for (char c : line) {
        if (c == ',') {
            cells.emplace_back();
        } else if (c != ' ' && c != '\t' && c != '\r') {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

bool ProgressLog::Read(std::istream& in, const std::string& name, NorvelPictures::CurvePicture::Series& series,
                       std::string& error) {
    series.epochs.clear();
    series.errors.clear();
    series.testEpochs.clear();
    series.testErrors.clear();
    series.patterns = series.testPatterns = 0;
    std::size_t number = 0;
    bool header = false;
    std::size_t width = 0;
    // Columns by their names; a third column of another name is the test
    // error, as the first logs wrote it.
    std::size_t testColumn = 0;
    std::size_t patternsColumn = 0;
    std::size_t testPatternsColumn = 0;
    std::string line;
    // Returns false so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        series.epochs.clear();
        series.errors.clear();
        series.testEpochs.clear();
        series.testErrors.clear();
        return false;
    };
    auto count = [&](const std::string& cell, const char* what, std::size_t& value) {
        std::uint64_t n = 0;
        if (!NumberText::ParseUnsigned(cell, ~std::uint64_t{0}, n) || n == 0) {
            return fail(std::string("the ") + what + " \"" + cell + "\" is not a whole number from 1");
        }
        value = static_cast<std::size_t>(n);
        return true;
    };
    for (;;) {
        // Lines are read a character at a time up to a bound, so that a file
        // without line breaks cannot take up memory.
        line.clear();
        int c = 0;
        bool any = false;
        while ((c = in.get()) != std::char_traits<char>::eof() && c != '\n') {
            any = true;
            // A line of exactly the bound passes; one more character fails. The line is counted
            // here because the normal count comes only after it has been read whole.
            if (line.size() >= kMaxLineLength) {
                ++number;
                return fail("line longer than " + std::to_string(kMaxLineLength) + " characters");
            }
            line += static_cast<char>(c);
        }
        // Only an end of file with nothing before it stops the loop, so a last line without a line
        // break is still read.
        if (!any && c == std::char_traits<char>::eof()) break;
        ++number;
        const std::vector<std::string> cells = Cells(line);
        // Blank lines are skipped after being counted, which keeps the line numbers in errors true
        // to the file.
        if (cells.size() == 1 && cells[0].empty()) continue;
        if (!header) {
            header = true;
            if (cells.size() < 2 || cells.size() > 5 || cells[0] != "epoch") {
                return fail("not a training log: the first line must be \"epoch,error\" (and a test error column)");
            }
            width = cells.size();
            for (std::size_t i = 2; i < width; ++i) {
                // Column 0 is the epoch, so 0 can stand for "not in this log". With
                // "epoch,error,patterns,test_patterns" the positions become 2 and 3 and the test
                // column stays 0.
                std::size_t& column = cells[i] == "patterns"        ? patternsColumn
                                      : cells[i] == "test_patterns" ? testPatternsColumn
                                                                    : testColumn;
                // Refuses a column named twice, and an unknown name anywhere but third place.
                if (column != 0 || (&column == &testColumn && i != 2)) {
                    return fail("the column \"" + cells[i] + "\" is not one of a training log's");
                }
                column = i;
            }
            continue;
        }
        // A three-column log may leave the test cell out of a row altogether, comma included;
        // other rows must match the header's width.
        if (cells.size() != width && !(width == 3 && testColumn == 2 && cells.size() == 2)) {
            return fail("expected " + std::to_string(width) + " values separated by commas");
        }
        double epoch = 0, value = 0;
        if (!NumberText::ParseReal(cells[0], epoch)) return fail("the epoch \"" + cells[0] + "\" is not a number");
        if (!NumberText::ParseReal(cells[1], value)) return fail("the error \"" + cells[1] + "\" is not a number");
        series.epochs.push_back(epoch);
        series.errors.push_back(value);
        // The test curve keeps epochs of its own, so an epoch without a measurement leaves no
        // point and the two curves may differ in length.
        if (testColumn != 0 && testColumn < cells.size() && !cells[testColumn].empty()) {
            if (!NumberText::ParseReal(cells[testColumn], value)) {
                return fail("the test error \"" + cells[testColumn] + "\" is not a number");
            }
            series.testEpochs.push_back(epoch);
            series.testErrors.push_back(value);
        }
        // Each row overwrites the count, so the last row's stands.
        if (patternsColumn != 0 && !count(cells[patternsColumn], "pattern count", series.patterns)) return false;
        if (testPatternsColumn != 0 && !count(cells[testPatternsColumn], "test pattern count", series.testPatterns)) {
            return false;
        }
    }
    if (!header) return fail("empty: not a training log");
    // A read error ends the loop just as the end of the file does; only the stream's state tells
    // them apart.
    if (in.bad()) return fail("cannot be read");
    return true;
}

}  // namespace NorvelHost
