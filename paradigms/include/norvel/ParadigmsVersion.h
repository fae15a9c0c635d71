#ifndef NORVEL_PARADIGMSVERSION_H
#define NORVEL_PARADIGMSVERSION_H

#include "norvel/NorvelTypes.h"
#include "norvel/ParadigmsExport.h"

// The version of the paradigm interface that the loaded Paradigms library
// implements. A host compares it with what a plug-in reports having been built
// against. A plug-in that exports functions of the same names does not include
// this header.
extern "C" {
NORVEL_PARADIGMS_API Norvel::ULong GetParadigmsVersion();
NORVEL_PARADIGMS_API Norvel::ULong GetParadigmsCompatibleVersion();
}

#endif
