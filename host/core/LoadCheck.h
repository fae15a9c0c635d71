#ifndef NORVEL_HOST_LOADCHECK_H
#define NORVEL_HOST_LOADCHECK_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Coverage.h"
#include "NnmlGrammar.h"
#include "NnmlScanner.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// Watches an NNML document as it is read, and afterwards checks it against
// the network the reader gave. The reader is lenient by design (cells that
// are not numbers read as 0, rows that are short or long shift the cells,
// unknown elements and attributes pass the element over, the first of two
// Par lines wins); a program that reports a load as done must not be. The
// watcher cuts the bytes with the reader's scanner and decides what they
// are with its grammar (NnmlScanner.h, NnmlGrammar.h), so that both read
// one document.
//
// While reading (See): text outside any tag, a tag's text, a list row longer
// than the reader takes, or more elements open than it takes, end the input
// where they pass the limit, always. Unless lenient, so does the first fault
// of the document itself: an unknown element or attribute, text between
// tags, a cell or a Par value that is not a number, a negative layer size, a
// row with too many or too few cells, a row key or ToNode outside its layer,
// a second row for one node; and what contradicts itself: a layer or tract
// given twice, a Par line or a column named twice, an attribute given
// twice, a column the paradigm's objects do not have, an element of a type
// the paradigm does not implement.
//
// After loading (Compare, unless lenient): every layer and tract of the
// document exists in the network, each layer's rows cover its nodes and its
// Width and Height agree with them, each tract has a row for every pair of
// nodes, the real General values are finite.
class LoadCheck : private Norvel::Nnml::Scanner::Events {
public:
    // `paradigm` tells which parameters hold numbers; it is what the
    // document is loaded into.
    LoadCheck(Norvel::Paradigm& paradigm, bool lenient) : paradigm_(paradigm), lenient_(lenient), scanner_(*this) {}
    LoadCheck(const LoadCheck&) = delete;
    LoadCheck& operator=(const LoadCheck&) = delete;

    // Sees the next piece of the document; returns how many of its bytes
    // the reader may have (fewer: the document fails there, Problem says why).
    std::size_t See(const char* data, std::size_t size);

    bool SawText() const { return scanner_.SawText(); }
    bool SawTag() const { return scanner_.SawTag(); }
    // Why the input was cut short: "byte N (line L): ..." for a limit of the
    // reader; for a fault of the document, FaultLine() is its line.
    const std::string& Problem() const { return problem_; }
    std::uint64_t FaultLine() const { return faultLine_; }
    // What to say when the reader stopped at one of its limits at `byte`.
    std::string LimitStop(std::uint64_t byte, std::uint64_t line) const;
    // What to add when the reader stopped early at `byte`: the element it was
    // in, and what became of it. Empty when there is nothing to add.
    // `line` is set to the element's line.
    std::string StopContext(std::uint64_t byte, std::uint64_t& line);

    // Checks the loaded network against the document; false with `problem`
    // set to what did not come back, and `line` to where the document has it.
    bool Compare(std::string& problem, std::uint64_t& line);

private:
    enum class Kind { General, Model, Module, Layer, Tract, Node, Connection, Nodes, Connections };

    static constexpr std::size_t kNoRecord = static_cast<std::size_t>(-1);
    // The largest node or slot number: what the reader's 32-bit reading of
    // a number gives without saturating.
    static constexpr std::uint64_t kMostIndex = 0x7FFFFFFF;
    struct Element {
        Kind kind = Kind::General;
        std::size_t record = kNoRecord;  // of layers_ or tracts_
        std::size_t columns = 0;
        Norvel::ULong toNode = 0;
        // The lines of its Par lines (of a list: its columns) by name, where
        // a second one would contradict the first.
        std::map<std::string, std::uint64_t> pars;
    };
    struct LayerRecord {
        Norvel::ULong index = 0;
        std::uint64_t line = 0;
        std::uint64_t byte = 0;
        double width = -1;  // from its Par lines; -1: not given
        double height = -1;
        std::uint64_t nodes = 0;  // width x height, once a list starts
        std::uint64_t rows = 0;
        std::uint64_t rowsLine = 0;  // where its list starts
        Coverage covered;
    };
    struct TractRecord {
        Norvel::ULong to = 0;
        Norvel::ULong from = 0;
        std::uint64_t line = 0;
        std::uint64_t byte = 0;
        std::uint64_t toNodes = 0;
        std::uint64_t fromNodes = 0;
        bool sized = false;
        bool countable = false;  // toNodes x fromNodes pairs, a product that fits
        bool toKnown = false;    // whether toNodes and fromNodes are the layers' counts
        bool fromKnown = false;
        std::uint64_t rows = 0;
        Coverage covered;
    };

    // The bytes as the scanner cuts them (LoadWatcher.cpp).
    bool OnTag(const std::string& text) override;
    bool OnCell(const char* text, std::size_t size, std::size_t index) override;
    bool OnRowEnd(std::size_t cells) override;
    bool OnListEnd(const std::string& kept, bool longer) override;
    bool OnText() override;
    bool Cut(const std::string& what);
    bool Fault(std::uint64_t line, const std::string& what);
    bool StartList(Element& list);
    std::string Describe(const Element& e) const;
    // A text from the document as a message quotes it: at most 40
    // characters, control and non-ASCII bytes as '?'.
    static std::string Shown(const std::string& text);
    const std::string& TagText() const { return *tagText_; }

    // What each tag means (LoadTags.cpp).
    bool Tag();
    bool CloseTag();
    bool ParLine();
    bool EndParLine();
    bool Column(Element& list);
    bool CheckPar(Element& current);
    bool OpenElement();
    bool OpenLayer(Element& e, const Norvel::Nnml::ElementTag& tag);
    bool OpenTract(Element& e, const Norvel::Nnml::ElementTag& tag);
    bool OpenConnections(Element& e, const Norvel::Nnml::ElementTag& tag, Kind parent);
    bool LayerOfPath(const std::string& path, Norvel::ULong& layer) const;

    // The comparison (LoadComparison.cpp).
    const LayerRecord* FindLayer(Norvel::ULong index) const;
    std::uint64_t NodesOf(Norvel::ULong layer) const;
    std::string LayerName(Norvel::ULong index) const;
    std::string TractName(Norvel::ULong to, Norvel::ULong from) const;
    static Norvel::IDX WeightIndex(const TractRecord& tract, std::uint64_t toNode, std::uint64_t fromNode);
    std::string LayerMissing(const LayerRecord& layer) const;
    std::string TractMissing(const TractRecord& tract) const;

    Norvel::Paradigm& paradigm_;
    bool lenient_;
    Norvel::Nnml::Scanner scanner_;
    const std::string* tagText_ = nullptr;  // the tag being told
    std::uint64_t faultLine_ = 0;
    std::uint64_t rowLine_ = 1;  // where the current row's key is
    // The Par line whose end tag comes next.
    bool parPending_ = false;
    std::uint64_t parLine_ = 0;
    Norvel::Nnml::ParLine par_;
    std::vector<Element> open_;
    std::vector<LayerRecord> layers_;
    std::vector<TractRecord> tracts_;
    // The latest record of each layer and tract, as the reader's objects.
    std::map<Norvel::ULong, std::size_t> layerAt_;
    std::map<std::pair<Norvel::ULong, Norvel::ULong>, std::size_t> tractAt_;
    std::string problem_;
};

}  // namespace NorvelHost

#endif
