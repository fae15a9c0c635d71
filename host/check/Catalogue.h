#ifndef NORVEL_CHECK_CATALOGUE_H
#define NORVEL_CHECK_CATALOGUE_H

// What a paradigm's catalogue says, as plain data: per object type the
// entries of subtype 0 in their order, methods and parameters, with the kind
// of each parameter's value. Read once from a paradigm, so that operations
// can be drawn and named without one.

#include <string>
#include <vector>

#include "norvel/NorvelTypes.h"
#include "norvel/ParInfo.h"
#include "norvel/Paradigm.h"

namespace NorvelCheck {

struct Catalogue {
    struct Entry {
        std::string name;
        bool method = false;
        Norvel::ULong kind = 0;  // ParInfo::KindOf of the type code
        Norvel::ULong meta = 0;
        std::vector<Norvel::ULong> arguments;  // their kinds
    };
    // The types a network has values of, in the order of Rows().
    static constexpr Norvel::ULong kTypes[] = {Norvel::kTypeGeneral, Norvel::kTypeLayer, Norvel::kTypeTract,
                                               Norvel::kTypeNode, Norvel::kTypeConnection};

    std::vector<Entry> general, layer, tract, node, connection;

    std::vector<Entry>& Row(Norvel::ULong type) {
        switch (type) {
            case Norvel::kTypeGeneral: return general;
            case Norvel::kTypeLayer: return layer;
            case Norvel::kTypeTract: return tract;
            case Norvel::kTypeNode: return node;
            default: return connection;
        }
    }
    const std::vector<Entry>& Row(Norvel::ULong type) const { return const_cast<Catalogue*>(this)->Row(type); }

    static Catalogue Of(Norvel::Paradigm& p) {
        Catalogue c;
        for (Norvel::ULong type : kTypes) {
            const auto* list = p.GetParameterInfo(type, 0);
            if (list == nullptr) continue;
            for (const Norvel::ParInfo* info : *list) {
                Entry e;
                if (info != nullptr) {
                    e.name = info->GetName();
                    e.method = info->IsMethod();
                    e.kind = Norvel::ParInfo::KindOf(info->GetType());
                    e.meta = info->GetMetaInfo();
                    for (const Norvel::ParInfo* a : *info->GetArguments()) {
                        e.arguments.push_back(a == nullptr ? 0 : Norvel::ParInfo::KindOf(a->GetType()));
                    }
                }
                c.Row(type).push_back(e);
            }
        }
        return c;
    }

    // The number of a General entry by name, or -1.
    long Number(const std::vector<Entry>& row, const std::string& name) const {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (row[i].name == name) return static_cast<long>(i);
        }
        return -1;
    }
};

}  // namespace NorvelCheck

#endif
