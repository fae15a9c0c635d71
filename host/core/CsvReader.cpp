/*
 * Splits comma-, semicolon- or tab-separated text into records of fields, reading the stream's
 * buffer byte by byte. Begin must come first: it attaches the input, reads the header and settles
 * the delimiter by which later records are split. Next then gives one record per call, and both
 * rest on ReadRecord. The position is kept as the line reached and as the line where the record
 * began, so that a message can name either. The end of the input or a failure sets done_, after
 * which Next gives nothing until another Begin.
 */
#include "CsvReader.h"

#include <sstream>

namespace NorvelHost {

namespace {

using Traits = std::char_traits<char>;

std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

// Keeps at most the first 40 bytes and writes each one outside printable ASCII as \x and two hex
// digits: a line feed becomes \x0a, the two UTF-8 bytes of é become \xc3\xa9.
std::string CsvReader::Shown(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7f) {
            shown += static_cast<char>(u);
        } else {
            shown += "\\x";
            shown += digits[u >> 4];
            shown += digits[u & 15];
        }
    }
    if (text.size() > 40) shown += "...";
    return "'" + shown + "'";
}

std::string CsvReader::Where(std::size_t column) const {
    return name_ + ":" + std::to_string(recordLine_) + ":" + std::to_string(column) + ": ";
}

// The result is false in every case, so that callers can return it directly. The following Next
// clears the error, so the message must be taken from the call that failed.
bool CsvReader::Fail(const std::string& what, std::string& error) {
    done_ = true;
    error = name_ + ":" + std::to_string(line_) + ": " + what;
    return false;
}

bool CsvReader::Begin(std::istream& in, const std::string& name, std::string& error) {
    in_ = &in;
    buffer_ = in.rdbuf();
    name_ = name;
    header_.clear();
    line_ = 1;
    recordLine_ = 0;
    done_ = false;
    error.clear();
    if (buffer_ == nullptr) return Fail("cannot be read", error);
    // A UTF-8 byte order mark is skipped, or it would become part of the first column's name.
    // sgetc only looks, so a file without the mark loses nothing.
    if (buffer_->sgetc() == 0xEF) {
        buffer_->sbumpc();
        const int b = buffer_->sbumpc();
        const int c = buffer_->sbumpc();
        if (b != 0xBB || c != 0xBF) return Fail("the file starts with bytes that are not text", error);
    }
    if (!ReadRecord(header_, true, error)) {
        if (error.empty()) error = name_ + ": holds no header (a first line naming the columns)";
        done_ = true;
        return false;
    }
    return true;
}

// False with an empty error is the end of the input; false with a message is a failure. `fields`
// may be passed again from call to call, as its old contents are overwritten.
bool CsvReader::Next(std::vector<std::string>& fields, std::string& error) {
    error.clear();
    if (done_ || buffer_ == nullptr) return false;
    return ReadRecord(fields, false, error);
}

bool CsvReader::ReadRecord(std::vector<std::string>& fields, bool detect, std::string& error) {
    // The header is read once as raw text, its delimiter found outside
    // quotes, and then split like every other record.
    if (detect) {
        std::string raw;
        bool quoted = false;
        std::size_t counts[3] = {0, 0, 0};
        const char candidates[3] = {',', ';', '\t'};
        for (;;) {
            const int c = buffer_->sbumpc();
            if (c == Traits::eof()) break;
            if (c == '"') quoted = !quoted;
            if (!quoted && c == '\n') {
                if (raw.find_first_not_of(" \t\r") == std::string::npos) {
                    raw.clear();
                    ++line_;
                    continue;  // blank lines before the header
                }
                break;
            }
            if (!quoted) {
                for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k] ? 1 : 0;
            }
            if (raw.size() == kMaxRecordBytes) return Fail("the header is longer than " + Mebibytes(kMaxRecordBytes), error);
            raw += static_cast<char>(c);
        }
        if (raw.find_first_not_of(" \t\r") == std::string::npos) return false;
        int best = 0;
        // A tie keeps the earlier candidate: a;b;c,d counts 1, 2, 0 and picks the semicolon, while
        // a single column counts 0, 0, 0 and stays with the comma.
        for (int k = 1; k < 3; ++k) {
            if (counts[k] > counts[best]) best = k;
        }
        delimiter_ = candidates[best];
        std::istringstream text(raw);
        std::streambuf* stream = buffer_;
        const std::uint64_t line = line_;
        buffer_ = text.rdbuf();
        const bool ok = ReadRecord(fields, false, error);
        // Put back before the result is looked at, so that a failure too leaves no pointer to the
        // local `text`.
        buffer_ = stream;
        recordLine_ = line;
        if (!ok) return false;
        // line_ has counted the line breaks inside quotes; one more ends the header.
        ++line_;
        // The nested call met the end of `raw`, not of the input, and set done_.
        done_ = false;
        return true;
    }

    std::size_t count = 0;
    std::size_t bytes = 0;
    for (;;) {
        // One record; blank lines come back as no record and are skipped.
        count = 0;
        bytes = 0;
        recordLine_ = line_;
        bool any = false;  // a character or a quote seen on the record
        bool quoted = false;
        bool afterQuote = false;
        std::uint64_t quoteLine = 0;
        auto field = [&]() -> std::string& {
            if (fields.size() <= count) fields.emplace_back();
            return fields[count];
        };
        if (fields.empty()) fields.emplace_back();
        fields[0].clear();
        for (;;) {
            const int c = buffer_->sbumpc();
            if (quoted) {
                if (c == Traits::eof()) {
                    // Moved back so that the message names the line where the quote opened.
                    line_ = quoteLine;
                    return Fail("a quote is left open (the file ends inside it)", error);
                }
                if (c == '"') {
                    // A doubled quote stands for one: the second is consumed here and the first is
                    // appended below, so "a""b" gives a"b.
                    if (buffer_->sgetc() == '"') {
                        buffer_->sbumpc();
                    } else {
                        quoted = false;
                        afterQuote = true;
                        continue;
                    }
                } else if (c == '\n') {
                    ++line_;
                }
            } else {
                if (c == Traits::eof() || c == '\n') {
                    if (c == '\n') ++line_;
                    if (!any && count == 0) {
                        if (c == Traits::eof()) {
                            done_ = true;
                            if (in_ != nullptr && in_->bad()) {
                                error = name_ + ": read error";
                            }
                            return false;
                        }
                        recordLine_ = line_;
                        continue;  // a blank line
                    }
                    // Drops what a longer record left behind: after one of five fields, a record
                    // of three ends with count 2 and is cut to 3.
                    fields.resize(count + 1);
                    if (c == Traits::eof()) done_ = true;
                    return true;
                }
                // The header's raw text has lost its line feed, so the carriage return of a CRLF
                // ending is there followed by the end of the text.
                if (c == '\r' && (buffer_->sgetc() == '\n' || buffer_->sgetc() == Traits::eof())) continue;
                if (c == delimiter_) {
                    any = true;
                    afterQuote = false;
                    // `count` is now the index of the field about to start, so kMaxFields fields
                    // pass and one more fails.
                    if (++count == kMaxFields) {
                        return Fail("more than " + std::to_string(kMaxFields) + " fields in one record", error);
                    }
                    field().clear();
                    continue;
                }
                if (afterQuote) {
                    return Fail("field " + std::to_string(count + 1) + ": text after its closing quote", error);
                }
                // A quote opens a quoted field only at its start; inside an
                // unquoted field (5'11") it is text, as spreadsheets take it.
                if (c == '"' && field().empty()) {
                    // Set for the quote itself, so that a line holding only "" is a record with
                    // one empty field, not a blank line.
                    any = true;
                    quoted = true;
                    quoteLine = line_;
                    continue;
                }
            }
            any = true;
            std::string& f = field();
            if (f.size() == kMaxFieldLength) {
                return Fail("field " + std::to_string(count + 1) + " is longer than " +
                                std::to_string(kMaxFieldLength / 1024) + " KiB",
                            error);
            }
            // Counts stored characters only, without delimiters and enclosing quotes.
            if (++bytes > kMaxRecordBytes) {
                return Fail("a record longer than " + Mebibytes(kMaxRecordBytes), error);
            }
            f += static_cast<char>(c);
        }
    }
}

}  // namespace NorvelHost
