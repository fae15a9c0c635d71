// Loads the installed module as a host does and reads its catalogue.
#include <dlfcn.h>

#include <cstdio>

#include "norvel/Paradigm.h"
#include "norvel/ParadigmsVersion.h"

int main() {
    void* module = dlopen(RETROVANE_MODULE, RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    using CreateFn = Norvel::Paradigm* (*)();
    auto create = reinterpret_cast<CreateFn>(dlsym(module, "CreateParadigm"));
    if (create == nullptr) return 2;
    Norvel::Paradigm* p = create();
    if (p == nullptr) return 3;
    const auto* general = p->GetParameterInfo(Norvel::kTypeGeneral, 0);
    const bool ok = general != nullptr && general->size() == 16 && (*general)[0]->GetName() == "Insert Layer" &&
                    p->GetParadigmName() == "Retrovane Algorithm" && GetParadigmsVersion() == 0x01000001;
    std::printf("%s: %zu General entries\n", p->GetParadigmName().c_str(), general ? general->size() : 0);
    delete p;
    dlclose(module);
    return ok ? 0 : 4;
}
