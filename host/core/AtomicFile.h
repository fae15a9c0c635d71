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
// temporary file in the real file's folder, with its mode, and Replace puts
// it in place. On Linux the temporary file has no name until it is whole
// (O_TMPFILE): it is linked under a short name and renamed at once, so that
// a run killed outright leaves nothing; elsewhere, or on a file system
// without it, it has a short name of its own from the start (".norvel-PID.tmp").
// Standard output ("-" or ""), the names of descriptors (/dev/stdout,
// /dev/fd/N), devices, FIFOs and sockets are written directly, as every
// tool writes them. Open refuses, with the system's reason, a target the
// user could not write in place or could not replace (another's file in a
// sticky folder), and a loop of symbolic links. A file that is not replaced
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
    // Whether Open would succeed, checked without writing or creating
    // anything lasting (nor opening a device or FIFO): the check a command
    // makes of every output before its work.
    static bool Check(const std::string& target, Mode mode, std::string& error);
    // The file a name denotes, as one spelling: links followed, the folder's
    // path made absolute and free of "." and "..", so that two names of one
    // file that does not exist yet compare equal. POSIX only; elsewhere the
    // name as given.
    static std::string Normalised(const std::string& path);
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
    // The temporary file's name; empty while it has none (O_TMPFILE).
    const std::string& TemporaryPath() const { return temporary_; }
    bool Direct() const { return direct_; }

private:
    bool OpenDirect(int fd, bool owned, const std::string& name);
    OutputBuffer* Buffer() const;
    bool CreateTemporary(const std::string& prefix, std::string& error);
    // Checks that the existing regular file real_ may be written in place
    // and replaced.
    bool CheckReplaceable(const std::string& prefix, std::string& error) const;

    std::unique_ptr<OutputBuffer> buffer_;
    std::ostream stream_;
    std::ostream* external_ = nullptr;  // standard output given by the program
    std::string target_;
    std::string real_;
    std::string temporary_;
    bool direct_ = false;
    bool finished_ = false;
    bool existed_ = false;
    bool anonymous_ = false;  // the temporary file has no name yet
    unsigned mode_ = 0;
    long owner_ = -1;
    long group_ = -1;
    const volatile std::sig_atomic_t* stop_ = nullptr;
};

}  // namespace NorvelHost

#endif
