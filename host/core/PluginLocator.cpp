#include "PluginLocator.h"

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <limits.h>
#  include <unistd.h>
#endif

#ifndef NORVEL_MODULE_INSTALL_RELATIVE
#  define NORVEL_MODULE_INSTALL_RELATIVE ""
#endif
#ifndef NORVEL_MODULE_BUILD_PATH
#  define NORVEL_MODULE_BUILD_PATH ""
#endif

namespace NorvelHost {

namespace {

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (IsSeparator(dir.back())) return dir + name;
#if defined(_WIN32)
    // Keep to the separator the folder is written with.
    if (dir.find('/') == std::string::npos && dir.find('\\') != std::string::npos) return dir + "\\" + name;
#endif
    return dir + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    if (i == 0) return "";
    // Keep the root's separator.
    return i == 1 ? path.substr(0, 1) : path.substr(0, i - 1);
}

}  // namespace

PluginLocator::PluginLocator(std::string programDir, std::string installRelative, std::string buildTreeModule)
    : programDir_(std::move(programDir)),
      installRelative_(std::move(installRelative)),
      buildTreeModule_(std::move(buildTreeModule)) {}

PluginLocator PluginLocator::ForProgram(const char* argv0) {
    return PluginLocator(ProgramDirectory(argv0), NORVEL_MODULE_INSTALL_RELATIVE, NORVEL_MODULE_BUILD_PATH);
}

std::vector<std::string> PluginLocator::Candidates() const {
    std::vector<std::string> result;
    auto add = [&result](const std::string& path) {
        if (path.empty()) return;
        for (const std::string& p : result) {
            if (p == path) return;
        }
        result.push_back(path);
    };
    if (!programDir_.empty()) {
        add(Join(programDir_, kModuleName));
        if (!installRelative_.empty()) add(Join(Join(programDir_, installRelative_), kModuleName));
    }
    add(buildTreeModule_);
    return result;
}

std::string PluginLocator::Find() const {
    for (const std::string& c : Candidates()) {
        if (IsFile(c)) return c;
    }
    return "";
}

bool PluginLocator::IsFile(const std::string& path) {
    struct stat s;
    return !path.empty() && stat(path.c_str(), &s) == 0 && (s.st_mode & S_IFMT) == S_IFREG;
}

std::string PluginLocator::ProgramDirectory(const char* argv0) {
#if defined(_WIN32)
    std::string buffer(MAX_PATH, '\0');
    while (true) {
        const DWORD n = GetModuleFileNameA(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) break;
        if (n < buffer.size()) {
            buffer.resize(n);
            return DirectoryOf(buffer);
        }
        if (buffer.size() >= 32768) break;
        buffer.resize(buffer.size() * 2);
    }
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) {
        buffer[n] = '\0';
        return DirectoryOf(buffer);
    }
#endif
    if (argv0 == nullptr) return "";
    const std::string dir = DirectoryOf(argv0);
    // A program started by name alone was found on the search path; its
    // folder is then unknown here.
    return dir;
}

std::string PluginLocator::Explicit(const std::string& path) {
#if defined(_WIN32)
    // LoadLibrary searches the system's folders for any relative path.
    DWORD n = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::string full(n, '\0');
    n = GetFullPathNameA(path.c_str(), n, &full[0], nullptr);
    if (n == 0 || n >= full.size()) return path;
    full.resize(n);
    return full;
#else
    // dlopen searches the library path for a name without a slash.
    if (path.find('/') == std::string::npos) return "./" + path;
    return path;
#endif
}

}  // namespace NorvelHost
