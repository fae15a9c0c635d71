// The small layered test paradigm as a module of its own, so that the studio
// is shown to work with a paradigm other than Retrovane: no learning methods,
// no ranges, parameters of every value kind.
#include "MiniNet.h"
#include "norvel/ModuleEntryPoints.h"

NORVEL_MODULE_EXPORT Norvel::Paradigm* NORVEL_MODULE_CALL CreateParadigm() { return new Norvel::MiniNet; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetDescription() { return "MiniNet"; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetReference() { return ""; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmVersion() { return 1; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetParadigmAuthor() { return "the tests"; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmsVersion() { return Norvel::kParadigmsVersion; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetComponentsVersion() { return Norvel::kComponentsVersion; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetNorvelCoreVersion() { return Norvel::kNorvelCoreVersion; }
