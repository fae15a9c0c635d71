/*
 * Splits a document that arrives in pieces of any size into tags, list cells, rows and list ends,
 * and reports each to the event handler. See feeds the characters to the method for the current
 * state, and the state lives in members, so a tag or cell may be cut anywhere between two calls. A
 * tag leads back to the text between tags unless StartList switches to reading cells; the '<'
 * after the cells leads through the list's end tag back outside. A false from the handler or a
 * passed length limit stops the scan.
 */
#include "NnmlScanner.h"

#include <exception>

#include "NnmlGrammar.h"

namespace Norvel {
namespace Nnml {

namespace {

std::string ReaderLimit(const char* what) {
    return std::string(what) + " longer than the reader's limit kNnmlMaxTextLength = " +
           std::to_string(kMaxTextLength) + " characters";
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string Scanner::At(const std::string& what) const {
    return "byte " + std::to_string(byte_) + " (line " + std::to_string(line_) + "): " + what;
}

// Returns false in every case, so that a caller can record the limit and stop in one statement.
bool Scanner::Limit(const std::string& what) {
    limit_ = At(what);
    return false;
}

// Returns `size` when the whole piece was taken, otherwise the position where the scan stopped;
// `byte_` is then not moved past that position either.
std::size_t Scanner::See(const char* data, std::size_t size) {
    std::size_t i = 0;
    try {
        for (; i < size; ++i, ++byte_) {
            const char c = data[i];
            // Taken before a line end is counted, so a '\n' belongs to the line it closes.
            at_ = line_;
            if (c == '\n') ++line_;
            bool ok = true;
            switch (state_) {
                case State::Tag: ok = InTag(c); break;
                case State::List: ok = InList(data, size, i); break;
                case State::ListEnd: ok = InListEnd(c); break;
                default: ok = BetweenTags(c); break;
            }
            if (!ok) return i;
        }
    } catch (const std::exception&) {
        // The reader meets the end of its input here, and the load fails.
        Limit("out of memory");
        return i;
    }
    return size;
}

void Scanner::StartList(std::size_t columns) {
    state_ = State::List;
    columns_ = columns;
    rowCells_ = 0;
    rowBytes_ = 0;
    cell_.clear();
    blankRun_ = true;
}

void Scanner::StartTag() {
    state_ = State::Tag;
    sawTag_ = sawText_ = true;
    tag_.clear();
    tagLine_ = line_;
    run_ = 0;
}

bool Scanner::InTag(char c) {
    if (c == '>') {
        // The state changes before the event, so a StartList called while the handler runs is not
        // undone on return.
        state_ = State::Outside;
        run_ = 0;
        return events_.OnTag(tag_);
    }
    if (DroppedInTag(c)) return true;
    if (++run_ > kMaxTextLength) {
        return Limit("a tag's text is longer than the reader's limit kNnmlMaxTextLength = " +
                     std::to_string(kMaxTextLength) + " characters");
    }
    tag_ += c;
    return true;
}

bool Scanner::Cell(const char* text, std::size_t size) {
    // The reader's limit on one row: all its cells together.
    rowBytes_ += size;
    if (rowBytes_ > kMaxTextLength) return Limit(ReaderLimit("a row of a list"));
    const std::size_t index = rowCells_++;
    // A row is the key and `columns_` cells, so with two columns the byte count restarts after the
    // third cell. `rowCells_` runs on until the line ends, which lets OnRowEnd see how many cells
    // the line really had.
    if (rowCells_ == columns_ + 1) rowBytes_ = 0;
    return events_.OnCell(text, size, index);
}

bool Scanner::InList(const char* data, std::size_t size, std::size_t& i) {
    const char c = data[i];
    const bool stop = EndsCell(c);
    const bool blank = stop || IsBlank(c);
    // Only for a cell that starts here; one begun in an earlier piece is already in `cell_` and
    // must be continued there.
    if (!blank && cell_.empty()) {
        // A cell that ends within this piece is seen where it lies.
        std::size_t j = i + 1;
        while (j < size && j - i <= kMaxTextLength && !EndsCell(data[j])) ++j;
        if (j < size && j - i <= kMaxTextLength) {
            sawText_ = true;
            blankRun_ = false;
            if (!Cell(data + i, j - i)) return false;
            // Stops on the cell's last character because the loop in See steps once more. A cell
            // from 10 up to a space at 14 adds 3 and sets `i` to 13. No line end can be skipped,
            // since it would have ended the cell.
            byte_ += j - 1 - i;
            i = j - 1;
            return true;
        }
    }
    if (stop && !cell_.empty()) {
        if (!Cell(cell_.data(), cell_.size())) return false;
        cell_.clear();
    }
    // Reported for a blank line as well, with a count of 0. The counters are cleared first, so the
    // next row starts fresh.
    if (c == '\n' || c == '<') {
        const std::size_t cells = rowCells_;
        rowCells_ = 0;
        rowBytes_ = 0;
        if (!events_.OnRowEnd(cells)) return false;
    }
    if (c == '<') {
        // The tag after a list is the list's end, read as the reader reads it.
        state_ = State::ListEnd;
        tag_.clear();
        listEndLonger_ = false;
        tagLine_ = line_;
        return true;
    }
    // The length limit applies to an unbroken run of blanks or of cell characters, so the count
    // restarts when one changes to the other.
    if (blank != blankRun_) run_ = 0;
    blankRun_ = blank;
    if (!blank) {
        cell_ += c;
        sawText_ = true;
    }
    if (++run_ > kMaxTextLength) return Limit(ReaderLimit(blank ? "blanks in a list" : "a list cell"));
    return true;
}

bool Scanner::InListEnd(char c) {
    if (c != '>') {
        // Characters past the kept ones are only noted, so an end tag of any length takes no more
        // memory.
        if (tag_.size() < kListEndKept) {
            tag_ += c;
        } else {
            listEndLonger_ = true;
        }
        return true;
    }
    state_ = State::Outside;
    run_ = 0;
    return events_.OnListEnd(tag_, listEndLonger_);
}

bool Scanner::BetweenTags(char c) {
    if (c == '<') {
        StartTag();
        return true;
    }
    if (!IsBlank(c)) {
        sawText_ = true;
        // Before the first tag, the reader looks for one.
        if (sawTag_ && !events_.OnText()) return false;
    }
    // Between tags a document has line ends; anything longer cannot be one.
    if (++run_ > kMaxTextLength) return Limit(ReaderLimit("text between two tags"));
    return true;
}

}  // namespace Nnml
}  // namespace Norvel
