// The module's plain entry points: identification and creation of paradigm
// objects. Nothing else leaves the module.
#include <new>

#include "RetrovaneParadigm.h"

#if defined(_WIN32)
#  include <windows.h>
#  define RETROVANE_EXPORT extern "C" __declspec(dllexport)
#  define RETROVANE_CALL __cdecl
#else
#  define RETROVANE_EXPORT extern "C" __attribute__((visibility("default")))
#  define RETROVANE_CALL
#endif

RETROVANE_EXPORT Norvel::Paradigm* RETROVANE_CALL CreateParadigm() {
    try {
        return new Norvel::RetrovaneParadigm();
    } catch (...) {
        return nullptr;
    }
}

RETROVANE_EXPORT const char* RETROVANE_CALL GetDescription() { return "Retrovane"; }
RETROVANE_EXPORT const char* RETROVANE_CALL GetReference() { return ""; }
RETROVANE_EXPORT Norvel::ULong RETROVANE_CALL GetParadigmVersion() { return 0x01000003; }
RETROVANE_EXPORT const char* RETROVANE_CALL GetParadigmAuthor() { return "K. Dorsk"; }
RETROVANE_EXPORT Norvel::ULong RETROVANE_CALL GetParadigmsVersion() { return Norvel::kParadigmsVersion; }
RETROVANE_EXPORT Norvel::ULong RETROVANE_CALL GetComponentsVersion() { return Norvel::kComponentsVersion; }
RETROVANE_EXPORT Norvel::ULong RETROVANE_CALL GetNorvelCoreVersion() { return Norvel::kNorvelCoreVersion; }

#if defined(_WIN32)
// Nothing to set up or tear down: every notification succeeds.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
