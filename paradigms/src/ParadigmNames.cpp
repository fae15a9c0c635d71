/*
 * Names objects and manages the subtype names of each object type. A custom name is held in two
 * maps, one from object to name and one from name to object, and SetObjectName writes both so that
 * lookups work in either direction. Objects without a custom name get one built from their type
 * and indices.
 */
#include <string>

#include "norvel/Paradigm.h"

namespace Norvel {

std::string Paradigm::GetDefaultObjectName(IDX object) {
    auto num = [](ULong v) { return std::to_string(v); };
    switch (object.GetType()) {
        case kTypeModel: return "Model(" + num(object.GetIndex()) + ")";
        case kTypeModule: return "Module(" + num(object.GetIndex()) + ")";
        case kTypeLayer: return "Layer(" + num(object.GetIndex()) + ")";
        // The target comes first: a tract from layer 1 to layer 2 is "Tract(2,1)". Connections
        // follow the same order.
        case kTypeTract:
            return "Tract(" + num(object.GetToLayerIndex().GetIndex()) + "," +
                   num(object.GetFromLayerIndex().GetIndex()) + ")";
        case kTypeNode: return "Node(" + num(object.GetIndex()) + ")";
        case kTypeConnection:
            return "Weight(" + num(object.GetToNodeIndex()) + "," + num(object.GetFromNodeIndex()) + ")";
        case kTypeComponent: return "Component(" + num(object.GetIndex()) + ")";
        default: return std::string();
    }
}

// An empty name is ignored, so it can't be used to remove a custom name.
void Paradigm::SetObjectName(IDX object, std::string name) {
    if (name.empty()) return;
    // Copies both values, because the next statement moves from them.
    customNames[object] = name;
    customNameIndex[std::move(name)] = std::move(object);
}

bool Paradigm::HasCustomName(IDX object) { return customNames.find(object) != customNames.end(); }

std::string Paradigm::GetObjectName(IDX object) {
    auto it = customNames.find(object);
    return it != customNames.end() ? it->second : GetDefaultObjectName(std::move(object));
}

IDX Paradigm::GetObjectIndexFromCustomName(std::string name) {
    auto it = customNameIndex.find(name);
    if (it != customNameIndex.end()) return it->second;
    // Type 0 marks a name that was not found.
    IDX none;
    none.SetType(0);
    return none;
}

std::vector<std::string>* Paradigm::GetObjectSubtypeInfo(ULong type) {
    const ULong row = Type2Index(type);
    return row < subtypeInfo.size() ? &subtypeInfo[row] : nullptr;
}

ULong Paradigm::AddObjectSubType(ULong type, std::string name) {
    return AddObjectSubTypeWithConvertedType(Type2Index(type), std::move(name));
}

// Grows the parameter lists before adding the name, so a refusal leaves the names untouched. In a
// row holding only "Normal", the first added subtype gets number 1.
ULong Paradigm::AddObjectSubTypeWithConvertedType(ULong convertedType, std::string name) {
    if (convertedType >= subtypeInfo.size()) return kNoSubtype;
    if (!SetParameterInfoSize(convertedType, GetParameterInfoSize(convertedType) + 1)) return kNoSubtype;
    subtypeInfo[convertedType].push_back(std::move(name));
    return static_cast<ULong>(subtypeInfo[convertedType].size() - 1);
}

}  // namespace Norvel
