/*
 * Keeps the object types in one constant table, which Begin and End expose for listing and Name
 * searches from the front. A code missing from the table still gives a printable string, so
 * callers need no null check.
 */
#include "ObjectTypes.h"

#include <iterator>

namespace NorvelHost {

namespace {

const ObjectTypes::Entry kTypes[] = {
    {Norvel::kTypeGeneral, "General"}, {Norvel::kTypeModel, "Model"},           {Norvel::kTypeModule, "Module"},
    {Norvel::kTypeLayer, "Layer"},     {Norvel::kTypeTract, "Tract"},           {Norvel::kTypeNode, "Node"},
    {Norvel::kTypeConnection, "Connection"}, {Norvel::kTypeComponent, "Component"},
};

}  // namespace

const ObjectTypes::Entry* ObjectTypes::Begin() { return std::begin(kTypes); }

const ObjectTypes::Entry* ObjectTypes::End() { return std::end(kTypes); }

const char* ObjectTypes::Name(Norvel::ULong type) {
    for (const Entry& e : kTypes) {
        if (e.type == type) return e.name;
    }
    return "Object";
}

}  // namespace NorvelHost
