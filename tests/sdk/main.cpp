// Loads the installed module as a host does and reads its catalogue.
#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <cstdio>

#include "norvel/ModuleEntryPoints.h"
#include "norvel/Paradigm.h"
#include "norvel/ParadigmsVersion.h"

namespace {

#if defined(_WIN32)
// Loads the module at run time, resolves its entry points through one lookup by name, creates a
// paradigm and compares its catalogue with fixed expectations; each stage that fails has its own
// exit code, 1 to 4.
void* Load(const char* path) { return reinterpret_cast<void*>(LoadLibraryA(path)); }
void* Find(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void Unload(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* Load(const char* path) { return dlopen(path, RTLD_NOW); }
void* Find(void* module, const char* name) { return dlsym(module, name); }
void Unload(void* module) { dlclose(module); }
#endif

}  // namespace

int main() {
    void* module = Load(RETROVANE_MODULE);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", RETROVANE_MODULE);
        return 1;
    }
    Norvel::ModuleEntryPoints entry;
    if (entry.Resolve([module](const char* name) { return Find(module, name); }) != nullptr) return 2;
    Norvel::Paradigm* p = entry.create();
    if (p == nullptr) return 3;
    const auto* general = p->GetParameterInfo(Norvel::kTypeGeneral, 0);
    // The null test comes first, so a missing catalogue makes ok false, and the program ends with
    // 4 after its clean-up.
    const bool ok = general != nullptr && general->size() == 16 && (*general)[0]->GetName() == "Insert Layer" &&
                    p->GetParadigmName() == "Retrovane Algorithm" && GetParadigmsVersion() == 0x01000001;
    std::printf("%s: %zu General entries\n", p->GetParadigmName().c_str(), general ? general->size() : 0);
    // The paradigm goes before the module: its code lives in the library, and after Unload the
    // delete would call into unmapped memory.
    delete p;
    Unload(module);
    return ok ? 0 : 4;
}
