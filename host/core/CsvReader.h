#ifndef NORVEL_HOST_CSVREADER_H
#define NORVEL_HOST_CSVREADER_H

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace NorvelHost {

// Records of a CSV file as they come: a header, then one record per line,
// fields separated by a comma, a semicolon or a tab (whichever the header
// uses most outside quotes), quoted as RFC 4180 has it ("a ""b""", line
// breaks inside quotes; a quote inside an unquoted field is text), CR LF or LF line ends, a UTF-8 byte-order mark at
// the start skipped, blank lines skipped.
//
// Outside input: a field and a record are bounded, so that a line without
// an end, or a million empty fields, is refused as soon as it passes the
// bound instead of taking memory; the fields' storage is reused from record
// to record.
class CsvReader {
public:
    static constexpr std::size_t kMaxFieldLength = 64 * 1024;
    static constexpr std::size_t kMaxFields = 100000;
    // Bytes of one record's fields together.
    static constexpr std::size_t kMaxRecordBytes = 16 * 1024 * 1024;

    // Starts reading `in` (named `name` in messages) and reads its header.
    // False with `error` ("name:line: what") when there is none or it breaks
    // the rules.
    bool Begin(std::istream& in, const std::string& name, std::string& error);
    // The next record into `fields` (resized to the fields found). False at
    // the end of the input (`error` empty) or on a fault (`error` set).
    bool Next(std::vector<std::string>& fields, std::string& error);

    const std::vector<std::string>& Header() const { return header_; }
    char Delimiter() const { return delimiter_; }
    // The line the last record (or the header) began on, 1-based.
    std::uint64_t Line() const { return recordLine_; }
    const std::string& Name() const { return name_; }

    // "name:line:column: " for messages about a field of the last record
    // (column 1-based, as the header counts them).
    std::string Where(std::size_t column) const;
    // A field as a message shows it: printable ASCII, other bytes escaped,
    // at most 40 characters.
    static std::string Shown(const std::string& text);

private:
    // Reads one record; `detect` finds the delimiter on the way.
    bool ReadRecord(std::vector<std::string>& fields, bool detect, std::string& error);
    bool Fail(const std::string& what, std::string& error);

    std::streambuf* buffer_ = nullptr;
    std::istream* in_ = nullptr;
    std::string name_;
    std::vector<std::string> header_;
    char delimiter_ = ',';
    std::uint64_t line_ = 1;
    std::uint64_t recordLine_ = 0;
    bool done_ = false;
};

}  // namespace NorvelHost

#endif
