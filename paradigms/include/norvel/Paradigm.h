#ifndef NORVEL_PARADIGM_H
#define NORVEL_PARADIGM_H

#include <cstddef>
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

// One Par line of an NNML document as the reader collects it; for a column
// of a node or connection list, `value` is the current row's cell.
struct ParTagInfo {
    std::string value;
    std::string name;
};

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
    // SaveNNML never changes the stream's formatting state; it returns false
    // only when an exception (memory, or a stream with exceptions enabled)
    // interrupted the document. LoadNNML returns the read position where the
    // load stopped, or -1 when the stream has failed (end of input included).
    virtual bool SaveNNML(IDX index, std::ostream& out);
    virtual Long LoadNNML(IDX target, std::istream& in);

    // What the NNML reader accepts of a document. Past a limit the reader
    // stops, sets the stream's failbit and returns -1; the objects it applied
    // before stay as they are.
    // Characters of one tag text (carriage returns and line feeds dropped),
    // and of all cells of one list row together.
    static constexpr ULong kNnmlMaxTextLength = 1u << 20;
    // Open elements at one time, list elements included.
    static constexpr ULong kNnmlMaxDepth = 4096;
    // Bytes held at one time for the open elements, their Par lines and
    // names; the tag text and one list row come on top of it.
    static constexpr ULong kNnmlMaxHeldBytes = 64u << 20;
    // Components of one index path; a longer path is malformed.
    static constexpr ULong kNnmlMaxPathComponents = kNnmlMaxDepth;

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
    // One open object or list element of the NNML reader. It owns its name
    // and its Par records, never its parent: the reader unwinds the chain of
    // parents itself, iteratively, however deep it is.
    class TagInfo {
    public:
        TagInfo() = default;
        TagInfo(const TagInfo&) = delete;
        TagInfo& operator=(const TagInfo&) = delete;
        ~TagInfo() {
            delete name;
            for (ParTagInfo* par : pars) delete par;
        }

        IDX index;
        TagInfo* parent = nullptr;
        std::string* name = nullptr;
        bool applied = false;
        bool isList = false;
        std::vector<ParTagInfo*> pars;
    };

    // NNML writer.
    std::string GetTypeAsString(ULong type);
    void SaveIndexNNML(IDX index, std::ostream& out);
    void SaveValueNNML(ParInfo* value, std::ostream& out);
    void SaveParametersNNML(ParList* list, IDX index, std::ostream& out);
    bool SaveTractNNML(IDX index, std::ostream& out);

    // NNML reader.
    bool GetValueFromString(ParInfo* value, std::string& text);
    bool InsertIDX(TagInfo& tag);
    ULong GetTypeFromString(std::string name);
    bool LoadIndexNNML(IDX& out, std::string path);
    TagInfo* GetTagInfoFromString(std::string text);
    ParTagInfo* GetParTagInfoFromString(std::string text);
    bool LoadParList(TagInfo& tag, std::istream& in);
    // The same, keeping `valueBytes` equal to the storage that the cell
    // values of `tag`'s columns take, so that the load can bound it.
    bool LoadParList(TagInfo& tag, std::istream& in, std::size_t& valueBytes);

    std::vector<std::vector<std::string>> subtypeInfo;
    std::map<IDX, std::string> customNames;
    std::map<std::string, IDX> customNameIndex;
    bool architectureModified;
    Random generator;
};

}  // namespace Norvel

#endif
