#ifndef NORVEL_STUDIO_OBJECTCODEC_H
#define NORVEL_STUDIO_OBJECTCODEC_H

#include <string>

#include <nlohmann/json.hpp>

#include "norvel/IDX.h"
#include "norvel/ParInfo.h"

namespace NorvelStudio {

// Object indices, descriptors and values as the studio's commands carry
// them. An index is {"type", "index", "toNode", "fromNode", "parent",
// "toLayer", "fromLayer"}, parts at their defaults left out; what comes from
// outside is checked for shape and bounded in depth.
class ObjectCodec {
public:
    // Deeper index chains than any paradigm of the studio makes are refused.
    static constexpr int kMaxIndexDepth = 16;

    static nlohmann::json Encode(const Norvel::IDX& index);
    // False, with `error` set, for anything but an index of that shape.
    static bool Decode(const nlohmann::json& value, Norvel::IDX& index, std::string& error);
    // A text that names the index and sorts as the index does not; a map key.
    static std::string Key(const Norvel::IDX& index);

    // A descriptor: its number, name, description, kind, range, meta
    // information, aspects, whether the studio treats it as read-only, and
    // for a method its arguments.
    static nlohmann::json Describe(const Norvel::ParInfo& descriptor, Norvel::ULong number);
    // "long", "discrete", "continuous", "boolean", "text" or "none".
    static const char* KindName(Norvel::ULong type);
    // A descriptor marked with the bit 0x0100 (in its type or its aspects) is
    // shown and never written by the page: the paradigm keeps it up itself.
    static bool ReadOnly(const Norvel::ParInfo& descriptor);

    // A JSON number as a real, rounded once. Not the library's own
    // conversion: for a 64-bit integer the 32-bit Windows build would compute
    // it on the x87 unit.
    static double Real(const nlohmann::json& number);

    // A value of the descriptor's kind; null for a value without kind.
    static nlohmann::json Value(const Norvel::ParInfo& value);
    // Puts `value` into `holder` with the kind of `descriptor`, checked
    // against its range where it has one. False, with `error` set, for a
    // value of another kind or outside the range.
    static bool Assign(const Norvel::ParInfo& descriptor, const nlohmann::json& value, Norvel::ParInfo& holder,
                       std::string& error);
};

}  // namespace NorvelStudio

#endif
