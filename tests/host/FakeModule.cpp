// Modules that look like paradigm modules to a host, but are not quite: one
// lacks an entry point, one was built against another Paradigms version, and
// every one of them creates no paradigm.
#include "norvel/ModuleEntryPoints.h"

#ifndef FAKE_PARADIGMS_VERSION
#  define FAKE_PARADIGMS_VERSION 0x01000001
#endif

using Norvel::ULong;

NORVEL_MODULE_EXPORT Norvel::Paradigm* NORVEL_MODULE_CALL CreateParadigm() { return nullptr; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetDescription() { return "Fake"; }
#if !defined(FAKE_WITHOUT_REFERENCE)
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetReference() { return ""; }
#endif
NORVEL_MODULE_EXPORT ULong NORVEL_MODULE_CALL GetParadigmVersion() { return 1; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetParadigmAuthor() { return "nobody"; }
NORVEL_MODULE_EXPORT ULong NORVEL_MODULE_CALL GetParadigmsVersion() { return FAKE_PARADIGMS_VERSION; }
NORVEL_MODULE_EXPORT ULong NORVEL_MODULE_CALL GetComponentsVersion() { return 0x01000001; }
NORVEL_MODULE_EXPORT ULong NORVEL_MODULE_CALL GetNorvelCoreVersion() { return 0x01000001; }
