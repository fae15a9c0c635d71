#ifndef NORVEL_HOST_OBJECTTYPES_H
#define NORVEL_HOST_OBJECTTYPES_H

#include <cstddef>

#include "norvel/NorvelTypes.h"

namespace NorvelHost {

// The object types' codes and names, spelled here once for the whole host:
// the command line's listings, the studio's answers and its page's table
// (which the studio sends) all read them from here.
class ObjectTypes {
public:
    struct Entry {
        Norvel::ULong type;
        const char* name;
    };

    // Every type, in the order of their codes.
    static const Entry* Begin();
    static const Entry* End();

    // The name of `type` ("Layer"), or "Object" for a code that is none.
    static const char* Name(Norvel::ULong type);
};

}  // namespace NorvelHost

#endif
