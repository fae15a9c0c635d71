/*
 * Writes an output file through a temporary one, so that a failed write leaves the old target in
 * place. Open picks a free name and opens it, the caller writes to the stream, and Commit flushes,
 * closes and renames. Failures in Commit after that point, and the destructor, end in Abandon,
 * which removes whatever `temporary_` names; Commit clears that name on success.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#  include <process.h>
#  include <windows.h>
#else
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

std::string SystemError() {
    // errno keeps its old value when nothing sets it, so callers zero it first; a stream failure
    // that leaves it at 0 then reads "unknown error".
    const int e = errno;
    return e != 0 ? std::strerror(e) : "unknown error";
}

bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

}  // namespace

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open(const std::string& target, std::string& error) {
    Abandon();
    target_ = target;
    // A name of our own beside the target, so that the rename stays on one
    // file system; a left-over file of another run is never reused.
    const std::string stem = target + "." + std::to_string(ProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For target net.txt and process 4711 the names are net.txt.4711.tmp, net.txt.4711-1.tmp
        // and so on to -99.
        const std::string candidate = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".tmp";
        if (Exists(candidate)) continue;
        errno = 0;
        out_.open(candidate, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!out_.is_open()) {
            error = "cannot write '" + target + "': " + SystemError();
            out_.clear();
            return false;
        }
        // Recorded after the open succeeds, so Abandon has no name to remove when nothing was
        // opened.
        temporary_ = candidate;
        open_ = true;
        return true;
    }
    error = "cannot create a temporary file beside '" + target + "'";
    return false;
}

bool AtomicFile::Commit(std::string& error) {
    if (!open_) {
        error = "'" + target_ + "' is not open";
        return false;
    }
    errno = 0;
    out_.flush();
    // Taken before close, which can itself fail; either failure stops the rename, so a partly
    // written file does not replace the target.
    const bool written = static_cast<bool>(out_);
    out_.close();
    if (!written || out_.fail()) {
        error = "cannot write '" + target_ + "': " + SystemError();
        Abandon();
        return false;
    }
#if defined(_WIN32)
    // Plain rename fails on Windows when the target exists.
    const bool renamed = MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    if (!renamed) error = "cannot replace '" + target_ + "' (Windows error " + std::to_string(GetLastError()) + ")";
#else
    errno = 0;
    const bool renamed = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!renamed) error = "cannot replace '" + target_ + "': " + SystemError();
#endif
    if (!renamed) {
        Abandon();
        return false;
    }
    open_ = false;
    temporary_.clear();
    return true;
}

void AtomicFile::Abandon() {
    if (out_.is_open()) out_.close();
    out_.clear();
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
    open_ = false;
}

}  // namespace NorvelHost
