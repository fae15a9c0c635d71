#ifndef NORVEL_HOST_ATOMICFILE_H
#define NORVEL_HOST_ATOMICFILE_H

#include <csignal>
#include <memory>
#include <ostream>
#include <string>

#include "OutputBuffer.h"

namespace NorvelHost {

// An output that never destroys anything. A regular file (or the file a
// symbolic link leads to) appears whole or not at all: the text goes to a
// temporary file beside the real file, with its mode, and Replace renames it
// into place. Standard output ("-" or ""), devices, FIFOs and sockets are
// written directly, as every tool writes them. A file that is not replaced
// is removed, and the target stays as it was.
class AtomicFile {
public:
    AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    // How a regular file is written: through a temporary file that replaces
    // it at the end, or in place from the start (a log that `tail -f` follows).
    enum class Mode { Replace, InPlace };

    // Opens the output; false with `error` set when it cannot. "-" and ""
    // are `standardOutput`, written directly (null: descriptor 1).
    bool Open(const std::string& target, std::string& error) { return Open(target, nullptr, Mode::Replace, error); }
    bool Open(const std::string& target, std::ostream* standardOutput, Mode mode, std::string& error);
    std::ostream& Stream() { return stream_; }
    // Writes give up as soon as *flag is set.
    void StopWhen(const volatile std::sig_atomic_t* flag);

    // Whether a write has failed so far, and why.
    bool Failed() const;
    std::string Error() const;

    // Writes everything out and syncs it; the target is not yet replaced.
    // On failure the temporary file is removed.
    bool Finish(std::string& error);
    // Puts the finished file in place of the target.
    bool Replace(std::string& error);
    // Finish, then Replace.
    bool Commit(std::string& error) { return Finish(error) && Replace(error); }
    // Removes the temporary file; the target is untouched.
    void Abandon();

    const std::string& Target() const { return target_; }
    // The file that is replaced: the target, or where its links lead.
    const std::string& RealTarget() const { return real_; }
    const std::string& TemporaryPath() const { return temporary_; }
    bool Direct() const { return direct_; }

private:
    bool OpenDirect(int fd, bool owned, const std::string& name);
    OutputBuffer* Buffer() const;
    bool CreateTemporary(const std::string& prefix, std::string& error);

    std::unique_ptr<OutputBuffer> buffer_;
    std::ostream stream_;
    std::ostream* external_ = nullptr;  // standard output given by the program
    std::string target_;
    std::string real_;
    std::string temporary_;
    bool direct_ = false;
    bool finished_ = false;
    bool existed_ = false;
    unsigned mode_ = 0;
    long owner_ = -1;
    long group_ = -1;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace NorvelHost

#endif
