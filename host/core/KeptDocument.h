#ifndef NORVEL_HOST_KEPTDOCUMENT_H
#define NORVEL_HOST_KEPTDOCUMENT_H

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>

#include "norvel/Paradigm.h"

namespace NorvelHost {

// A network's document kept aside while training goes on (the best epoch's),
// in an anonymous temporary file, so that keeping it costs no memory beside
// the network: the document of a large network is larger than its storage.
// On Linux the file has no name and goes when the program ends, however it
// ends. Where no temporary file can be made or written, the document is kept
// in memory.
class KeptDocument {
public:
    KeptDocument() = default;
    KeptDocument(const KeptDocument&) = delete;
    KeptDocument& operator=(const KeptDocument&) = delete;
    ~KeptDocument();

    // Replaces what is kept by the paradigm's document now.
    bool Keep(Norvel::Paradigm& paradigm, int precision, std::string& error);
    // Replaces what is kept by the next `length` bytes of `in`: a document
    // kept before and written out (a training state read back).
    bool KeepFrom(std::istream& in, std::uint64_t length, std::string& error);
    bool Empty() const { return !kept_; }
    // Bytes of the document kept.
    std::uint64_t Length() const { return inFile_ ? length_ : text_.size(); }
    // The document kept, written into `out` or given as text.
    bool WriteTo(std::ostream& out, std::string& error);
    bool Text(std::string& text, std::string& error);

private:
    bool KeepInFile(Norvel::Paradigm& paradigm, int precision, std::string& error);

    std::FILE* file_ = nullptr;
    bool fileFailed_ = false;
    std::uint64_t length_ = 0;  // of the document in the file
    std::string text_;          // the document, when not in a file
    bool inFile_ = false;
    bool kept_ = false;
};

}  // namespace NorvelHost

#endif
