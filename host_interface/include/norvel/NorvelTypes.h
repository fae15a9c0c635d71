#ifndef NORVEL_NORVELTYPES_H
#define NORVEL_NORVELTYPES_H

#include <cstdint>

namespace Norvel {

// The host platform's `long` and `unsigned long` are 32 bits wide. Fixing the
// width keeps wrap-around, number text and conversions identical everywhere.
using Long = std::int32_t;
using ULong = std::uint32_t;

// Versions of the host libraries this tree provides. A plug-in reports the
// values it was compiled against; a host compares them with its own.
inline constexpr ULong kNorvelCoreVersion = 0x01000001;
inline constexpr ULong kComponentsVersion = 0x01000001;

// Object type codes, as IDX::GetType reports them.
enum ObjectType : ULong {
    kTypeNone = 0,
    kTypeGeneral = 1,
    kTypeModel = 2,
    kTypeModule = 4,
    kTypeLayer = 8,
    kTypeTract = 16,
    kTypeNode = 32,
    kTypeConnection = 64,
    kTypeComponent = 128,
};

// Insertion numbers: the meta-information of a General method that creates
// objects of one type, by which the NNML reader finds the method for an
// object a document names and the paradigm does not have yet.
enum InsertionNumber : ULong {
    kInsertsNothing = 0,
    kInsertsModel = 1,
    kInsertsModule = 2,
    kInsertsLayer = 3,
    kInsertsTract = 4,
    kInsertsNode = 5,
    kInsertsConnection = 6,
};

}  // namespace Norvel

#endif
