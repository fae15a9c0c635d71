#ifndef NORVEL_PARADIGM_H
#define NORVEL_PARADIGM_H

#include <ctime>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "norvel/IDX.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParInfo.h"
#include "norvel/ParadigmsExport.h"
#include "norvel/ParameterInterface.h"
#include "norvel/Random.h"

namespace Norvel {

// The version of the paradigm interface declared here; a plug-in compiled
// against this header reports it.
inline constexpr ULong kParadigmsVersion = 0x01000001;

// The answer of the subtype operations for a type that has no row: a number
// that names no subtype. At namespace scope, so that it never needs importing
// from the DLL.
inline constexpr ULong kNoSubtype = 0xFFFFFFFFu;

// Rows of patterns, each a row of values; what GetPattern and SetPattern exchange.
using PatternSet = std::vector<std::vector<double>>;

// Base class of every network paradigm: the object enumeration contract,
// subtypes and custom names, the random generator and NNML persistence on
// top of the parameter registry.
class NORVEL_PARADIGMS_API Paradigm : public ParameterInterface {
public:
    Paradigm();
    Paradigm(const Paradigm& other);
    Paradigm& operator=(const Paradigm& other);
    ~Paradigm() override;

    // Identification; the base answers are neutral.
    virtual std::string GetParadigmName();
    virtual std::string GetCodeAuthor();
    virtual bool GetCodeDate(std::tm& date);
    virtual std::string GetMajorVersion();
    virtual std::string GetMinorVersion();

    // Object enumeration: i = GetFirstObject(type, parent); while
    // !IsEndObject(i) { use i; NextObject(i); }
    virtual bool IsEndObject(IDX& index) = 0;
    virtual void NextObject(IDX& index) = 0;
    virtual IDX GetFirstObject(ULong type, IDX& parent) = 0;
    virtual bool ExistsObject(IDX& index);
    virtual ULong ImplementsWhichObject();
    virtual ULong GetObjectSubtype(IDX object);

    // NNML persistence of the object `index` and everything below it.
    virtual bool SaveNNML(IDX index, std::ostream& out);
    virtual Long LoadNNML(IDX target, std::istream& in);

    // Pattern exchange with one layer; pure, with empty bodies a derived
    // class may call.
    virtual void GetPattern(IDX& layer, PatternSet& pattern) = 0;
    virtual void SetPattern(IDX& layer, PatternSet& pattern) = 0;

    // Generator forwarding.
    ULong GetSeed() const noexcept { return generator.GetSeed(); }
    void SetSeed(ULong seed) noexcept { generator.SetSeed(seed); }
    void SetSeed() noexcept { generator.SetSeed(); }
    void SetRandomType(RANDOM_TYPE type) noexcept { generator.SetType(type); }
    RANDOM_TYPE GetRandomType() const noexcept { return generator.GetType(); }
    double nnrand(ULong n) noexcept { return generator.Number(n); }

    bool IsArchitectureModified() const noexcept { return architectureModified; }
    void SetArchitectureModified(bool modified) noexcept { architectureModified = modified; }

    // The first object of type code 0 under the General object, as the
    // derived paradigm enumerates it.
    IDX GetTopLevelObject();

    // Gives every object type its subtype 0 "Normal" (one parameter list per row).
    void InitNormal();

    // Names.
    std::string GetDefaultObjectName(IDX object);
    void SetObjectName(IDX object, std::string name);
    bool HasCustomName(IDX object);
    std::string GetObjectName(IDX object);
    IDX GetObjectIndexFromCustomName(std::string name);

    // Subtypes. A type code whose row is not 0 to 8 gives null, and adding a
    // subtype to it is refused with kNoSubtype.
    std::vector<std::string>* GetObjectSubtypeInfo(ULong type);
    ULong AddObjectSubType(ULong type, std::string name);
    ULong AddObjectSubTypeWithConvertedType(ULong convertedType, std::string name);

private:
    std::vector<std::vector<std::string>> subtypeInfo;
    std::map<IDX, std::string> customNames;
    std::map<std::string, IDX> customNameIndex;
    bool architectureModified;
    Random generator;
};

}  // namespace Norvel

#endif
