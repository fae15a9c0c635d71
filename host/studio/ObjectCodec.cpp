/*
 * Translates between the simulator's objects and JSON: an IDX goes out through Encode and comes
 * back through Decode, while a ParInfo is described, has its value read out, or receives a checked
 * value through Assign. Decode and Assign report bad input by returning false with a message in
 * `error`, and write their result only after the checks have passed. What Encode leaves out is
 * what Decode takes as the default, so the two must be changed together.
 */
#include "ObjectCodec.h"

#include <cmath>
#include <limits>

#include "NumberText.h"

namespace NorvelStudio {

using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

constexpr ULong kReadOnlyBit = 0x0100;

// A missing part is no error: `value` keeps what the caller put there, which is 0 in DecodeAt.
bool ReadCount(const json& object, const char* name, ULong& value, std::string& error) {
    const auto it = object.find(name);
    if (it == object.end()) return true;
    // The sign is tested first, since a negative number read as unsigned would turn into a huge
    // one. -1, 4294967296 and 1.0 are all refused, the last because it is stored as a real number.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::uint64_t>() > 0xFFFFFFFFu) {
        error = std::string("an object's \"") + name + "\" must be a whole number from 0 to 4294967295";
        return false;
    }
    value = static_cast<ULong>(it->get<std::uint64_t>());
    return true;
}

// Calls itself for each linked object, with `depth` counting the links from the outermost object
// at 0. The limit keeps deeply nested input from using up the stack.
bool DecodeAt(const json& value, IDX& index, int depth, std::string& error) {
    if (depth > ObjectCodec::kMaxIndexDepth) {
        error = "an object index nests deeper than " + std::to_string(ObjectCodec::kMaxIndexDepth) + " levels";
        return false;
    }
    if (!value.is_object()) {
        error = "an object must be given as {\"type\": ..., \"index\": ...}";
        return false;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        static const char* const known[] = {"type", "index", "toNode", "fromNode", "parent", "toLayer", "fromLayer"};
        bool found = false;
        // Unknown names are refused rather than skipped: a misspelt "tonode" would otherwise be
        // read as node 0 and point to a different object.
        for (const char* k : known) found = found || it.key() == k;
        if (!found) {
            error = "an object has no part \"" + it.key() + "\"";
            return false;
        }
    }
    ULong type = 0, number = 0, toNode = 0, fromNode = 0;
    if (!ReadCount(value, "type", type, error) || !ReadCount(value, "index", number, error) ||
        !ReadCount(value, "toNode", toNode, error) || !ReadCount(value, "fromNode", fromNode, error)) {
        return false;
    }
    IDX result(type, number);
    result.SetToNodeIndex(toNode);
    result.SetFromNodeIndex(fromNode);
    static const char* const links[] = {"parent", "toLayer", "fromLayer"};
    for (int k = 0; k < 3; ++k) {
        const auto it = value.find(links[k]);
        // An absent link leaves the part as the constructor made it. A link given as null is
        // refused by the nested call, as null is not an object.
        if (it == value.end()) continue;
        IDX part;
        if (!DecodeAt(*it, part, depth + 1, error)) return false;
        if (k == 0) result.SetParentIndex(part);
        if (k == 1) result.SetToLayerIndex(part);
        if (k == 2) result.SetFromLayerIndex(part);
    }
    // Assigned only here, so a failure at any depth leaves the caller's index as it was.
    index = result;
    return true;
}

}  // namespace

json ObjectCodec::Encode(const IDX& index) {
    json out = json::object();
    out["type"] = index.GetType();
    out["index"] = index.GetIndex();
    // Zero node numbers and empty links are left out, which keeps the text short; DecodeAt starts
    // from the same defaults.
    if (index.GetToNodeIndex() != 0) out["toNode"] = index.GetToNodeIndex();
    if (index.GetFromNodeIndex() != 0) out["fromNode"] = index.GetFromNodeIndex();
    // The chains the paradigms make are short; a cycle cannot occur (the
    // parts are immutable values).
    if (!index.GetParentIndex().IsNone()) out["parent"] = Encode(index.GetParentIndex());
    if (!index.GetToLayerIndex().IsNone()) out["toLayer"] = Encode(index.GetToLayerIndex());
    if (!index.GetFromLayerIndex().IsNone()) out["fromLayer"] = Encode(index.GetFromLayerIndex());
    return out;
}

bool ObjectCodec::Decode(const json& value, IDX& index, std::string& error) { return DecodeAt(value, index, 0, error); }

// Usable as a key because the JSON library keeps an object's names sorted, so equal parts give
// equal text: type 5, index 3, to-node 2 gives {"index":3,"toNode":2,"type":5}.
std::string ObjectCodec::Key(const IDX& index) { return Encode(index).dump(); }

const char* ObjectCodec::KindName(ULong type) {
    switch (ParInfo::KindOf(type)) {
        case ParInfo::kLong: return "long";
        case ParInfo::kDiscrete: return "discrete";
        case ParInfo::kContinuous: return "continuous";
        case ParInfo::kBoolean: return "boolean";
        case ParInfo::kString: return "text";
        default: return "none";
    }
}

bool ObjectCodec::ReadOnly(const ParInfo& descriptor) {
    // The mark may stand in the type code or among the aspects; either one is enough.
    return (descriptor.GetType() & kReadOnlyBit) != 0 || descriptor.GetAspect(kReadOnlyBit);
}

json ObjectCodec::Describe(const ParInfo& descriptor, ULong number) {
    json out;
    out["number"] = number;
    out["name"] = descriptor.GetName();
    out["description"] = descriptor.GetDescription();
    out["method"] = descriptor.IsMethod();
    out["kind"] = KindName(descriptor.GetType());
    out["typeCode"] = descriptor.GetType();
    out["low"] = descriptor.GetLow();
    out["high"] = descriptor.GetHigh();
    // Low equal to high, or above it, means that no range applies. Assign uses the same test, so
    // what is shown here as ranged is also what is enforced.
    out["ranged"] = descriptor.GetLow() < descriptor.GetHigh();
    out["meta"] = descriptor.GetMetaInfo();
    out["aspects"] = descriptor.GetAspects();
    out["readOnly"] = ReadOnly(descriptor);
    if (descriptor.IsMethod()) {
        json arguments = json::array();
        const auto* list = descriptor.GetArguments();
        for (std::size_t i = 0; i < list->size(); ++i) {
            const ParInfo* a = (*list)[i];
            if (a == nullptr) continue;
            // The number is the place in the list, and empty places are skipped without
            // renumbering: with a null at 1, a list of three gives 0 and 2. Only arguments carry a
            // value here; for the descriptor itself a caller uses Value.
            json d = Describe(*a, static_cast<ULong>(i));
            d["value"] = Value(*a);
            arguments.push_back(d);
        }
        out["arguments"] = arguments;
    }
    return out;
}

json ObjectCodec::Value(const ParInfo& value) {
    // The kind decides which getter is called; a kind with no value gives JSON null.
    switch (ParInfo::KindOf(value.GetType())) {
        case ParInfo::kLong: return value.GetLong();
        case ParInfo::kDiscrete: return value.GetDiscrete();
        case ParInfo::kContinuous: return value.GetContinuous();
        case ParInfo::kBoolean: return value.GetBoolean();
        case ParInfo::kString: return value.GetString();
        default: return nullptr;
    }
}

// The descriptor supplies the name, kind and range, and `holder` only receives the value. Each
// case checks the JSON type before the range and sets the holder last, so a refusal leaves it
// unchanged.
bool ObjectCodec::Assign(const ParInfo& descriptor, const json& value, ParInfo& holder, std::string& error) {
    const std::string name = "\"" + descriptor.GetName() + "\"";
    const ULong kind = ParInfo::KindOf(descriptor.GetType());
    const bool ranged = descriptor.GetLow() < descriptor.GetHigh();
    auto inRange = [&](double v) {
        // Both ends belong to the range: with 0 to 1, the values 0 and 1 pass and 1.5 is refused.
        if (!ranged || (v >= descriptor.GetLow() && v <= descriptor.GetHigh())) return true;
        error = name + " takes values from " + NorvelHost::NumberText::FormatReal(descriptor.GetLow(), 17) + " to " +
                NorvelHost::NumberText::FormatReal(descriptor.GetHigh(), 17) + ", not " +
                NorvelHost::NumberText::FormatReal(v, 17);
        return false;
    };
    switch (kind) {
        case ParInfo::kLong: {
            // Whole numbers written as reals are accepted: 3.0 passes because rounding it down
            // changes nothing, while 3.5 fails.
            if (!value.is_number_integer() && !(value.is_number_float() && std::floor(Real(value)) == Real(value))) {
                error = name + " takes a whole number";
                return false;
            }
            const double v = Real(value);
            // Must come before the cast below, because converting a double outside the integer's
            // range is undefined. It also stops an infinity, which passes the whole-number test
            // above.
            if (v < std::numeric_limits<Norvel::Long>::min() || v > std::numeric_limits<Norvel::Long>::max()) {
                error = name + " takes a whole number from -2147483648 to 2147483647";
                return false;
            }
            if (!inRange(v)) return false;
            holder.SetLong(static_cast<Norvel::Long>(v));
            return true;
        }
        case ParInfo::kDiscrete:
        case ParInfo::kContinuous: {
            if (!value.is_number() || !std::isfinite(Real(value))) {
                error = name + " takes a finite number";
                return false;
            }
            const double v = Real(value);
            if (!inRange(v)) return false;
            if (kind == ParInfo::kDiscrete) {
                holder.SetDiscrete(v, 0);
            } else {
                holder.SetContinuous(v);
            }
            return true;
        }
        case ParInfo::kBoolean:
            if (!value.is_boolean()) {
                error = name + " takes true or false";
                return false;
            }
            holder.SetBoolean(value.get<bool>());
            return true;
        case ParInfo::kString:
            if (!value.is_string()) {
                error = name + " takes a text";
                return false;
            }
            // size() counts bytes, so 2048 letters of two bytes each in UTF-8 already fill the
            // limit.
            if (value.get_ref<const std::string&>().size() > 4096) {
                error = name + " takes a text of at most 4096 characters";
                return false;
            }
            holder.SetString(value.get<std::string>());
            return true;
        default:
            error = name + " holds no value";
            return false;
    }
}

double ObjectCodec::Real(const nlohmann::json& number) {
    using Json = json;
    if (number.is_number_float()) return number.get_ref<const Json::number_float_t&>();
    // Tested before is_number_integer, which is also true for unsigned numbers; values above the
    // signed maximum would otherwise be read as negative.
    if (number.is_number_unsigned()) {
        return NorvelHost::NumberText::CountToReal(number.get_ref<const Json::number_unsigned_t&>());
    }
    if (number.is_number_integer()) {
        const Json::number_integer_t v = number.get_ref<const Json::number_integer_t&>();
        // Subtracting in unsigned arithmetic gives the magnitude without overflow: -5 becomes 5,
        // and the lowest 64-bit value becomes 2 to the power 63, which its signed type cannot
        // hold.
        const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const double real = NorvelHost::NumberText::CountToReal(magnitude);
        return v < 0 ? -real : real;
    }
    // Anything but a number gives 0, so a caller must check the JSON type first, as Assign does.
    return 0.0;
}

}  // namespace NorvelStudio
