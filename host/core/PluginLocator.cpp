#include "PluginLocator.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dirent.h>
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

std::string FileName(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1])) --i;
    return path.substr(i);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names of the files in `dir` that end in `suffix`, sorted; none for a
// folder that cannot be read.
std::vector<std::string> FilesEndingIn(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> names;
#if defined(_WIN32)
    WIN32_FIND_DATAA found;
    const HANDLE h = FindFirstFileA(Join(dir, "*" + suffix).c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
        } while (FindNextFileA(h, &found));
        FindClose(h);
    }
#else
    DIR* d = opendir(dir.c_str());
    if (d != nullptr) {
        while (const dirent* e = readdir(d)) {
            names.push_back(e->d_name);
        }
        closedir(d);
    }
#endif
    // A module has a name before its suffix, and is a file.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&dir, &suffix](const std::string& n) {
                                   return n.size() <= suffix.size() || !EndsWith(n, suffix) ||
                                          !PluginLocator::IsFile(Join(dir, n));
                               }),
                names.end());
    std::sort(names.begin(), names.end());
    return names;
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
        const std::string name = DefaultName();
        if (!name.empty()) {
            add(Join(programDir_, name));
            if (!installRelative_.empty()) add(Join(Join(programDir_, installRelative_), name));
        }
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

std::string PluginLocator::DefaultName() const { return FileName(buildTreeModule_); }

std::vector<std::string> PluginLocator::Folders() const {
    std::vector<std::string> result;
    auto add = [&result](const std::string& dir) {
        if (std::find(result.begin(), result.end(), dir) == result.end()) result.push_back(dir);
    };
    if (!programDir_.empty()) {
        add(programDir_);
        if (!installRelative_.empty()) add(Join(programDir_, installRelative_));
    }
    const std::string buildDir = DirectoryOf(buildTreeModule_);
    if (!buildDir.empty()) add(buildDir);
    return result;
}

std::vector<std::string> PluginLocator::Modules() const {
    std::vector<std::string> result;
    std::vector<std::string> seen;
    for (const std::string& dir : Folders()) {
        for (const std::string& name : FilesEndingIn(dir, kModuleSuffix)) {
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
            seen.push_back(name);
            result.push_back(Join(dir, name));
        }
    }
    return result;
}

std::string PluginLocator::FindNamed(const std::string& name) const {
    if (name.empty()) return "";
    for (char c : name) {
        if (IsSeparator(c)) return "";
    }
    const std::string file = EndsWith(name, kModuleSuffix) ? name : name + kModuleSuffix;
    for (const std::string& dir : Folders()) {
        const std::string path = Join(dir, file);
        if (IsFile(path)) return path;
    }
    return "";
}

std::string PluginLocator::ModuleName(const std::string& path) {
    const std::string name = FileName(path);
    return EndsWith(name, kModuleSuffix) ? name.substr(0, name.size() - std::char_traits<char>::length(kModuleSuffix))
                                         : name;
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
