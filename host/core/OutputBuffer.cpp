/*
 * Collects stream output in a 64 KiB block of memory and passes it to a file descriptor in
 * WriteAll, which flushing, syncing and large pieces share. The first failure is recorded with its
 * message and takes the put area away, so later output has nowhere to go and is reported as
 * failed. Close flushes before it closes the descriptor, and the destructor calls it; a caller
 * that wants to know the outcome has to call Close or Flush itself.
 */
#include "OutputBuffer.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace NorvelHost {

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

OutputBuffer::OutputBuffer(int fd, bool owned, std::string name)
    : fd_(fd), owned_(owned), name_(std::move(name)), buffer_(kBufferSize) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputBuffer::~OutputBuffer() { Close(); }

bool OutputBuffer::Writable(std::string& why) const {
    if (Failed()) {
        why = error_;
        return false;
    }
    if (!refused_.empty()) {
        why = "cannot write " + name_ + ": " + refused_;
        return false;
    }
    return true;
}

bool OutputBuffer::Fail(int systemError) {
    if (error_.empty()) {
        errno_ = systemError;
        error_ = "cannot write " + name_ + ": " +
                 (systemError == EINTR ? std::string("interrupted")
                                       : systemError != 0 ? std::strerror(systemError) : std::string("unknown error"));
    }
    setp(nullptr, nullptr);
    return false;
}

bool OutputBuffer::WriteAll(const char* p, std::size_t n) {
    if (Failed()) return false;
    if (fd_ < 0) return Fail(EBADF);
    if (n > 0 && !refused_.empty()) {
        error_ = "cannot write " + name_ + ": " + refused_;
        setp(nullptr, nullptr);
        return false;
    }
    while (n > 0) {
        // Tested before each attempt: a write broken off by a signal gives EINTR, comes round the
        // loop and stops here if the flag is set.
        if (stop_ != nullptr && *stop_ != 0) return Fail(EINTR);
        const unsigned chunk = n > (1u << 30) ? (1u << 30) : static_cast<unsigned>(n);
#if defined(_WIN32)
        const int written = _write(fd_, p, chunk);
#else
        const ssize_t written = ::write(fd_, p, chunk);
#endif
        if (written < 0) {
            const int e = errno;  // before anything else can change it
            if (e == EINTR) continue;
            return Fail(e);
        }
        // No progress and no error would otherwise repeat forever.
        if (written == 0) return Fail(ENOSPC);
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputBuffer::Flush() {
    if (Failed()) return false;
    const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
    // Reset before writing: done afterwards, it would give back the put area that a failure has
    // just taken away.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return WriteAll(buffer_.data(), n);
}

bool OutputBuffer::SyncToDisk() {
    if (!Flush()) return false;
#if defined(_WIN32)
    if (_commit(fd_) != 0) return Fail(errno);
#else
    if (::fsync(fd_) != 0) {
        const int e = errno;
        // Pipes and terminals cannot be synced, and need not be.
        if (e != EINVAL && e != EROFS && e != ENOTSUP) return Fail(e);
    }
#endif
    return true;
}

bool OutputBuffer::Close() {
    if (fd_ < 0) return !Failed();
    const bool flushed = Flush();
    if (owned_) {
#if defined(_WIN32)
        const int closed = _close(fd_);
#else
        const int closed = ::close(fd_);
#endif
        if (closed != 0 && flushed) Fail(errno);
    }
    // Marks the buffer as closed, so the destructor's Close does nothing more.
    fd_ = -1;
    return !Failed();
}

OutputBuffer::int_type OutputBuffer::overflow(int_type c) {
    if (!Flush()) return traits_type::eof();
    // Called with end-of-file, this is only a request to flush; not_eof gives a value that does
    // not read as failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int OutputBuffer::sync() { return Flush() ? 0 : -1; }

std::streamsize OutputBuffer::xsputn(const char* s, std::streamsize n) {
    if (Failed()) return 0;
    const std::size_t count = static_cast<std::size_t>(n);
    if (count <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    // Large pieces go straight out, after what is buffered.
    if (!Flush()) return 0;
    // From 32768 bytes on, a piece skips the copy; a smaller one fits the emptied buffer.
    if (count >= buffer_.size() / 2) return WriteAll(s, count) ? n : 0;
    std::memcpy(pptr(), s, count);
    pbump(static_cast<int>(count));
    return n;
}

}  // namespace NorvelHost
