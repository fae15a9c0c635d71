// Modules that look like paradigm modules to a host, but are not quite: one
// lacks an entry point, one was built against another Paradigms version, and
// every one of them creates no paradigm.
#include <cstdint>

#if defined(_WIN32)
#  define FAKE_EXPORT extern "C" __declspec(dllexport)
#  define FAKE_CALL __cdecl
#else
#  define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#  define FAKE_CALL
#endif

#ifndef FAKE_PARADIGMS_VERSION
#  define FAKE_PARADIGMS_VERSION 0x01000001
#endif

FAKE_EXPORT void* FAKE_CALL CreateParadigm() { return nullptr; }
FAKE_EXPORT const char* FAKE_CALL GetDescription() { return "Fake"; }
#if !defined(FAKE_WITHOUT_REFERENCE)
FAKE_EXPORT const char* FAKE_CALL GetReference() { return ""; }
#endif
FAKE_EXPORT std::uint32_t FAKE_CALL GetParadigmVersion() { return 1; }
FAKE_EXPORT const char* FAKE_CALL GetParadigmAuthor() { return "nobody"; }
FAKE_EXPORT std::uint32_t FAKE_CALL GetParadigmsVersion() { return FAKE_PARADIGMS_VERSION; }
FAKE_EXPORT std::uint32_t FAKE_CALL GetComponentsVersion() { return 0x01000001; }
FAKE_EXPORT std::uint32_t FAKE_CALL GetNorvelCoreVersion() { return 0x01000001; }
