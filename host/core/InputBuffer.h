#ifndef NORVEL_HOST_INPUTBUFFER_H
#define NORVEL_HOST_INPUTBUFFER_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace NorvelHost {

// A stream buffer that reads a file descriptor in pieces, as the input comes:
// nothing is read ahead beyond one piece. It knows its position (tellg works
// on pipes too) and the line it is at; a read error is kept with the
// system's reason; a read waiting for input gives up when the flag given to
// StopWhen is set. A watcher may see each piece before the reader does and
// cut the input short: the reader then meets the end of input there.
class InputBuffer : public std::streambuf {
public:
    // `name` is how messages call the input.
    InputBuffer(int fd, bool owned, std::string name);
    // Reads `text` in the same pieces: a document that came whole (an
    // upload) goes through the same reading as a file.
    InputBuffer(std::string text, std::string name);
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;
    ~InputBuffer() override;

    // Opens `path` for reading; false with `error` set (a folder included).
    static bool OpenFile(const std::string& path, int& fd, std::string& error);

    void StopWhen(const volatile std::sig_atomic_t* flag) { stop_ = flag; }
    // Sees each piece; returns how many of its bytes the reader may have
    // (fewer ends the input there).
    using Watcher = std::function<std::size_t(const char* data, std::size_t size)>;
    void Watch(Watcher watcher);

    // Reads ahead, before the reader has taken anything, until at least
    // `wanted` bytes are at hand (at most one piece), or the input ends; the
    // reader then gets them as though nothing had been read. Gives the bytes
    // at hand. A watcher set later sees them first.
    std::size_t Peek(std::size_t wanted);
    const char* PeekData() const { return eback(); }

    // `out` is flushed before each wait for more input.
    void FlushBeforeReading(std::ostream* out) { flush_ = out; }

    // Bytes given to the reader so far.
    std::uint64_t Position() const;
    // The 1-based line at which the reader stands.
    std::uint64_t Line() const;
    // The most bytes read from the source at one time: what the reader has
    // taken plus one piece.
    std::uint64_t BytesRead() const { return read_; }

    bool Ended() const { return ended_; }
    bool Cut() const { return cut_; }
    bool Interrupted() const { return interrupted_; }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    int fd_;
    bool owned_;
    bool inMemory_ = false;
    std::string text_;
    std::size_t textRead_ = 0;
    std::string name_;
    std::vector<char> buffer_;
    std::uint64_t areaStart_ = 0;    // position of the area's first byte
    std::uint64_t linesBefore_ = 0;  // line ends before the area
    std::uint64_t read_ = 0;
    bool ended_ = false;
    bool cut_ = false;
    bool interrupted_ = false;
    std::string error_;
    Watcher watcher_;
    std::size_t unwatched_ = 0;  // bytes Peek read before a watcher was set
    std::ostream* flush_ = nullptr;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace NorvelHost

#endif
