// The module's plain entry points: identification and creation of paradigm
// objects. Nothing else leaves the module.
#include <new>
#include <type_traits>

#include "TopovaneParadigm.h"
#include "norvel/ModuleEntryPoints.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

using Norvel::ModuleEntryPoints;

// The caller owns the object returned. Every exception, from the allocation or the constructor,
// ends here as a null pointer, so none crosses the module's boundary into a host that may be built
// differently; a host has to test for null.
NORVEL_MODULE_EXPORT Norvel::Paradigm* NORVEL_MODULE_CALL CreateParadigm() {
    try {
        return new Norvel::TopovaneParadigm();
    } catch (...) {
        return nullptr;
    }
}

// The text functions return string literals, which live as long as the module is loaded and must
// not be freed.
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetDescription() { return "Topovane"; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetReference() { return ""; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmVersion() { return 0x01000001; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetParadigmAuthor() { return "K. Dorsk"; }
// These three report constants compiled into this module, so they tell what it was built with, not
// what the host has.
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmsVersion() { return Norvel::kParadigmsVersion; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetComponentsVersion() { return Norvel::kComponentsVersion; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetNorvelCoreVersion() { return Norvel::kNorvelCoreVersion; }

// Each definition has the type a host resolves it as.
static_assert(std::is_same_v<decltype(&CreateParadigm), ModuleEntryPoints::CreateFunction>);
// A host calls through a pointer of the type it expects, where a wrong signature would be
// undefined behaviour; here a changed return type or parameter stops the build instead.
static_assert(std::is_same_v<decltype(&GetDescription), ModuleEntryPoints::TextFunction>);
static_assert(std::is_same_v<decltype(&GetReference), ModuleEntryPoints::TextFunction>);
static_assert(std::is_same_v<decltype(&GetParadigmVersion), ModuleEntryPoints::VersionFunction>);
static_assert(std::is_same_v<decltype(&GetParadigmAuthor), ModuleEntryPoints::TextFunction>);
static_assert(std::is_same_v<decltype(&GetParadigmsVersion), ModuleEntryPoints::VersionFunction>);
static_assert(std::is_same_v<decltype(&GetComponentsVersion), ModuleEntryPoints::VersionFunction>);
static_assert(std::is_same_v<decltype(&GetNorvelCoreVersion), ModuleEntryPoints::VersionFunction>);

#if defined(_WIN32)
// Nothing to set up or tear down: every notification succeeds.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
