#ifndef NORVEL_NNML_SCANNER_H
#define NORVEL_NNML_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace Norvel {
namespace Nnml {

// A document as it streams in, cut as the reader cuts it (NnmlGrammar.h):
// tags, the cells of a list, the tag that ends a list, and the text between
// tags, each within the reader's limits. See takes the pieces as they come
// and tells its Events as each thing ends; a cell, a tag or a list's end cut
// between two pieces is told once, whole. An event that answers false, or
// a limit passed, ends the input there: the reader meets its end.
class Scanner {
public:
    class Events {
    public:
        virtual ~Events() = default;
        // A tag's text from '<' to '>', line ends dropped; TagLine() is its
        // line. The handler calls StartList when the cells of a list follow
        // (after "ParList"), Stop where the reader stops reading.
        virtual bool OnTag(const std::string& text) = 0;
        // The `index`-th cell (0: the row key) on the current line of a
        // list; CellLine() is its line.
        virtual bool OnCell(const char* text, std::size_t size, std::size_t index) = 0;
        // A line end, or the '<' that ends the list, after `cells` cells on
        // the line.
        virtual bool OnRowEnd(std::size_t cells) = 0;
        // The tag after a list as the reader keeps it: its first
        // kListEndKept characters (line ends included), and whether it is
        // longer.
        virtual bool OnListEnd(const std::string& kept, bool longer) = 0;
        // A character between tags that is not blank, after the first tag,
        // at Line().
        virtual bool OnText() = 0;
    };

    explicit Scanner(Events& events) : events_(events) {}

    // Sees the next piece; returns how many of its bytes the reader may have.
    std::size_t See(const char* data, std::size_t size);

    // From OnTag: a list follows, each row the key and `columns` cells.
    void StartList(std::size_t columns);
    // The reader reads no further: whatever follows is after the document.
    void Stop() { stopped_ = true; }
    bool Stopped() const { return stopped_; }

    std::uint64_t Byte() const { return byte_; }
    std::uint64_t Line() const { return line_; }
    std::uint64_t TagLine() const { return tagLine_; }
    std::uint64_t CellLine() const { return at_; }
    bool SawText() const { return sawText_; }
    bool SawTag() const { return sawTag_; }
    // The limit that ended the input, as "byte N (line L): what"; empty
    // when none did.
    const std::string& LimitPassed() const { return limit_; }
    // "byte N (line L): what" at the current position.
    std::string At(const std::string& what) const;

private:
    enum class State { Outside, Tag, List, ListEnd };

    bool Limit(const std::string& what);
    void StartTag();
    bool InTag(char c);
    bool InList(const char* data, std::size_t size, std::size_t& i);
    bool InListEnd(char c);
    bool BetweenTags(char c);
    bool Cell(const char* text, std::size_t size);

    Events& events_;
    State state_ = State::Outside;
    bool stopped_ = false;
    std::uint64_t byte_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t at_ = 1;  // the line of the character being seen
    std::uint64_t tagLine_ = 1;
    std::size_t run_ = 0;  // characters of the current tag text, cell, blanks, or text between tags
    bool blankRun_ = false;
    std::string tag_;
    bool listEndLonger_ = false;
    std::string cell_;
    std::size_t columns_ = 0;
    std::size_t rowCells_ = 0;
    std::size_t rowBytes_ = 0;
    bool sawText_ = false;
    bool sawTag_ = false;
    std::string limit_;
};

}  // namespace Nnml
}  // namespace Norvel

#endif
