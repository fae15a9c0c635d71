/*
 * Writes a paradigm to a stream as nested NNML elements. SaveNNML emits an element's opening tag
 * and its parameters, then either calls itself for each child element or, for nodes and
 * connections, writes one compact list with a row per object. Once the children of the General
 * object are out, SaveTractNNML walks the hierarchy a second time and hands each tract it meets
 * back to SaveNNML. The functions share no state beyond the stream, so the order of the calls is
 * the order of the document. A false result travels up through the recursion and ends the save.
 */
#include <ostream>
#include <string>
#include <vector>

#include "ListText.h"
#include "NnmlGrammar.h"
#include "NnmlText.h"
#include "norvel/Paradigm.h"

namespace Norvel {

namespace {

// An object exists when the first one of the type is not already the end position of the
// enumeration.
bool HasChild(Paradigm& paradigm, ULong type, IDX parent) {
    IDX child = paradigm.GetFirstObject(type, parent);
    return !paradigm.IsEndObject(child);
}

// The type of the objects that make up the content of `index`'s element.
ULong ChildType(Paradigm& paradigm, const IDX& index) {
    switch (index.GetType()) {
        case kTypeGeneral:
            // The first type in this order that has an object below `index` decides, so the
            // content is taken to be of a single type.
            for (ULong t : {kTypeGeneral, kTypeModel, kTypeModule, kTypeLayer, kTypeTract, kTypeNode}) {
                if (HasChild(paradigm, t, index)) return t;
            }
            return kTypeNone;
        case kTypeModel: return kTypeModule;
        // Nested modules win over layers. A module without nested modules is given kTypeLayer
        // unchecked, and the caller's loop finds out whether there are layers.
        case kTypeModule: return HasChild(paradigm, kTypeModule, index) ? kTypeModule : kTypeLayer;
        case kTypeLayer: return kTypeNode;
        case kTypeTract: return kTypeConnection;
        default: return kTypeNone;
    }
}

}  // namespace

std::string Paradigm::GetTypeAsString(ULong type) {
    // Needs its own test: ElementName gives null for kTypeNone, which would otherwise come out as
    // "Unknown".
    if (type == kTypeNone) return "None";
    const char* name = Nnml::ElementName(type);
    return name != nullptr ? name : "Unknown";
}

void Paradigm::SaveIndexNNML(IDX index, std::ostream& out) {
    // Outermost first, below the General object. A chain that never meets
    // the General object ends at its root, the index without a parent, so the
    // path is written for every index.
    const IDX general(kTypeGeneral, 0);
    // Holds the addresses of the parents instead of copies; they are reached through `index`,
    // which must stay alive and unchanged until the path is written.
    std::vector<const IDX*> chain;
    for (const IDX* cur = &index; !cur->IsNone() && !(*cur == general); cur = &cur->GetParentIndex()) {
        chain.push_back(cur);
    }
    // Collected from the inside out, so written in reverse: for node 3 of layer 2 directly below
    // General the chain is Node, Layer and the output "Layer(2).Node(3)". For the General object
    // itself the chain is empty and nothing is written.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) out << ".";
        out << GetTypeAsString((*it)->GetType()) << "(" << (*it)->GetIndex() << ")";
    }
}

// The type is a set of flags tested in a fixed order, so the first match decides the form when
// several are set. A null value, or a type with none of these flags, writes nothing. Numbers take
// the formatting the stream is set to, while a boolean is spelled 1 or 0 whatever those settings
// are.
void Paradigm::SaveValueNNML(ParInfo* value, std::ostream& out) {
    if (value == nullptr) return;
    const ULong type = value->GetType();
    if (type & ParInfo::kLong) {
        out << value->GetLong();
    } else if (type & ParInfo::kDiscrete) {
        out << value->GetDiscrete();
    } else if (type & ParInfo::kContinuous) {
        out << value->GetContinuous();
    } else if (type & ParInfo::kBoolean) {
        out << (value->GetBoolean() ? "1" : "0");
    } else if (type & ParInfo::kString) {
        out << value->GetString();
    }
}

void Paradigm::SaveParametersNNML(ParList* list, IDX index, std::ostream& out) {
    if (list == nullptr) return;
    // The position in the list doubles as the parameter number given to GetParameter, so entries
    // that are passed over must still be counted.
    for (std::size_t j = 0; j < list->size(); ++j) {
        ParInfo* entry = (*list)[j];
        if (!entry->IsParameter()) continue;
        // Without a value holder there is nothing to save; leaving the line
        // out makes a load leave the parameter as it is.
        ParInfo* value = GetParameter(static_cast<ULong>(j), index);
        if (value == nullptr) continue;
        out << "<Par Name = \"" << entry->GetName() << "\" Value = \"";
        SaveValueNNML(value, out);
        out << "\"></Par>\n";
    }
}

// Passes through the levels above the tracts without writing anything for them; output starts
// where a child is a tract, which SaveNNML then writes whole.
bool Paradigm::SaveTractNNML(IDX index, std::ostream& out) {
    ULong childType = kTypeNone;
    switch (index.GetType()) {
        case kTypeGeneral:
        case kTypeModel:
        case kTypeModule: childType = ChildType(*this, index); break;
        // Here lies the difference from the first pass: ChildType answers kTypeNode for a layer,
        // so a layer's tracts are reached through this case.
        case kTypeLayer: childType = kTypeTract; break;
        case kTypeTract: childType = kTypeConnection; break;
        default: break;
    }
    for (IDX child = GetFirstObject(childType, index); !IsEndObject(child); NextObject(child)) {
        const bool ok = child.GetType() == kTypeTract ? SaveNNML(child, out) : SaveTractNNML(child, out);
        if (!ok) return false;
    }
    return true;
}

bool Paradigm::SaveNNML(IDX index, std::ostream& out) {
    try {
        const ULong type = index.GetType();
        const ULong childType = ChildType(*this, index);

        if (type == kTypeGeneral) {
            out << "<General>\n";
        } else if (type == kTypeTract) {
            // A tract is identified by the paths of the two layers it joins, where the other
            // elements below General carry an Index.
            out << "<Tract FromLayer = \"";
            SaveIndexNNML(index.GetFromLayerIndex(), out);
            out << "\" ToLayer = \"";
            SaveIndexNNML(index.GetToLayerIndex(), out);
            out << "\">\n";
        } else {
            out << "<" << GetTypeAsString(type) << " Index = \"" << index.GetIndex() << "\">\n";
        }

        ParList* list = GetParameterInfo(type, 0);
        if (list != nullptr && !list->empty()) SaveParametersNNML(list, index, out);

        if (childType == kTypeNode || childType == kTypeConnection) {
            const bool connections = childType == kTypeConnection;
            // The to-node is cleared on a copy, which leaves `index` as the caller passed it.
            IDX parent = index;
            parent.SetToNodeIndex(0);
            ParList* cols = GetParameterInfo(childType, 0);
            IDX child = GetFirstObject(childType, parent);
            // The keys of the first object mark where a list has to open. With no object at all
            // they are read from an end position and not used afterwards.
            const ULong firstIndex = child.GetIndex();
            ULong firstFrom = child.GetFromNodeIndex();
            ULong currentTo = child.GetToNodeIndex();
            const std::string listName = GetTypeAsString(childType) + "s";
            // Without columns there is nothing to list, and the element gets no list even when it
            // has nodes or connections.
            if (cols != nullptr && !cols->empty()) {
                child = GetFirstObject(childType, parent);
                if (!IsEndObject(child)) {
                    Nnml::ListText text(out);
                    for (; !IsEndObject(child); NextObject(child)) {
                        // Connections get one list per to-node. For the pairs (from, to) = (0,0),
                        // (1,0), (0,1) the third row finds currentTo = 0 and the new to-node 1,
                        // closes the list and notes 0 as the new first from-node; the next test
                        // then opens the list with ToNode = "1". This relies on the enumeration
                        // giving the connections of one to-node in succession.
                        if (connections && child.GetToNodeIndex() != currentTo) {
                            text.Put("</ParList>\n</");
                            text.Put(listName);
                            text.Put(">\n");
                            currentTo = child.GetToNodeIndex();
                            firstFrom = child.GetFromNodeIndex();
                        }
                        // True for the row whose key equals the noted first key, so the header
                        // goes out once before the rows of each list.
                        if (connections ? child.GetFromNodeIndex() == firstFrom : child.GetIndex() == firstIndex) {
                            text.Put("<");
                            text.Put(listName);
                            if (connections) {
                                text.Put(" ToNode = \"");
                                text.Put(currentTo);
                                text.Put("\"");
                            }
                            text.Put(">\n");
                            // Cells carry no names, so these lines give the columns their meaning
                            // and must follow the same order as the cells below.
                            for (const ParInfo* col : *cols) {
                                text.Put("<Par Name = \"");
                                text.Put(col->GetName());
                                text.Put("\"></Par>\n");
                            }
                            text.Put("<ParList>\n");
                        }
                        // A row starts with its key, the from-node or the node's index; with two
                        // columns it has three cells.
                        text.Put(connections ? child.GetFromNodeIndex() : child.GetIndex());
                        for (std::size_t j = 0; j < cols->size(); ++j) {
                            text.Put(" ");
                            // A cell is written for every column, so that the row
                            // keeps its length; "0" stands in where the paradigm
                            // gives no value holder.
                            ParInfo* value = GetParameter(static_cast<ULong>(j), child);
                            if (value == nullptr) {
                                text.Put("0");
                            } else if (!text.PutValue(*value)) {
                                // PutValue declined this value, so it goes straight to the stream.
                                // The text gathered so far must be flushed first, or the value
                                // would land ahead of it.
                                text.Flush();
                                SaveValueNNML(value, out);
                            }
                        }
                        text.Put("\n");
                    }
                    text.Put("</ParList>\n</");
                    text.Put(listName);
                    text.Put(">\n");
                    text.Flush();
                }
            }
        } else {
            for (IDX child = GetFirstObject(childType, index); !IsEndObject(child); NextObject(child)) {
                if (!SaveNNML(child, out)) return false;
            }
        }

        // Tracts come last but still inside the General element, when the layers their paths name
        // have been written above.
        if (type == kTypeGeneral && !SaveTractNNML(index, out)) return false;

        out << "</" << GetTypeAsString(type) << ">\n";
        return true;
    } catch (...) {
        // Lack of memory, or a stream that throws on failure: the document is
        // incomplete, and nothing may leave the library.
        return false;
    }
}

}  // namespace Norvel
