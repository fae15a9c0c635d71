#ifndef NORVEL_HOST_PARADIGMMODULE_H
#define NORVEL_HOST_PARADIGMMODULE_H

#include <cstdint>
#include <memory>
#include <string>

#include "PluginModule.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// A paradigm module as the host sees it: its eight plain functions, checked
// against the libraries the host has loaded.
class ParadigmModule {
public:
    // Deletes a paradigm through its virtual destructor; it must not outlive
    // the module that made it.
    struct Deleter {
        void operator()(Norvel::Paradigm* p) const { delete p; }
    };
    using ParadigmPtr = std::unique_ptr<Norvel::Paradigm, Deleter>;

    static constexpr const char* kFunctionNames[8] = {
        "CreateParadigm",      "GetDescription",      "GetReference",         "GetParadigmVersion",
        "GetParadigmAuthor",   "GetParadigmsVersion", "GetComponentsVersion", "GetNorvelCoreVersion"};

    // Loads the module, resolves all eight functions and checks that it was
    // built against the Paradigms interface that is loaded (and against the
    // host libraries this program was built with). False with Error() set.
    bool Open(const std::string& path);

    // A new paradigm, or null (Error() set) when the module gives none.
    ParadigmPtr Create();

    std::string Description() const;
    std::string Reference() const;
    std::string Author() const;
    std::uint32_t ParadigmVersion() const { return version_ ? version_() : 0; }
    std::uint32_t ParadigmsVersion() const { return paradigms_ ? paradigms_() : 0; }
    std::uint32_t ComponentsVersion() const { return components_ ? components_() : 0; }
    std::uint32_t NorvelCoreVersion() const { return core_ ? core_() : 0; }

    const std::string& Path() const { return module_.Path(); }
    const std::string& Error() const { return error_; }

private:
    using TextFn = const char* (*)();
    using NumberFn = Norvel::ULong (*)();
    using CreateFn = Norvel::Paradigm* (*)();

    PluginModule module_;
    std::string error_;
    CreateFn create_ = nullptr;
    TextFn description_ = nullptr;
    TextFn reference_ = nullptr;
    NumberFn version_ = nullptr;
    TextFn author_ = nullptr;
    NumberFn paradigms_ = nullptr;
    NumberFn components_ = nullptr;
    NumberFn core_ = nullptr;
};

}  // namespace NorvelHost

#endif
