#include "norvel/ParInfo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Norvel {

namespace {

// Casting a NaN or out-of-range double to an integer is undefined, so NaN becomes 0 and the ends
// saturate: 3e9 gives the largest Long. In between the fraction is cut off, so -2.7 gives -2.
Long ClampToLong(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<Long>::max();
    if (v <= -2147483648.0) return std::numeric_limits<Long>::min();
    return static_cast<Long>(v);
}

double LeadingReal(const std::string& text) noexcept {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    // std::from_chars accepts neither leading white space nor a plus sign, so both are skipped by
    // hand; " +2.5 ms" gives 2.5. Text without a leading number, or with one out of range, gives
    // 0.
    if (*p == '+') ++p;
    double v = 0.0;
    auto r = std::from_chars(p, text.c_str() + text.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}

}  // namespace

ParInfo::ParInfo(const std::string& name, ULong type, std::uint16_t count, double low, double high,
                 const std::string& description, double last)
    : name_(name), description_(description), type_(type), count_(count), low_(low), high_(high), last_(last) {}

ParInfo::ParInfo(const ParInfo& other)
    : name_(other.name_),
      description_(other.description_),
      type_(other.type_),
      count_(other.count_),
      low_(other.low_),
      high_(other.high_),
      last_(other.last_),
      meta_(other.meta_),
      aspects_(other.aspects_),
      isMethod_(other.isMethod_),
      funFlags_(other.funFlags_),
      long_(other.long_),
      real_(other.real_),
      level_(other.level_),
      boolean_(other.boolean_),
      string_(other.string_) {
    // Each argument is cloned recursively through this constructor; sharing the pointers would
    // make two destructors delete the same argument.
    arguments_.reserve(other.arguments_.size());
    for (const ParInfo* a : other.arguments_) arguments_.push_back(new ParInfo(*a));
}

ParInfo& ParInfo::operator=(const ParInfo& other) {
    if (this == &other) return *this;
    ParInfo copy(other);  // deep copy first: a failure leaves *this as it was
    std::swap(name_, copy.name_);
    std::swap(description_, copy.description_);
    type_ = copy.type_;
    count_ = copy.count_;
    low_ = copy.low_;
    high_ = copy.high_;
    last_ = copy.last_;
    meta_ = copy.meta_;
    aspects_ = copy.aspects_;
    isMethod_ = copy.isMethod_;
    funFlags_ = copy.funFlags_;
    // After the swap `copy` holds the old arguments, and its destructor deletes them on return.
    std::swap(arguments_, copy.arguments_);
    long_ = copy.long_;
    real_ = copy.real_;
    level_ = copy.level_;
    boolean_ = copy.boolean_;
    std::swap(string_, copy.string_);
    return *this;
}

ParInfo::~ParInfo() {
    for (ParInfo* a : arguments_) delete a;
}

void ParInfo::MakeFunDeclaration(const std::string& name, const std::string& description, ULong flags) {
    name_ = name;
    description_ = description;
    funFlags_ = flags;
    isMethod_ = true;
}

// Takes ownership: the argument must come from new and belong to one descriptor only. Null is
// ignored, so the copy loop can dereference every entry.
void ParInfo::AddArgument(ParInfo* argument) {
    if (argument != nullptr) arguments_.push_back(argument);
}

ParInfo* ParInfo::GetArgument(ULong i) const noexcept {
    return i < arguments_.size() ? arguments_[i] : nullptr;
}


void ParInfo::SetDiscrete(double value, std::uint16_t level) noexcept {
    SetKind(kDiscrete);
    real_ = value;
    level_ = level;
}

void ParInfo::SetString(const std::string& value) {
    // The text is assigned before the kind changes, so a failed allocation leaves the old kind in
    // force.
    string_ = value;
    SetKind(kString);
}

double ParInfo::AsReal() const noexcept {
    switch (KindOf(type_)) {
        case kLong: return static_cast<double>(long_);
        case kDiscrete:
        case kContinuous: return real_;
        case kBoolean: return boolean_ ? 1.0 : 0.0;
        case kString: return LeadingReal(string_);
        default: return 0.0;
    }
}

Long ParInfo::GetLong() const noexcept {
    switch (KindOf(type_)) {
        case kLong: return long_;
        // Text is parsed as a whole number instead of going through AsReal, so "1e3" gives 1 here
        // but 1000 from GetDiscrete.
        case kString: {
            // Leading integer, saturated like the standard conversion.
            long long v = std::strtoll(string_.c_str(), nullptr, 10);
            if (v > std::numeric_limits<Long>::max()) return std::numeric_limits<Long>::max();
            if (v < std::numeric_limits<Long>::min()) return std::numeric_limits<Long>::min();
            return static_cast<Long>(v);
        }
        default: return ClampToLong(AsReal());
    }
}

double ParInfo::GetDiscrete() const noexcept { return AsReal(); }

bool ParInfo::GetBoolean() const noexcept {
    switch (KindOf(type_)) {
        case kBoolean: return boolean_;
        // Text counts by its leading integer, so "2" is true while "0.5" and "true" are false; a
        // continuous 0.5 is true.
        case kString: return GetLong() != 0;
        default: return AsReal() != 0.0;
    }
}

std::string ParInfo::GetString() const {
    // The shortest round-trip form of a double needs at most 24 characters, so the conversions
    // below always fit and their error code need not be checked.
    char buf[32];
    switch (KindOf(type_)) {
        case kString: return string_;
        case kLong: {
            auto r = std::to_chars(buf, buf + sizeof buf, long_);
            return std::string(buf, r.ptr);
        }
        case kDiscrete:
        case kContinuous: {
            auto r = std::to_chars(buf, buf + sizeof buf, real_);
            return std::string(buf, r.ptr);
        }
        case kBoolean: return boolean_ ? "1" : "0";
        default: return std::string();
    }
}

}  // namespace Norvel
