#include "AtomicFile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// The folder of `path` with its separator ("" for the current folder).
std::string FolderOf(const std::string& path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A short name in `folder` for the temporary file: whatever the length of
// the target's name, it fits the file system's limit.
std::string TemporaryName(const std::string& folder, int attempt) {
    return folder + ".norvel-" + std::to_string(ProcessId()) + (attempt == 0 ? "" : "-" + std::to_string(attempt)) +
           ".tmp";
}

#if !defined(_WIN32)
// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// names: written as the descriptor it is, never through the link text the
// kernel gives it ("pipe:[N]" names no file).
bool DescriptorName(const std::string& path, int& fd) {
    if (path == "/dev/stdout") return fd = 1, true;
    if (path == "/dev/stderr") return fd = 2, true;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string p(prefix);
        if (path.compare(0, p.size(), p) != 0 || path.size() == p.size() || path.size() > p.size() + 9) continue;
        int n = 0;
        for (std::size_t i = p.size(); i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return false;
            n = n * 10 + (path[i] - '0');
        }
        fd = n;
        return true;
    }
    return false;
}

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
        // Standard output that cannot be written (closed at the start) is
        // refused now, before any work.
        const OutputBuffer* b = Buffer();
        if ((b != nullptr && !b->Writable(error)) || (b == nullptr && Failed())) {
            if (b == nullptr) error = Error();
            external_ = nullptr;
            stream_.rdbuf(nullptr);
            return false;
        }
        return true;
    }
    const std::string prefix = "cannot write " + Quoted(target) + ": ";
#if !defined(_WIN32)
    int named = -1;
    if (DescriptorName(target, named)) {
        if (named == 1 && standardOutput != nullptr) return Open("-", standardOutput, mode, error);
        const int fd = fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            error = prefix + Reason(errno);
            return false;
        }
        return OpenDirect(fd, true, Quoted(target));
    }
#endif
    struct stat s;
    // The name itself first: a loop of links, a folder that cannot be
    // searched, or a file in place of a folder is refused with its reason;
    // only a name that does not exist yet is made.
    if (stat(target.c_str(), &s) != 0) {
        const int e = errno;
        if (e != ENOENT) {
            error = prefix + Reason(e);
            return false;
        }
    } else if ((s.st_mode & S_IFMT) == S_IFDIR) {
        error = prefix + "it is a folder";
        return false;
    } else if ((s.st_mode & S_IFMT) != S_IFREG) {
#if !defined(_WIN32)
        // Devices, FIFOs and sockets are written as they are, never replaced.
        const int fd = (s.st_mode & S_IFMT) == S_IFSOCK ? ConnectSocket(ResolveLinks(target))
                                                         : open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int e = errno;
            error = prefix + (e == EINTR ? std::string("interrupted") : Reason(e));
            return false;
        }
        return OpenDirect(fd, true, Quoted(target));
#endif
    }
#if !defined(_WIN32)
    real_ = ResolveLinks(target);
#endif
    if (stat(real_.c_str(), &s) == 0) {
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
            error = prefix + Reason(errno);
            return false;
        }
        return OpenDirect(fd, true, Quoted(target));
    }
    if (existed_ && !CheckReplaceable(prefix, error)) return false;
    return CreateTemporary(prefix, error);
}

bool AtomicFile::CheckReplaceable(const std::string& prefix, std::string& error) const {
#if defined(_WIN32)
    // A read-only file is one that the user could not write in place.
    if (_access(real_.c_str(), 2) != 0) {
        error = prefix + Reason(errno);
        return false;
    }
#else
    // What the user could write in place, the system decides: opened for
    // writing, not truncated, and closed again.
    const int probe = open(real_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        error = prefix + Reason(errno);
        return false;
    }
    close(probe);
    // In a sticky folder only the file's owner, the folder's owner or the
    // superuser may replace it: the rename at the end would fail after all
    // the work.
    const std::string folder = FolderOf(real_);
    struct stat f;
    const uid_t me = geteuid();
    if (stat(folder.empty() ? "." : folder.c_str(), &f) == 0 && (f.st_mode & S_ISVTX) != 0 && me != 0 &&
        f.st_uid != me && static_cast<long>(me) != owner_) {
        error = "cannot replace " + Quoted(target_) + ": " + Reason(EPERM) + " (another user's file in a sticky folder)";
        return false;
    }
#endif
    return true;
}

std::string AtomicFile::Normalised(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    const std::string real = ResolveLinks(path);
    const std::string folder = FolderOf(real);
    const std::string name = real.substr(folder.size());
    char* resolved = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (resolved == nullptr) return real;
    std::string full(resolved);
    std::free(resolved);
    if (name == "." || name == ".." || name.empty()) return real;
    return (full == "/" ? full : full + "/") + name;
#endif
}

bool AtomicFile::Check(const std::string& target, Mode mode, std::string& error) {
    if (target.empty() || target == "-") return true;
#if !defined(_WIN32)
    int named = -1;
    if (DescriptorName(target, named)) {
        if (fcntl(named, F_GETFD) == -1) {
            error = "cannot write " + Quoted(target) + ": " + Reason(errno);
            return false;
        }
        return true;
    }
#endif
    struct stat s;
    if (stat(target.c_str(), &s) == 0 && (s.st_mode & S_IFMT) != S_IFREG && (s.st_mode & S_IFMT) != S_IFDIR) {
        return true;  // written as it is, when the time comes
    }
    if (mode == Mode::InPlace && stat(target.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == S_IFREG) {
#if !defined(_WIN32)
        const int probe = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            error = "cannot write " + Quoted(target) + ": " + Reason(errno);
            return false;
        }
        close(probe);
#endif
        return true;
    }
    // Opened as it will be, and abandoned: a temporary file without a name
    // vanishes, one with a name is removed.
    AtomicFile probe;
    const bool ok = probe.Open(target, nullptr, Mode::Replace, error);
    probe.Abandon();
    return ok;
}

bool AtomicFile::CreateTemporary(const std::string& prefix, std::string& error) {
    // In the real file's folder, so that the rename stays on one file
    // system; a left-over file of another run is never reused.
    const std::string folder = FolderOf(real_);
    anonymous_ = false;
#if defined(O_TMPFILE)
    // No name until it is whole. /proc gives the name that links it.
    if (access("/proc/self/fd", X_OK) == 0) {
        const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            anonymous_ = true;
            temporary_.clear();
            buffer_.reset(new OutputBuffer(fd, true, Quoted(target_)));
            buffer_->StopWhen(stop_);
            stream_.rdbuf(buffer_.get());
            stream_.clear();
            return true;
        }
        const int e = errno;
        // Only a file system (or kernel) without it falls back to a name.
        if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL && e != ENOSYS) {
            error = prefix + Reason(e);
            return false;
        }
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryName(folder, attempt);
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
    // A file without a name stays open until Replace links it.
    if (!anonymous_ && !buffer_->Close() && ok) ok = false;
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
#if !defined(_WIN32)
    if (anonymous_) {
        // Linked under a short name and renamed at once: between the two
        // is the only moment at which a killed run leaves a name behind.
        const std::string folder = FolderOf(real_);
        const std::string self = "/proc/self/fd/" + std::to_string(buffer_->Descriptor());
        int e = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = TemporaryName(folder, attempt);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = candidate;
                e = 0;
                break;
            }
            e = errno;
            if (e != EEXIST) break;
        }
        if (temporary_.empty()) {
            error = "cannot replace " + Quoted(target_) + ": " + Reason(e != 0 ? e : EEXIST);
            Abandon();
            return false;
        }
        anonymous_ = false;
        if (!buffer_->Close()) {
            error = buffer_->Error();
            Abandon();
            return false;
        }
    }
#endif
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
    // A file without a name vanishes as it is closed.
    if (buffer_) buffer_->Close();
    anonymous_ = false;
    external_ = nullptr;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    buffer_.reset();
    stream_.rdbuf(nullptr);
    finished_ = false;
}

}  // namespace NorvelHost
