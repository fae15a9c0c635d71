#ifndef NORVEL_PARINFO_H
#define NORVEL_PARINFO_H

#include <cstdint>
#include <string>
#include <vector>

#include "norvel/NorvelCoreExport.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// Describes one parameter or method and holds one value. The value's kind is
// the first of the type bits set, tested long, discrete, continuous, boolean,
// text; a typed setter keeps a type whose kind already matches and otherwise
// replaces the value bits with its own. A getter of another kind converts.
class NORVEL_CORE_API ParInfo {
public:
    static constexpr ULong kLong = 0x8000;
    static constexpr ULong kDiscrete = 0x0002;
    static constexpr ULong kContinuous = 0x0001;
    static constexpr ULong kBoolean = 0x0080;
    static constexpr ULong kString = 0x0008;
    static constexpr ULong kValueBits = kLong | kDiscrete | kContinuous | kBoolean | kString;
    // A long integer whose code also carries the discrete bit; the long bit
    // is tested first.
    static constexpr ULong kLongInteger = kLong | kDiscrete;
    // A type bit for the host that no value kind tests: passed on unchanged.
    static constexpr ULong kTypeMark = 0x0100;

    // Aspects, for the host; nothing here reads them. A layer's shape
    // parameters carry kAspectShape; every value a paradigm gives from
    // GetParameter carries kAspectResult.
    static constexpr ULong kAspectShape = 0x0100;
    static constexpr ULong kAspectResult = 0x10000;

    explicit ParInfo(const std::string& name = std::string(), ULong type = 0, std::uint16_t count = 0,
                     double low = 0.0, double high = 0.0, const std::string& description = std::string(),
                     double last = 0.0);
    ParInfo(const ParInfo& other);
    ParInfo& operator=(const ParInfo& other);
    ~ParInfo();

    // Turns the descriptor into a method; `flags` is kept for the host.
    void MakeFunDeclaration(const std::string& name, const std::string& description, ULong flags);
    bool IsMethod() const noexcept { return isMethod_; }
    bool IsParameter() const noexcept { return !isMethod_; }
    ULong GetFunFlags() const noexcept { return funFlags_; }

    // Arguments are owned by the method and copied with it. A null argument
    // is ignored.
    void AddArgument(ParInfo* argument);
    ParInfo* GetArgument(ULong i) const noexcept;
    std::vector<ParInfo*>* GetArguments() noexcept { return &arguments_; }
    const std::vector<ParInfo*>* GetArguments() const noexcept { return &arguments_; }

    const std::string& GetName() const noexcept { return name_; }
    const std::string& GetDescription() const noexcept { return description_; }
    ULong GetType() const noexcept { return type_; }
    std::uint16_t GetCount() const noexcept { return count_; }
    double GetLow() const noexcept { return low_; }
    double GetHigh() const noexcept { return high_; }
    double GetLast() const noexcept { return last_; }

    void SetMetaInfo(ULong meta) noexcept { meta_ = meta; }
    ULong GetMetaInfo() const noexcept { return meta_; }
    void SetAspect(ULong aspect, bool on) noexcept { aspects_ = on ? (aspects_ | aspect) : (aspects_ & ~aspect); }
    bool GetAspect(ULong aspect) const noexcept { return aspect != 0 && (aspects_ & aspect) == aspect; }
    ULong GetAspects() const noexcept { return aspects_; }

    // Clears the value (its kind included) and the aspects. Inline, as a
    // network clears its result descriptor for every value it gives.
    void Init() noexcept {
        type_ &= ~kValueBits;
        aspects_ = 0;
        long_ = 0;
        real_ = 0.0;
        level_ = 0;
        boolean_ = false;
        string_.clear();
    }

    // The setters and readers a network calls for every value it exchanges
    // are inline.
    void SetLong(Long value) noexcept {
        SetKind(kLong);
        long_ = value;
    }
    void SetDiscrete(double value, std::uint16_t level) noexcept;
    void SetContinuous(double value) noexcept {
        SetKind(kContinuous);
        real_ = value;
    }
    void SetBoolean(bool value) noexcept {
        SetKind(kBoolean);
        boolean_ = value;
    }
    void SetString(const std::string& value);

    Long GetLong() const noexcept;
    double GetDiscrete() const noexcept;
    std::uint16_t GetDiscreteLevel() const noexcept { return level_; }
    double GetContinuous() const noexcept { return (type_ & kValueBits) == kContinuous ? real_ : AsReal(); }
    bool GetBoolean() const noexcept;
    std::string GetString() const;

    // The kind bit that decides how the value is read and written; 0 for none.
    static constexpr ULong KindOf(ULong type) noexcept {
        return (type & kLong)         ? kLong
               : (type & kDiscrete)   ? kDiscrete
               : (type & kContinuous) ? kContinuous
               : (type & kBoolean)    ? kBoolean
               : (type & kString)     ? kString
                                      : 0;
    }

private:
    void SetKind(ULong kind) noexcept {
        if (KindOf(type_) != kind) type_ = (type_ & ~kValueBits) | kind;
    }
    double AsReal() const noexcept;

    std::string name_;
    std::string description_;
    ULong type_ = 0;
    std::uint16_t count_ = 0;
    double low_ = 0.0;
    double high_ = 0.0;
    double last_ = 0.0;
    ULong meta_ = 0;
    ULong aspects_ = 0;
    bool isMethod_ = false;
    ULong funFlags_ = 0;
    std::vector<ParInfo*> arguments_;

    Long long_ = 0;
    double real_ = 0.0;
    std::uint16_t level_ = 0;
    bool boolean_ = false;
    std::string string_;
};

}  // namespace Norvel

#endif
