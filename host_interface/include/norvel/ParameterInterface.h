#ifndef NORVEL_PARAMETERINTERFACE_H
#define NORVEL_PARAMETERINTERFACE_H

#include <vector>

#include "norvel/IDX.h"
#include "norvel/NorvelCoreExport.h"
#include "norvel/NorvelTypes.h"
#include "norvel/ParInfo.h"

namespace Norvel {

// The parameter registry: per object type row (0 to 8) and per subtype an
// ordered list of owned descriptors, the active object, and one shared
// return descriptor for GetParameter.
class NORVEL_CORE_API ParameterInterface {
public:
    using ParList = std::vector<ParInfo*>;

    static constexpr ULong kTypeRows = 9;
    // Subtype lists per row never exceed this, so no request can exhaust memory.
    static constexpr ULong kMaxSubtypes = 65536;

    ParameterInterface();
    ParameterInterface(const ParameterInterface& other);
    ParameterInterface& operator=(const ParameterInterface& other);
    virtual ~ParameterInterface();

    virtual bool SetParameter(ULong number, IDX object, ParInfo* value);
    virtual ParInfo* GetParameter(ULong number, IDX object);
    virtual bool CanExecuteMethod(ULong method, const IDX& object);
    virtual bool ExecuteMethod(ULong method, const IDX& object);

    // Type code to row: 0→0, 1→1, 2→2, 4→3, ... 128→8. Any other code gives
    // kTypeRows, which names no row.
    static ULong Type2Index(ULong type) noexcept;

    // Appends `descriptor` to the list of (type, subtype) and takes it over.
    // Refused (false, descriptor deleted) for a type or subtype without a list.
    bool AddParameter(ULong type, ParInfo* descriptor, ULong subtype);
    // The list of (type code, subtype), or null when there is none.
    ParList* GetParameterInfo(ULong type, ULong subtype) noexcept;
    const ParList* GetParameterInfo(ULong type, ULong subtype) const noexcept;

    // Number of subtype lists of a row; 0 for a row outside 0 to 8.
    ULong GetParameterInfoSize(ULong row) const noexcept;
    // Sets the number of subtype lists of a row; false (nothing changed) for
    // a row outside 0 to 8, a count above kMaxSubtypes, or lack of memory.
    bool SetParameterInfoSize(ULong row, ULong count) noexcept;

    ParInfo* GetParRetVal() noexcept { return &retVal_; }
    const IDX& GetActiveObject() const noexcept { return activeObject_; }
    void SetActiveObject(const IDX& object) { activeObject_ = object; }

private:
    static void CopyLists(const std::vector<std::vector<ParList>>& from, std::vector<std::vector<ParList>>& to);
    static void FreeLists(std::vector<std::vector<ParList>>& lists) noexcept;

    std::vector<std::vector<ParList>> registry_;  // [row][subtype]
    IDX activeObject_;
    ParInfo retVal_;
};

}  // namespace Norvel

#endif
