#ifndef NORVEL_HOST_PLUGINMODULE_H
#define NORVEL_HOST_PLUGINMODULE_H

#include <string>

namespace NorvelHost {

// A paradigm module loaded at run time: dlopen/dlsym on POSIX,
// LoadLibrary/GetProcAddress on Windows. Closes the module when destroyed.
class PluginModule {
public:
    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule();

    // Loads the module at `path`; false with Error() set when it cannot.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The address of an exported plain function, or null (Error() set).
    void* Symbol(const char* name);

    template <typename F>
    F Function(const char* name) {
        return reinterpret_cast<F>(Symbol(name));
    }

    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace NorvelHost

#endif
