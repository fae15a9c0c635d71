#ifndef NORVEL_HOST_OUTPUTBUFFER_H
#define NORVEL_HOST_OUTPUTBUFFER_H

#include <csignal>
#include <streambuf>
#include <string>
#include <vector>

namespace NorvelHost {

// A stream buffer that writes to a file descriptor. A failed write is kept
// with the system's reason, read the moment it fails, and every later write
// fails too; a write waiting for a slow reader gives up when the flag given
// to StopWhen is set (a signal arrived).
class OutputBuffer : public std::streambuf {
public:
    // `name` is how messages call the file ("standard output", 'net.nnml').
    OutputBuffer(int fd, bool owned, std::string name);
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() override;

    void StopWhen(const volatile std::sig_atomic_t* flag) { stop_ = flag; }

    // Writes out what is buffered.
    bool Flush();
    // Flush, then asks the system to put the data on the disk.
    bool SyncToDisk();
    // Flush and close (only a descriptor owned is closed).
    bool Close();

    // Makes every write of something fail with `why`: standard output that
    // was closed when the program started, so that nothing written to it is
    // lost without a word (a flush of nothing still succeeds).
    void Refuse(const std::string& why) { refused_ = why; }
    // Whether writes can succeed; false with the reason they cannot.
    bool Writable(std::string& why) const;

    bool Failed() const { return !error_.empty(); }
    // The system's error number of the failed write (0: none, or no number).
    int SystemError() const { return errno_; }
    // "cannot write NAME: reason", or empty.
    const std::string& Error() const { return error_; }
    int Descriptor() const { return fd_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool WriteAll(const char* p, std::size_t n);
    bool Fail(int systemError);

    int fd_;
    bool owned_;
    std::string name_;
    std::string error_;
    int errno_ = 0;
    std::string refused_;
    std::vector<char> buffer_;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace NorvelHost

#endif
