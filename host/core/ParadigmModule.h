#ifndef NORVEL_HOST_PARADIGMMODULE_H
#define NORVEL_HOST_PARADIGMMODULE_H

#include <cstdint>
#include <memory>
#include <string>

#include "PluginModule.h"
#include "norvel/ModuleEntryPoints.h"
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

    // Loads the module, resolves all eight functions and checks that it was
    // built against the Paradigms interface that is loaded (and against the
    // host libraries this program was built with). False with Error() set.
    bool Open(const std::string& path);

    // A new paradigm, or null (Error() set) when the module gives none.
    ParadigmPtr Create();

    std::string Description() const;
    std::string Reference() const;
    std::string Author() const;
    std::uint32_t ParadigmVersion() const { return entry_.paradigmVersion ? entry_.paradigmVersion() : 0; }
    std::uint32_t ParadigmsVersion() const { return entry_.paradigmsVersion ? entry_.paradigmsVersion() : 0; }
    std::uint32_t ComponentsVersion() const { return entry_.componentsVersion ? entry_.componentsVersion() : 0; }
    std::uint32_t NorvelCoreVersion() const { return entry_.norvelCoreVersion ? entry_.norvelCoreVersion() : 0; }

    const std::string& Path() const { return module_.Path(); }
    const std::string& Error() const { return error_; }

private:
    PluginModule module_;
    std::string error_;
    Norvel::ModuleEntryPoints entry_;  // all null unless the module is open
};

}  // namespace NorvelHost

#endif
