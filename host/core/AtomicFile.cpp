#include "AtomicFile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#if defined(_WIN32)
#  include <io.h>
#  include <process.h>
#  include <windows.h>
#else
#  include <sys/socket.h>
#  include <sys/un.h>
#  include <unistd.h>
#endif

namespace NorvelHost {

namespace {

unsigned long ProcessId() {
#if defined(_WIN32)
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

std::string Reason(int e) { return e != 0 ? std::strerror(e) : "unknown error"; }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

#if !defined(_WIN32)
// Where a chain of symbolic links ends; the path itself when it is no link.
std::string ResolveLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat s;
        if (lstat(p.c_str(), &s) != 0 || !S_ISLNK(s.st_mode)) return p;
        char link[4096];
        const ssize_t n = readlink(p.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return p;
        std::string next(link, static_cast<std::size_t>(n));
        if (next[0] != '/') {
            const std::size_t slash = p.rfind('/');
            next = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + next;
        }
        p = next;
    }
    return p;
}

int ConnectSocket(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}
#endif

}  // namespace

AtomicFile::AtomicFile() : stream_(nullptr) {}

AtomicFile::~AtomicFile() { Abandon(); }

void AtomicFile::StopWhen(const volatile std::sig_atomic_t* flag) {
    stop_ = flag;
    if (buffer_) buffer_->StopWhen(flag);
}

bool AtomicFile::OpenDirect(int fd, bool owned, const std::string& name) {
    buffer_.reset(new OutputBuffer(fd, owned, name));
    buffer_->StopWhen(stop_);
    stream_.rdbuf(buffer_.get());
    stream_.clear();
    direct_ = true;
    return true;
}

OutputBuffer* AtomicFile::Buffer() const {
    if (buffer_) return buffer_.get();
    return external_ != nullptr ? dynamic_cast<OutputBuffer*>(external_->rdbuf()) : nullptr;
}

bool AtomicFile::Failed() const {
    const OutputBuffer* b = Buffer();
    return (b != nullptr && b->Failed()) || (stream_.rdbuf() != nullptr && stream_.fail());
}

std::string AtomicFile::Error() const {
    const OutputBuffer* b = Buffer();
    if (b != nullptr && b->Failed()) return b->Error();
    return Failed() ? "cannot write " + (external_ != nullptr ? std::string("to standard output") : Quoted(target_))
                    : std::string();
}

bool AtomicFile::Open(const std::string& target, std::ostream* standardOutput, Mode mode, std::string& error) {
    Abandon();
    target_ = target;
    real_ = target;
    direct_ = false;
    finished_ = false;
    existed_ = false;
    external_ = nullptr;
    if (target.empty() || target == "-") {
        if (standardOutput == nullptr) return OpenDirect(1, false, "to standard output");
        external_ = standardOutput;
        stream_.rdbuf(standardOutput->rdbuf());
        stream_.clear();
        direct_ = true;
        return true;
    }
#if !defined(_WIN32)
    real_ = ResolveLinks(target);
#endif
    struct stat s;
    if (stat(real_.c_str(), &s) == 0) {
        if ((s.st_mode & S_IFMT) == S_IFDIR) {
            error = "cannot write " + Quoted(target) + ": it is a folder";
            return false;
        }
        if ((s.st_mode & S_IFMT) != S_IFREG) {
#if !defined(_WIN32)
            // Devices, FIFOs and sockets are written as they are, never replaced.
            const int fd = (s.st_mode & S_IFMT) == S_IFSOCK ? ConnectSocket(real_)
                                                             : open(real_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                error = "cannot write " + Quoted(target) + ": " + Reason(errno);
                return false;
            }
            return OpenDirect(fd, true, Quoted(target));
#endif
        }
        existed_ = true;
        mode_ = static_cast<unsigned>(s.st_mode) & 07777u;
#if !defined(_WIN32)
        owner_ = static_cast<long>(s.st_uid);
        group_ = static_cast<long>(s.st_gid);
#endif
    }
    if (mode == Mode::InPlace) {
#if defined(_WIN32)
        const int fd = _open(real_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int fd = open(real_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
#endif
        if (fd < 0) {
            error = "cannot write " + Quoted(target) + ": " + Reason(errno);
            return false;
        }
        return OpenDirect(fd, true, Quoted(target));
    }
    return CreateTemporary("cannot write " + Quoted(target) + ": ", error);
}

bool AtomicFile::CreateTemporary(const std::string& prefix, std::string& error) {
    // A name of our own beside the real file, so that the rename stays on one
    // file system; a left-over file of another run is never reused.
    const std::string stem = real_ + "." + std::to_string(ProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
#if defined(_WIN32)
        const int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        // Private while it is written; the final mode is set before the rename.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
#endif
        if (fd < 0) {
            const int e = errno;
            if (e == EEXIST) continue;
            error = prefix + Reason(e);
            return false;
        }
        temporary_ = candidate;
        buffer_.reset(new OutputBuffer(fd, true, Quoted(target_)));
        buffer_->StopWhen(stop_);
        stream_.rdbuf(buffer_.get());
        stream_.clear();
        return true;
    }
    error = "cannot create a temporary file beside " + Quoted(target_);
    return false;
}

bool AtomicFile::Finish(std::string& error) {
    if (external_ != nullptr) {
        stream_.flush();
        if (Failed()) {
            error = Error();
            Abandon();
            return false;
        }
        finished_ = true;
        return true;
    }
    if (!buffer_) {
        error = Quoted(target_) + " is not open";
        return false;
    }
    if (finished_) return true;
    bool ok = direct_ ? buffer_->Flush() : buffer_->SyncToDisk();
#if !defined(_WIN32)
    if (ok && !direct_) {
        mode_t mode = static_cast<mode_t>(mode_);
        if (!existed_) {
            const mode_t mask = umask(0);
            umask(mask);
            mode = static_cast<mode_t>(0666 & ~mask);
        } else if (owner_ >= 0 && fchown(buffer_->Descriptor(), static_cast<uid_t>(owner_),
                                          static_cast<gid_t>(group_)) != 0) {
            // Only the owner's group, or nothing, can be kept; the mode without
            // the set-id bits then, as the system would drop them anyway.
            mode &= ~static_cast<mode_t>(06000);
        }
        if (fchmod(buffer_->Descriptor(), mode) != 0) {
            error = "cannot write " + Quoted(target_) + ": " + Reason(errno);
            ok = false;
        }
    }
#endif
    if (!buffer_->Close() && ok) ok = false;
    if (!ok) {
        if (error.empty() || buffer_->Failed()) error = buffer_->Error();
        Abandon();
        return false;
    }
    finished_ = true;
    return true;
}

bool AtomicFile::Replace(std::string& error) {
    if (!finished_ && !Finish(error)) return false;
    if (direct_) return true;
#if defined(_WIN32)
    const bool renamed = MoveFileExA(temporary_.c_str(), real_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!renamed) error = "cannot replace " + Quoted(target_) + " (Windows error " + std::to_string(GetLastError()) + ")";
#else
    const bool renamed = std::rename(temporary_.c_str(), real_.c_str()) == 0;
    if (!renamed) error = "cannot replace " + Quoted(target_) + ": " + Reason(errno);
#endif
    if (!renamed) {
        Abandon();
        return false;
    }
    temporary_.clear();
    buffer_.reset();
    stream_.rdbuf(nullptr);
    external_ = nullptr;
    return true;
}

void AtomicFile::Abandon() {
    if (buffer_) buffer_->Close();
    external_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    buffer_.reset();
    stream_.rdbuf(nullptr);
    finished_ = false;
}

}  // namespace NorvelHost
