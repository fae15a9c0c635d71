/*
 * Feeds a reader from a descriptor or a string, one buffer's worth at a time, while keeping count
 * of bytes and lines. When the reader has used up the current piece, underflow books it in the
 * counters, fetches the next and shows it to the watcher, which may hold back its tail. Peek can
 * fill the first piece early, and Watch later catches up on those bytes. End, cut, interruption
 * and read error all set the same ended flag, after which nothing more is fetched.
 */
#include "InputBuffer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace NorvelHost {

namespace {

// Also the most that Peek can have at hand, since it works inside this one buffer.
constexpr std::size_t kPieceSize = 1 << 16;

}  // namespace

InputBuffer::InputBuffer(int fd, bool owned, std::string name)
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(kPieceSize) {
    // An empty area makes the first read go through underflow.
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputBuffer::InputBuffer(std::string text, std::string name)
    : fd_(-1), owned_(false), inMemory_(true), text_(std::move(text)), name_(std::move(name)), buffer_(kPieceSize) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

InputBuffer::~InputBuffer() {
    if (owned_ && fd_ >= 0) {
#if defined(_WIN32)
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
}

bool InputBuffer::OpenFile(const std::string& path, int& fd, std::string& error) {
    struct stat s;
    if (stat(path.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == S_IFDIR) {
        error = "cannot read '" + path + "': it is a folder";
        return false;
    }
#if defined(_WIN32)
    // Binary mode keeps CR LF as it is, so that positions match the bytes of the file.
    fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#endif
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        const int e = errno;
        error = "cannot open '" + path + "': " + (e != 0 ? std::strerror(e) : "unknown error");
        return false;
    }
    return true;
}

void InputBuffer::Watch(Watcher watcher) {
    watcher_ = std::move(watcher);
    if (!watcher_ || unwatched_ == 0) return;
    // What Peek read ahead is still the reader's to take: the watcher sees it now.
    const std::size_t given = std::min(unwatched_, watcher_(egptr() - unwatched_, unwatched_));
    if (given < unwatched_) {
        // Takes the refused bytes off the end of the area: if 60 of 100 are allowed, the reader
        // meets the end of input after 60.
        setg(eback(), gptr(), egptr() - (unwatched_ - given));
        cut_ = ended_ = true;
    }
    unwatched_ = 0;
}

std::size_t InputBuffer::Peek(std::size_t wanted) {
    // The cap also keeps the read size below above zero; a read of no bytes returns 0 and would
    // pass for the end of input.
    wanted = std::min(wanted, buffer_.size());
    // Only before the reader has taken anything, into the one piece.
    if (gptr() != eback() || areaStart_ != 0) return static_cast<std::size_t>(egptr() - gptr());
    std::size_t have = static_cast<std::size_t>(egptr() - eback());
    // A pipe or terminal may hand over fewer bytes than asked for, hence the loop.
    while (have < wanted && !ended_ && fd_ >= 0) {
        if (stop_ != nullptr && *stop_ != 0) {
            interrupted_ = ended_ = true;
            break;
        }
#if defined(_WIN32)
        const int n = _read(fd_, buffer_.data() + have, static_cast<unsigned>(buffer_.size() - have));
#else
        const ssize_t n = ::read(fd_, buffer_.data() + have, buffer_.size() - have);
#endif
        if (n < 0) {
            const int e = errno;
            // A signal broke off the read. Going round again tests the stop flag first, which is
            // how a flag set by the signal's handler ends the wait.
            if (e == EINTR) continue;
            error_ = "cannot read " + name_ + ": " + std::strerror(e);
            ended_ = true;
            break;
        }
        if (n == 0) {
            ended_ = true;
            break;
        }
        read_ += static_cast<std::uint64_t>(n);
        std::size_t given = static_cast<std::size_t>(n);
        if (watcher_) {
            given = std::min(given, watcher_(buffer_.data() + have, given));
            if (given < static_cast<std::size_t>(n)) cut_ = ended_ = true;
        } else {
            // Remembered so that Watch can show these bytes to a watcher set afterwards.
            unwatched_ += given;
        }
        have += given;
        setg(buffer_.data(), buffer_.data(), buffer_.data() + have);
    }
    return have;
}

// With an area that starts at 65536 and 10 bytes taken from it, the position is 65546.
std::uint64_t InputBuffer::Position() const { return areaStart_ + static_cast<std::uint64_t>(gptr() - eback()); }

// Counts the taken part of the area anew at each call, so it costs up to one piece of scanning.
std::uint64_t InputBuffer::Line() const {
    return 1 + linesBefore_ + static_cast<std::uint64_t>(std::count(eback(), gptr(), '\n'));
}

InputBuffer::int_type InputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ended_ || (fd_ < 0 && !inMemory_)) return traits_type::eof();
    // The used-up area has to be booked before setg empties it, or Position and Line would fall
    // back by a whole piece.
    linesBefore_ += static_cast<std::uint64_t>(std::count(eback(), egptr(), '\n'));
    areaStart_ += static_cast<std::uint64_t>(egptr() - eback());
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    // Output such as a prompt should be visible before the read below blocks.
    if (flush_ != nullptr) flush_->flush();
    for (;;) {
        if (stop_ != nullptr && *stop_ != 0) {
            interrupted_ = ended_ = true;
            return traits_type::eof();
        }
#if defined(_WIN32)
        int n = 0;
        if (!inMemory_) n = _read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
#else
        ssize_t n = 0;
        if (!inMemory_) n = ::read(fd_, buffer_.data(), buffer_.size());
#endif
        if (inMemory_) {
            // Once the text is used up the piece is 0 bytes long, and the test for n == 0 below
            // ends the input just as for a file.
            const std::size_t piece = std::min(buffer_.size(), text_.size() - textRead_);
            std::memcpy(buffer_.data(), text_.data() + textRead_, piece);
            textRead_ += piece;
            n = static_cast<decltype(n)>(piece);
        }
        if (n < 0) {
            const int e = errno;  // before anything else can change it
            if (e == EINTR) continue;
            error_ = "cannot read " + name_ + ": " + std::strerror(e);
            ended_ = true;
            return traits_type::eof();
        }
        if (n == 0) {
            ended_ = true;
            return traits_type::eof();
        }
        read_ += static_cast<std::uint64_t>(n);
        std::size_t given = static_cast<std::size_t>(n);
        if (watcher_) {
            given = std::min(given, watcher_(buffer_.data(), given));
            // What lies before the cut is still delivered; the next call finds the ended flag and
            // reports the end. If nothing is left, the end is reported at once, as there is no
            // first byte to return.
            if (given < static_cast<std::size_t>(n)) cut_ = ended_ = true;
            if (given == 0) return traits_type::eof();
        }
        setg(buffer_.data(), buffer_.data(), buffer_.data() + given);
        // The conversion keeps a byte of 0xFF from being mistaken for the end of input.
        return traits_type::to_int_type(*gptr());
    }
}

InputBuffer::pos_type InputBuffer::seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) {
    // Only the position can be asked for; the input is not rewound.
    if (off != 0 || dir != std::ios_base::cur || (which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    // This is the request tellg makes, which therefore works on pipes too; other moves get -1, the
    // stream library's sign of failure.
    return pos_type(static_cast<off_type>(Position()));
}

InputBuffer::pos_type InputBuffer::seekpos(pos_type, std::ios_base::openmode) { return pos_type(off_type(-1)); }

}  // namespace NorvelHost
