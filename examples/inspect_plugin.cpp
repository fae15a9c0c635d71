// Loads the Retrovane paradigm module as a host does, prints its
// identification and its catalogue of methods and parameters, and deletes
// the paradigm it created.
#include <cstdio>
#include <string>

#include "PluginModule.h"
#include "norvel/ModuleEntryPoints.h"
#include "norvel/Paradigm.h"
#include "norvel/ParadigmsVersion.h"

namespace {

using Norvel::ULong;

// An unlisted type yields "?" rather than null, so the result can go straight to printf.
const char* TypeName(ULong type) {
    switch (type) {
        case Norvel::kTypeGeneral: return "General";
        case Norvel::kTypeLayer: return "Layer";
        case Norvel::kTypeTract: return "Tract";
        case Norvel::kTypeNode: return "Node";
        case Norvel::kTypeConnection: return "Connection";
        default: return "?";
    }
}

// Pads to eight hex digits, so 258 prints as 0x00000102. The returned string copies the local
// buffer.
std::string Version(ULong v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(v));
    return text;
}

// Serves both catalogue entries and their arguments; the caller has already printed any number,
// and indent goes in front of the kind. Only a parameter has its type, range and current value
// printed.
void PrintEntry(const Norvel::ParInfo& p, const char* indent) {
    if (p.IsMethod()) {
        std::printf("%smethod    \"%s\": %s (meta %lu)\n", indent, p.GetName().c_str(), p.GetDescription().c_str(),
                    static_cast<unsigned long>(p.GetMetaInfo()));
    } else {
        std::printf("%sparameter \"%s\": %s [type 0x%04lx, range %g to %g, value %s]\n", indent, p.GetName().c_str(),
                    p.GetDescription().c_str(), static_cast<unsigned long>(p.GetType()), p.GetLow(), p.GetHigh(),
                    p.GetString().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The first command-line argument replaces the module path fixed at build time.
    const std::string path = argc > 1 ? argv[1] : RETROVANE_MODULE_PATH;
    NorvelHost::PluginModule module;
    if (!module.Open(path)) {
        std::fprintf(stderr, "%s: cannot load module: %s\n", path.c_str(), module.Error().c_str());
        return 1;
    }
    Norvel::ModuleEntryPoints entry;
    // Resolve asks the lambda for the entry points by name, and a non-null result means it failed.
    // The calls through entry below depend on this check.
    if (entry.Resolve([&](const char* name) { return module.Symbol(name); }) != nullptr) {
        std::fprintf(stderr, "%s: not a paradigm module: %s\n", path.c_str(), module.Error().c_str());
        return 1;
    }

    std::printf("Module              %s\n", path.c_str());
    std::printf("Description         %s\n", entry.description());
    std::printf("Reference           %s\n", entry.reference());
    std::printf("Author              %s\n", entry.author());
    std::printf("Paradigm version    %s\n", Version(entry.paradigmVersion()).c_str());
    std::printf("Built against       Paradigms %s, Components %s, NorvelCore %s\n",
                Version(entry.paradigmsVersion()).c_str(), Version(entry.componentsVersion()).c_str(),
                Version(entry.norvelCoreVersion()).c_str());
    // Called directly by this program, not through entry, so it can be compared with the Paradigms
    // version the module reports on the line above.
    std::printf("Paradigms loaded    %s\n", Version(GetParadigmsVersion()).c_str());

    // The raw pointer belongs to this function from here on, and the null return below leaves
    // nothing to delete.
    Norvel::Paradigm* paradigm = entry.create();
    if (paradigm == nullptr) {
        std::fprintf(stderr, "%s: CreateParadigm failed\n", path.c_str());
        return 1;
    }
    std::printf("Paradigm name       %s (version %s.%s)\n", paradigm->GetParadigmName().c_str(),
                paradigm->GetMajorVersion().c_str(), paradigm->GetMinorVersion().c_str());
    std::printf("Implements objects  %lu\n", static_cast<unsigned long>(paradigm->ImplementsWhichObject()));

    for (ULong type : {Norvel::kTypeGeneral, Norvel::kTypeLayer, Norvel::kTypeTract, Norvel::kTypeNode,
                       Norvel::kTypeConnection}) {
        const auto* list = paradigm->GetParameterInfo(type, 0);
        // A null list counts as zero entries: the heading for the type still prints and the loop
        // is skipped.
        const std::size_t n = list != nullptr ? list->size() : 0;
        std::printf("\n%s (%zu entries)\n", TypeName(type), n);
        for (std::size_t i = 0; i < n; ++i) {
            // The position, counted from 0 within its type, is the number by which a host names
            // the entry to ExecuteMethod or SetParameter.
            std::printf("  %2zu ", i);
            PrintEntry(*(*list)[i], "");
            for (const Norvel::ParInfo* arg : *(*list)[i]->GetArguments()) PrintEntry(*arg, "       argument ");
        }
    }
    // Has to happen while module is still in scope, because the object was created by that
    // module's code and its destructor may run there too.
    delete paradigm;
    return 0;
}
