/*
 * Loads a shared library, looks up symbols in it and unloads it, through the Win32 loader or
 * dlopen. One object holds at most one handle: Open closes the previous module first, and the
 * destructor closes the last. Addresses from Symbol are valid only while that module stays loaded.
 * Failures return false or null and leave their text in error_, which Open clears and a successful
 * Symbol does not.
 */
#include "PluginModule.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace NorvelHost {

#if defined(_WIN32)
namespace {
std::string LastWindowsError() {
    // Read first, since later system calls may overwrite the thread's error code.
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = n != 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    // System messages usually end in a line break; trimming keeps the error to one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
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
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle_ == nullptr) error_ = LastWindowsError();
#else
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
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
    if (address == nullptr) error_ = std::string(name) + ": " + LastWindowsError();
#else
    // Clears any older error, so the text read below belongs to this lookup.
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
