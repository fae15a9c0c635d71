#include "PluginModule.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace NorvelHost {

#if defined(_WIN32)
namespace {
// The system's text for the last error. Some texts name the file as "%1"
// ("%1 is not a valid Win32 application."): `path` goes there, as given.
std::string LastWindowsError(const std::string& path) {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n != 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    for (std::string::size_type at = message.find("%1"); at != std::string::npos;
         at = message.find("%1", at + path.size())) {
        message.replace(at, 2, path);
    }
    return message;
}
}  // namespace
#endif

PluginModule::~PluginModule() { Close(); }

bool PluginModule::Open(const std::string& path) {
    Close();
    path_ = path;
    error_.clear();
#if defined(_WIN32)
    // The loader wants backslashes; messages keep the path as given.
    std::string native = path;
    for (char& c : native) {
        if (c == '/') c = '\\';
    }
    // A module that cannot be loaded is an error result, never a dialog box
    // waiting for someone to click it away.
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode) != 0;
    handle_ = reinterpret_cast<void*>(LoadLibraryA(native.c_str()));
    if (handle_ == nullptr) error_ = LastWindowsError(path);
    if (quiet) SetThreadErrorMode(previousMode, nullptr);
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* e = dlerror();
        error_ = e != nullptr ? e : "cannot load module";
    }
#endif
    return handle_ != nullptr;
}

void PluginModule::Close() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    handle_ = nullptr;
}

void* PluginModule::Symbol(const char* name) {
    if (handle_ == nullptr) {
        error_ = "module not loaded";
        return nullptr;
    }
#if defined(_WIN32)
    void* address = reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
    if (address == nullptr) error_ = std::string(name) + ": " + LastWindowsError(path_);
#else
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) {
        const char* e = dlerror();
        error_ = e != nullptr ? e : std::string(name) + ": symbol not found";
    }
#endif
    return address;
}

}  // namespace NorvelHost
