#ifndef NORVEL_MODULEENTRYPOINTS_H
#define NORVEL_MODULEENTRYPOINTS_H

#include <type_traits>

#include "norvel/NorvelTypes.h"

// How a paradigm module defines its eight entry points: plain C functions
// under their undecorated names, with the C calling convention on Windows,
// and the only symbols the module exports.
//   NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetDescription() { ... }
#if defined(_WIN32)
#  define NORVEL_MODULE_EXPORT extern "C" __declspec(dllexport)
#  define NORVEL_MODULE_CALL __cdecl
#else
#  define NORVEL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#  define NORVEL_MODULE_CALL
#endif

namespace Norvel {

class Paradigm;

// The eight entry points of a paradigm module: their types and names, and a
// host's record of them once resolved. The functions are not declared here:
// a host that links the Paradigms library already has a GetParadigmsVersion
// of its own (the loaded library's, in norvel/ParadigmsVersion.h).
struct ModuleEntryPoints {
    // CreateParadigm: a new paradigm the caller deletes, or null.
    using CreateFunction = Paradigm*(NORVEL_MODULE_CALL*)();
    // GetDescription, GetReference, GetParadigmAuthor: text the module owns.
    using TextFunction = const char*(NORVEL_MODULE_CALL*)();
    // GetParadigmVersion, and the versions of the Paradigms, Components and
    // NorvelCore interfaces the module was built against.
    using VersionFunction = ULong(NORVEL_MODULE_CALL*)();

    static constexpr const char* kCreateParadigm = "CreateParadigm";
    static constexpr const char* kGetDescription = "GetDescription";
    static constexpr const char* kGetReference = "GetReference";
    static constexpr const char* kGetParadigmVersion = "GetParadigmVersion";
    static constexpr const char* kGetParadigmAuthor = "GetParadigmAuthor";
    static constexpr const char* kGetParadigmsVersion = "GetParadigmsVersion";
    static constexpr const char* kGetComponentsVersion = "GetComponentsVersion";
    static constexpr const char* kGetNorvelCoreVersion = "GetNorvelCoreVersion";

    // Resolves every entry point in the order above through `find`, which
    // gives the address of an exported name (dlsym, GetProcAddress) or null.
    // The name of the first one missing, with every entry point left null,
    // or null when all eight are found.
    template <typename Find>
    const char* Resolve(Find&& find) {
        const char* missing = nullptr;
        auto take = [&](auto& entry, const char* name) {
            if (missing != nullptr) return;
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(find(name));
            if (entry == nullptr) missing = name;
        };
        take(create, kCreateParadigm);
        take(description, kGetDescription);
        take(reference, kGetReference);
        take(paradigmVersion, kGetParadigmVersion);
        take(author, kGetParadigmAuthor);
        take(paradigmsVersion, kGetParadigmsVersion);
        take(componentsVersion, kGetComponentsVersion);
        take(norvelCoreVersion, kGetNorvelCoreVersion);
        if (missing != nullptr) *this = ModuleEntryPoints();
        return missing;
    }

    CreateFunction create = nullptr;
    TextFunction description = nullptr;
    TextFunction reference = nullptr;
    VersionFunction paradigmVersion = nullptr;
    TextFunction author = nullptr;
    VersionFunction paradigmsVersion = nullptr;
    VersionFunction componentsVersion = nullptr;
    VersionFunction norvelCoreVersion = nullptr;
};

}  // namespace Norvel

#endif
