/*
 * Holds one saved network document in a temporary file, or in a string when no file can be used,
 * and copies it back out on request. Keep streams Document::Save through a 64 KiB buffer into the
 * file, while KeepFrom copies a given number of bytes from a stream. Both clear kept_ first and
 * set it only at the end, so a failed attempt leaves the object empty. The file is rewound and
 * overwritten, not truncated, so reading back goes by length_ and not by the end of the file.
 */
#include "KeptDocument.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <vector>

#include "Document.h"

namespace NorvelHost {

namespace {

// Characters into a C stream, counted; a failed write fails the stream.
class FileWriter : public std::streambuf {
public:
    explicit FileWriter(std::FILE* file) : file_(file), buffer_(1 << 16) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    std::uint64_t Written() const { return written_; }
    bool Failed() const { return failed_; }
    int Errno() const { return errno_; }

protected:
    // Runs when the buffer is full: Drain empties it and resets the put pointer, which makes room
    // for `c`. Returning eof after a failed write is what puts the stream into its error state.
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Drain() && std::fflush(file_) == 0 ? 0 : -1; }

private:
    bool Drain() {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        if (n != 0 && !failed_) {
            // Cleared first so that errno_ cannot take over a value left by an earlier call.
            errno = 0;
            if (std::fwrite(pbase(), 1, n, file_) != n) {
                failed_ = true;
                errno_ = errno;
            }
            written_ += n;
        }
        // The buffer is reset even after a failure, so its characters are dropped; failed_ stays
        // set and every later Drain reports it.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return !failed_;
    }

    std::FILE* file_;
    std::vector<char> buffer_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    int errno_ = 0;
};

}  // namespace

KeptDocument::~KeptDocument() {
    if (file_ != nullptr) std::fclose(file_);
}

bool KeptDocument::Keep(Norvel::Paradigm& paradigm, int precision, std::string& error) {
    kept_ = false;
    // Nothing clears fileFailed_ again, so after one failure each later call goes straight to
    // memory.
    if (!fileFailed_ && KeepInFile(paradigm, precision, error)) {
        inFile_ = kept_ = true;
        return true;
    }
    // No file to be had: in memory, as the last resort.
    fileFailed_ = true;
    inFile_ = false;
    text_.clear();
    if (!Document::Save(paradigm, precision, text_, error)) return false;
    kept_ = true;
    return true;
}

bool KeptDocument::KeepInFile(Norvel::Paradigm& paradigm, int precision, std::string& error) {
    if (file_ == nullptr) file_ = std::tmpfile();
    // The rewind is also the positioning call that C requires between reading a file and writing
    // to it again, as after WriteTo.
    if (file_ == nullptr || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    FileWriter writer(file_);
    std::ostream out(&writer);
    if (!Document::Save(paradigm, precision, out, error)) return false;
    // Pushes out the last, partly filled block; before this Written() lacks it and a late write
    // error would not show.
    out.flush();
    if (writer.Failed() || !out) return false;
    length_ = writer.Written();
    return true;
}

bool KeptDocument::KeepFrom(std::istream& in, std::uint64_t length, std::string& error) {
    kept_ = false;
    if (!fileFailed_ && file_ == nullptr) file_ = std::tmpfile();
    inFile_ = !fileFailed_ && file_ != nullptr && std::fseek(file_, 0, SEEK_SET) == 0;
    if (!inFile_) fileFailed_ = true;  // no file to be had: in memory, as the last resort
    text_.clear();
    std::vector<char> chunk(1 << 16);
    for (std::uint64_t left = length; left > 0;) {
        // At most one chunk per turn: a length of 150000 is taken as 65536, 65536 and 18928 bytes.
        const std::size_t want = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
        in.read(chunk.data(), static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(in.gcount());
        // A short read is still stored; only a read of nothing while bytes are owed means that the
        // input ended.
        if (got == 0) {
            error = "the kept network ends early";
            return false;
        }
        if (!inFile_) {
            text_.append(chunk.data(), got);
        } else if (std::fwrite(chunk.data(), 1, got, file_) != got) {
            error = std::string("cannot keep the network: ") + std::strerror(errno);
            return false;
        }
        left -= got;
    }
    if (inFile_ && std::fflush(file_) != 0) {
        error = std::string("cannot keep the network: ") + std::strerror(errno);
        return false;
    }
    length_ = length;
    kept_ = true;
    return true;
}

bool KeptDocument::WriteTo(std::ostream& out, std::string& error) {
    if (!kept_) {
        error = "no document is kept";
        return false;
    }
    if (!inFile_) {
        out << text_;
    } else {
        if (std::fseek(file_, 0, SEEK_SET) != 0) {
            error = std::string("cannot read the kept network back: ") + std::strerror(errno);
            return false;
        }
        std::vector<char> chunk(1 << 16);
        // Stops at length_, since bytes of a longer earlier document may follow. A failed `out`
        // also ends the loop and is reported after it.
        for (std::uint64_t left = length_; left > 0 && out;) {
            const std::size_t want = left < chunk.size() ? static_cast<std::size_t>(left) : chunk.size();
            const std::size_t got = std::fread(chunk.data(), 1, want, file_);
            if (got == 0) {
                error = "cannot read the kept network back";
                return false;
            }
            out.write(chunk.data(), static_cast<std::streamsize>(got));
            left -= got;
        }
    }
    out.flush();
    if (!out) error = "cannot write the network";
    return static_cast<bool>(out);
}

bool KeptDocument::Text(std::string& text, std::string& error) {
    // The string is copied directly; for the file, WriteTo does the test of kept_.
    if (!inFile_) {
        if (!kept_) {
            error = "no document is kept";
            return false;
        }
        text = text_;
        return true;
    }
    std::ostringstream out;
    if (!WriteTo(out, error)) return false;
    text = out.str();
    return true;
}

}  // namespace NorvelHost
