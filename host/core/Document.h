#ifndef NORVEL_HOST_DOCUMENT_H
#define NORVEL_HOST_DOCUMENT_H

#include <fstream>
#include <istream>
#include <string>

#include "InputBuffer.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// NNML documents and the other files the program reads, whole.
class Document {
public:
    // How files are named in messages; "-" is standard input.
    static std::string DisplayName(const std::string& path);

    // Opens a file for reading; false, with the reason, for a folder or a
    // file that cannot be opened.
    static bool Open(const std::string& path, std::ifstream& in, std::string& error);
    // Reads the whole of `path` ("-": `standardInput`) into `text`.
    static bool ReadAll(const std::string& path, std::istream& standardInput, std::string& text, std::string& error);

    // Loads `text` into the General object of `paradigm`. The document must
    // load completely: false, with the byte where loading stopped, otherwise.
    static bool Load(Norvel::Paradigm& paradigm, const std::string& text, const std::string& name,
                     std::string& error);
    // Judges what LoadNNML returned for `text`: complete when reading ended
    // with the outermost element and nothing but blanks follows it.
    static bool LoadedCompletely(long result, const std::string& text, std::string& problem);

    // Loads the document that `in` gives, as it comes, into the General
    // object of `paradigm`. The document must load completely: false, with
    // the byte and line where loading stopped, otherwise. Nothing after the
    // point where a document fails is read but the piece that holds it.
    // Unless `lenient`, the document is also checked against the network it
    // gave (LoadCheck): what did not come back is an error naming its line.
    static bool Load(Norvel::Paradigm& paradigm, InputBuffer& in, bool lenient, std::string& error);

    // The General object's document, real numbers with `precision`
    // significant digits.
    static bool Save(Norvel::Paradigm& paradigm, int precision, std::string& text, std::string& error);
    // The same, written straight into `out` (its precision is set).
    static bool Save(Norvel::Paradigm& paradigm, int precision, std::ostream& out, std::string& error);
};

}  // namespace NorvelHost

#endif
