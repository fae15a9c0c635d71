/*
 * Loads a paradigm module, binds its exported functions to typed pointers and accepts it only when
 * its version numbers fit the host's. Open must succeed before Create can make a paradigm or the
 * text getters can answer. A refused module is closed again with its pointers cleared, so the
 * object then behaves as if nothing had been opened.
 */
#include "ParadigmModule.h"

#include "NumberText.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParadigmsVersion.h"

namespace NorvelHost {

namespace {
// A std::string must not be built from a null pointer, so a null answer from the module becomes
// empty text.
std::string Text(const char* s) { return s != nullptr ? s : ""; }
}  // namespace

bool ParadigmModule::Open(const std::string& path) {
    // The pointers are cleared first because module_.Open closes a module loaded earlier, and they
    // would then point into unloaded code.
    error_.clear();
    create_ = nullptr;
    description_ = reference_ = author_ = nullptr;
    version_ = paradigms_ = components_ = core_ = nullptr;
    if (!module_.Open(path)) {
        // dlerror repeats the path; say it once.
        std::string reason = module_.Error();
        if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
        error_ = "cannot load module '" + path + "': " + reason;
        return false;
    }
    // Checking the whole list first lets the version calls below go without null tests; the first
    // missing name is the one reported.
    for (const char* name : kFunctionNames) {
        if (module_.Symbol(name) == nullptr) {
            error_ = "'" + path + "' is not a paradigm module: it lacks the function " + name;
            module_.Close();
            return false;
        }
    }
    create_ = module_.Function<CreateFn>("CreateParadigm");
    description_ = module_.Function<TextFn>("GetDescription");
    reference_ = module_.Function<TextFn>("GetReference");
    version_ = module_.Function<NumberFn>("GetParadigmVersion");
    author_ = module_.Function<TextFn>("GetParadigmAuthor");
    paradigms_ = module_.Function<NumberFn>("GetParadigmsVersion");
    components_ = module_.Function<NumberFn>("GetComponentsVersion");
    core_ = module_.Function<NumberFn>("GetNorvelCoreVersion");

    // The module must have been built against an interface version that the
    // loaded Paradigms library implements: from its oldest compatible version
    // up to its own.
    const Norvel::ULong built = paradigms_();
    const Norvel::ULong loaded = ::GetParadigmsVersion();
    const Norvel::ULong oldest = ::GetParadigmsCompatibleVersion();
    // The version arguments are evaluated before this body runs, so the module's functions are
    // called while it is still loaded.
    auto mismatch = [&](const char* library, Norvel::ULong moduleVersion, Norvel::ULong hostVersion) {
        error_ = "module '" + path + "' was built against " + library + " " + NumberText::FormatVersion(moduleVersion) +
                 ", but " + NumberText::FormatVersion(hostVersion) + " is loaded";
        create_ = nullptr;
        description_ = reference_ = author_ = nullptr;
        version_ = paradigms_ = components_ = core_ = nullptr;
        module_.Close();
        return false;
    };
    // Both bounds are inclusive: with oldest 2 and loaded 5, modules built against 2 to 5 pass,
    // while 1 and 6 are refused.
    if (built > loaded || built < oldest) return mismatch("Paradigms", built, loaded);
    // The host libraries have no version function of their own; this program
    // was built against the ones it runs with.
    if (components_() != Norvel::kComponentsVersion) return mismatch("Components", components_(), Norvel::kComponentsVersion);
    if (core_() != Norvel::kNorvelCoreVersion) return mismatch("NorvelCore", core_(), Norvel::kNorvelCoreVersion);
    return true;
}

ParadigmModule::ParadigmPtr ParadigmModule::Create() {
    if (create_ == nullptr) {
        error_ = "no module loaded";
        return nullptr;
    }
    ParadigmPtr p(create_());
    if (!p) error_ = "module '" + Path() + "' created no paradigm";
    return p;
}

std::string ParadigmModule::Description() const { return description_ ? Text(description_()) : ""; }
std::string ParadigmModule::Reference() const { return reference_ ? Text(reference_()) : ""; }
std::string ParadigmModule::Author() const { return author_ ? Text(author_()) : ""; }

}  // namespace NorvelHost
