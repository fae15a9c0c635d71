#include "ParadigmModule.h"

#include "NumberText.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParadigmsVersion.h"

namespace NorvelHost {

namespace {
std::string Text(const char* s) { return s != nullptr ? s : ""; }
}  // namespace

bool ParadigmModule::Open(const std::string& path) {
    error_.clear();
    entry_ = Norvel::ModuleEntryPoints();
    if (!module_.Open(path)) {
        // dlerror repeats the path; say it once.
        std::string reason = module_.Error();
        if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
        error_ = "cannot load module '" + path + "': " + reason;
        return false;
    }
    if (const char* missing = entry_.Resolve([this](const char* name) { return module_.Symbol(name); })) {
        error_ = "'" + path + "' is not a paradigm module: it lacks the function " + missing;
        module_.Close();
        return false;
    }

    // The module must have been built against an interface version that the
    // loaded Paradigms library implements: from its oldest compatible version
    // up to its own.
    const Norvel::ULong built = entry_.paradigmsVersion();
    const Norvel::ULong loaded = ::GetParadigmsVersion();
    const Norvel::ULong oldest = ::GetParadigmsCompatibleVersion();
    auto mismatch = [&](const char* library, Norvel::ULong moduleVersion, Norvel::ULong hostVersion) {
        error_ = "module '" + path + "' was built against " + library + " " + NumberText::FormatVersion(moduleVersion) +
                 ", but " + NumberText::FormatVersion(hostVersion) + " is loaded";
        entry_ = Norvel::ModuleEntryPoints();
        module_.Close();
        return false;
    };
    if (built > loaded || built < oldest) return mismatch("Paradigms", built, loaded);
    // The host libraries have no version function of their own; this program
    // was built against the ones it runs with.
    const Norvel::ULong components = entry_.componentsVersion();
    if (components != Norvel::kComponentsVersion) return mismatch("Components", components, Norvel::kComponentsVersion);
    const Norvel::ULong core = entry_.norvelCoreVersion();
    if (core != Norvel::kNorvelCoreVersion) return mismatch("NorvelCore", core, Norvel::kNorvelCoreVersion);
    return true;
}

ParadigmModule::ParadigmPtr ParadigmModule::Create() {
    if (entry_.create == nullptr) {
        error_ = "no module loaded";
        return nullptr;
    }
    ParadigmPtr p(entry_.create());
    if (!p) error_ = "module '" + Path() + "' created no paradigm";
    return p;
}

std::string ParadigmModule::Description() const { return entry_.description ? Text(entry_.description()) : ""; }
std::string ParadigmModule::Reference() const { return entry_.reference ? Text(entry_.reference()) : ""; }
std::string ParadigmModule::Author() const { return entry_.author ? Text(entry_.author()) : ""; }

}  // namespace NorvelHost
