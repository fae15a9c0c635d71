// Preparation as JSON: what PREFIX.prep.json holds.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include "NumberText.h"
#include "Preparation.h"

namespace NorvelHost {

namespace {

using Json = nlohmann::json;

// ToJson writes this number and Read accepts no other, so raising it makes every file written
// before unreadable.
constexpr int kVersion = 1;

// A missing key and a value of another type both give false, and value then keeps what it held.
bool Text(const Json& object, const char* key, std::string& value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    value = it->get<std::string>();
    return true;
}

// Takes a JSON number however it was written, so 1 and 1.0 read alike. The unsigned test comes
// before the integer one because the library counts unsigned values as integers too.
bool Number(const Json& object, const char* key, double& value) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return false;
    // Whole numbers through 32-bit halves: the 32-bit Windows build would
    // convert 64-bit integers on the x87 unit.
    if (it->is_number_unsigned()) {
        value = NumberText::CountToReal(it->get<std::uint64_t>());
    } else if (it->is_number_integer()) {
        const std::int64_t whole = it->get<std::int64_t>();
        // The magnitude is taken in unsigned arithmetic, which wraps: for -5 the cast gives 2^64 -
        // 5, and 0 minus that is 5. Negating the signed value would overflow for the smallest
        // 64-bit integer.
        const std::uint64_t size = whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
        value = whole < 0 ? -NumberText::CountToReal(size) : NumberText::CountToReal(size);
    } else {
        value = *it->get_ptr<const Json::number_float_t*>();
    }
    // When this is false, value has already been overwritten, unlike the false returns above.
    return std::isfinite(value);
}

// Reads an array of strings, at most 1000 × 100 = 100000 of them. An empty array is accepted, so
// callers that need at least one name check for it themselves. On a non-string element, names
// keeps those read before it.
bool Names(const Json& object, const char* key, std::vector<std::string>& names) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() > Preparation::kMaxCategories * 100) return false;
    names.clear();
    for (const Json& n : *it) {
        if (!n.is_string()) return false;
        names.push_back(n.get<std::string>());
    }
    return true;
}

// Fills p step by step and stops at the first fault, with what saying which. By then p may be half
// filled, which is why FromJson hands in a local object.
bool Read(const Json& j, Preparation& p, std::string& what) {
    if (!j.is_object()) {
        what = "not a JSON object";
        return false;
    }
    std::string kind;
    double version = 0.0;
    // The marker and version come first, so that other JSON is reported as such and not as a
    // preparation lacking some field.
    if (!Text(j, "norvel", kind) || kind != "preparation" || !Number(j, "version", version)) {
        what = "not a preparation written by norvel prepare";
        return false;
    }
    if (version != kVersion) {
        what = "a preparation of version " + std::to_string(version) + ", not " + std::to_string(kVersion);
        return false;
    }
    std::string scale;
    std::string missing;
    if (!Text(j, "source", p.source) || !Names(j, "columns", p.columns) || !Text(j, "scale", scale) ||
        !Text(j, "missing", missing)) {
        what = "lacks its source, columns, scale or missing";
        return false;
    }
    if (scale == "minmax") {
        p.scale = Preparation::Scale::MinMax;
    } else if (scale == "standard") {
        p.scale = Preparation::Scale::Standard;
    } else if (scale == "none") {
        p.scale = Preparation::Scale::None;
    } else {
        what = "an unknown scale '" + scale + "'";
        return false;
    }
    // ToJson writes "drop" or "refuse" here.
    p.dropMissing = missing == "drop";
    p.split = 0.0;
    // The result is ignored on purpose: ToJson leaves the split out when there was none, and 0
    // then stands for that.
    Number(j, "split", p.split);
    double seed = 0.0;
    // A double holds every 32-bit whole number exactly, so nothing is lost on the way. The range
    // must be tested before the cast below, since converting a double that does not fit the
    // integer type is undefined.
    p.hasSeed = Number(j, "seed", seed) && seed >= 0.0 && seed <= 4294967295.0 && seed == std::floor(seed);
    p.seed = p.hasSeed ? static_cast<std::uint32_t>(seed) : 0;
    const auto inputs = j.find("inputs");
    if (inputs == j.end() || !inputs->is_array() || inputs->empty()) {
        what = "has no inputs";
        return false;
    }
    p.inputs.clear();
    for (const Json& in : *inputs) {
        Preparation::Input input;
        std::string k;
        if (!in.is_object() || !Text(in, "column", input.column) || !Text(in, "kind", k)) {
            what = "an input without its column or kind";
            return false;
        }
        // The kinds differ by place: an input is "category" or "number", the target "class" or
        // "number". A categorical input keeps the default offset and factor.
        if (k == "category") {
            input.categorical = true;
            if (!Names(in, "categories", input.categories) || input.categories.empty()) {
                what = "input " + input.column + ": no categories";
                return false;
            }
        } else if (k != "number" || !Number(in, "offset", input.offset) || !Number(in, "factor", input.factor)) {
            what = "input " + input.column + ": neither a number with offset and factor nor categories";
            return false;
        }
        p.inputs.push_back(std::move(input));
    }
    const auto target = j.find("target");
    std::string k;
    if (target == j.end() || !target->is_object() || !Text(*target, "column", p.target.column) ||
        !Text(*target, "kind", k)) {
        what = "has no target";
        return false;
    }
    p.target.categorical = k == "class";
    if (p.target.categorical) {
        if (!Names(*target, "classes", p.target.classes) || p.target.classes.empty()) {
            what = "the target has no classes";
            return false;
        }
    } else if (k != "number" || !Number(*target, "minimum", p.target.minimum) ||
               !Number(*target, "maximum", p.target.maximum)) {
        what = "the target is neither classes nor a number with its minimum and maximum";
        return false;
    }
    return true;
}

}  // namespace

// The counterpart of Read: a key renamed or dropped here must change there too, and the strings
// for scale, missing and kind must stay the same in both.
std::string Preparation::ToJson() const {
    Json j;
    j["norvel"] = "preparation";
    j["version"] = kVersion;
    j["source"] = source;
    j["columns"] = columns;
    j["scale"] = ScaleName(scale);
    j["missing"] = dropMissing ? "drop" : "refuse";
    if (split > 0.0) j["split"] = split;
    if (hasSeed) j["seed"] = seed;
    // The widths are derived from the inputs and target, and Read does not look at them.
    j["input_width"] = InputWidth();
    j["output_width"] = OutputWidth();
    Json list = Json::array();
    for (const Input& in : inputs) {
        Json i;
        i["column"] = in.column;
        if (in.categorical) {
            i["kind"] = "category";
            i["categories"] = in.categories;
        } else {
            i["kind"] = "number";
            i["offset"] = in.offset;
            i["factor"] = in.factor;
        }
        list.push_back(std::move(i));
    }
    j["inputs"] = std::move(list);
    Json t;
    t["column"] = target.column;
    if (target.categorical) {
        t["kind"] = "class";
        t["classes"] = target.classes;
    } else {
        t["kind"] = "number";
        t["minimum"] = target.minimum;
        t["maximum"] = target.maximum;
        // Written for whoever reads the file; Read ignores low and high, and the constants of the
        // class stay in force.
        t["low"] = kTargetLow;
        t["high"] = kTargetHigh;
    }
    j["target"] = std::move(t);
    // Names are the file's bytes: what is not UTF-8 is replaced, not thrown over.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool Preparation::FromJson(const std::string& text, Preparation& preparation, std::string& error) {
    // The last argument turns exceptions off: malformed text gives a discarded value, tested next.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "is not JSON";
        return false;
    }
    Preparation p;
    std::string what;
    bool ok = false;
    // Exceptions from the JSON library inside Read become an ordinary error text here.
    try {
        ok = Read(j, p, what);
    } catch (const std::exception& e) {
        what = e.what();
    }
    if (!ok) {
        error = what;
        return false;
    }
    // Assigned only after a full read, so the caller's preparation is unchanged on failure.
    preparation = std::move(p);
    return true;
}

}  // namespace NorvelHost
