#ifndef NORVEL_HOST_OBJECTNAMES_H
#define NORVEL_HOST_OBJECTNAMES_H

#include <string>

#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/Paradigm.h"

namespace NorvelHost {

// The indices of a network's layers and tracts as the host builds them, and
// their names in messages: every host file names an object through these, so
// that "Layer(2)" and "Tract(1,0)" are spelled by the paradigm layer alone.
class ObjectNames {
public:
    // The layer in slot `index` under the General object.
    static Norvel::IDX Layer(Norvel::ULong index);
    // The tract into slot `to` from slot `from`.
    static Norvel::IDX Tract(Norvel::ULong to, Norvel::ULong from);

    // The name a document gives the object by its indices ("Layer(2)"),
    // whether or not the network holds it or has named it otherwise.
    static std::string Default(Norvel::Paradigm& paradigm, const Norvel::IDX& object);
    // The name the network shows: its custom name, else the default one.
    static std::string Shown(Norvel::Paradigm& paradigm, const Norvel::IDX& object);
};

}  // namespace NorvelHost

#endif
