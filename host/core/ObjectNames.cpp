/*
 * Builds layer indices under the General object and tract indices from two such layers, and asks
 * the paradigm for an object's name, taking the default one when the name it gives is empty.
 */
#include "ObjectNames.h"

#include "NetworkDriver.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ULong;

IDX ObjectNames::Layer(ULong index) { return IDX(Norvel::kTypeLayer, index, NetworkDriver::General()); }

IDX ObjectNames::Tract(ULong to, ULong from) { return IDX(Norvel::kTypeTract, Layer(to), Layer(from)); }

std::string ObjectNames::Default(Norvel::Paradigm& paradigm, const IDX& object) {
    return paradigm.GetDefaultObjectName(object);
}

std::string ObjectNames::Shown(Norvel::Paradigm& paradigm, const IDX& object) {
    const std::string name = paradigm.GetObjectName(object);
    return name.empty() ? Default(paradigm, object) : name;
}

}  // namespace NorvelHost
