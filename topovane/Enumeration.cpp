/*
 * Walks the network's objects for a caller that starts with GetFirstObject, tests IsEndObject and
 * steps with NextObject. The first two steps do not promise an existing object: they may hand out
 * an index just past the last one, and IsEndObject recognises it, so the test must come before
 * each use. All of them read the layer slots as they stand at the call. The two lookups at the end
 * turn a node or connection index into its layer, or null.
 */
#include <new>

#include "TopovaneParadigm.h"

namespace Norvel {

// The object tree: the General object holds the layers in use; a layer its
// nodes and the one tract into it, if any; a tract its connections, by
// to-node and within one to-node by from-node. Indices that name tracts and
// connections hold their parts in shared blocks, which take memory: without
// it a walk gets the None index, which ends it.

IDX TopovaneParadigm::GetFirstObject(ULong type, IDX& parent) {
    try {
        const ULong S = Slots();
        switch (parent.GetType()) {
            case kTypeGeneral:
                if (type == kTypeLayer) {
                    // With no layer in use, i stops at S, an index that IsEndObject reports as the
                    // end.
                    ULong i = 0;
                    while (i < S && !layers[i].InUse()) ++i;
                    return IDX(kTypeLayer, i, IDX(kTypeGeneral, 0));
                }
                break;
            case kTypeLayer: {
                if (type == kTypeNode) return IDX(kTypeNode, 0, parent);
                // Checked against S here, unlike the node case, because the layer's source is read
                // straight away.
                const ULong t = parent.GetIndex();
                if (type == kTypeTract && t < S && layers[t].HasTract()) {
                    return IDX(kTypeTract, parent, IDX(kTypeLayer, layers[t].source, IDX(kTypeGeneral, 0)));
                }
                break;
            }
            case kTypeTract:
                if (type == kTypeConnection) {
                    IDX first(kTypeConnection, parent.GetToLayerIndex(), 0, parent.GetFromLayerIndex(), 0);
                    first.SetParentIndex(parent);
                    return first;
                }
                if (type == kTypeNode) {
                    // This writes to the caller's own parent index, and the copy returned carries
                    // the same to-node 0.
                    parent.SetToNodeIndex(0);
                    return parent;
                }
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
    }
    return IDX();
}

void TopovaneParadigm::NextObject(IDX& index) {
    const ULong S = Slots();
    switch (index.GetType()) {
        case kTypeLayer: {
            if (index.GetIndex() >= S) return;
            // Empty slots are skipped; past the last layer in use the index comes to rest at S,
            // and further calls leave it there.
            ULong i = index.GetIndex() + 1;
            while (i < S && !layers[i].InUse()) ++i;
            index.IncrementIndex(i - index.GetIndex());
            return;
        }
        case kTypeNode:
            index.IncrementIndex(1);
            return;
        case kTypeTract:
            // A layer has one tract into it at most.
            index = IDX();
            return;
        case kTypeConnection: {
            // From-nodes run fastest. With 3 from-nodes, (to 0, from 2) steps to (1, 0); in a map
            // of 2 units, (1, 2) steps to (2, 0), which LayerOfConnection refuses, ending the
            // walk.
            ULong t = 0, f = 0;
            const ULong fromNodes = TractSlots(index.GetParentIndex(), t, f) ? layers[f].Nodes() : 0;
            index.IncrementFromNodeIndex(1);
            if (index.GetFromNodeIndex() >= fromNodes) {
                index.SetFromNodeIndex(0);
                index.IncrementToNodeIndex(1);
            }
            return;
        }
        default:
            return;
    }
}

bool TopovaneParadigm::IsEndObject(IDX& index) {
    const ULong S = Slots();
    switch (index.GetType()) {
        case kTypeLayer:
            // An index on an empty slot is not the end while a later slot is in use, so this can
            // be false where ExistsObject is false too.
            for (ULong i = index.GetIndex(); i < S; ++i) {
                if (layers[i].InUse()) return false;
            }
            return true;
        case kTypeTract: {
            ULong t = 0, f = 0;
            return !(TractSlots(index, t, f) && HasTract(t, f));
        }
        case kTypeNode: {
            const ULong L = index.GetParentIndex().GetIndex();
            return !(L < S && index.GetIndex() < layers[L].Nodes());
        }
        case kTypeConnection:
            return LayerOfConnection(index) == nullptr;
        default:
            return true;
    }
}

bool TopovaneParadigm::ExistsObject(IDX& index) {
    switch (index.GetType()) {
        case kTypeGeneral:
            return true;
        case kTypeLayer:
            return InUse(index.GetIndex());
        case kTypeTract: {
            ULong t = 0, f = 0;
            return TractSlots(index, t, f) && HasTract(t, f);
        }
        case kTypeNode:
            return LayerOfNode(index) != nullptr;
        case kTypeConnection:
            return LayerOfConnection(index) != nullptr;
        default:
            return false;
    }
}

MapLayer* TopovaneParadigm::LayerOfNode(const IDX& node) noexcept {
    const IDX& layer = node.GetParentIndex();
    if (layer.GetType() != kTypeLayer || layer.GetIndex() >= Slots()) return nullptr;
    MapLayer& l = layers[layer.GetIndex()];
    return node.GetIndex() < l.Nodes() ? &l : nullptr;
}

// The map layer whose codebook holds the connection, or null.
MapLayer* TopovaneParadigm::LayerOfConnection(const IDX& connection) noexcept {
    // TractSlots must precede HasTract and the indexing below, as it proves both slot numbers are
    // below Slots().
    const IDX& tract = connection.GetParentIndex();
    ULong t = 0, f = 0;
    if (tract.GetType() != kTypeTract || tract.GetToLayerIndex().GetType() != kTypeLayer ||
        tract.GetFromLayerIndex().GetType() != kTypeLayer || !TractSlots(tract, t, f) || !HasTract(t, f)) {
        return nullptr;
    }
    MapLayer& map = layers[t];
    if (connection.GetToNodeIndex() >= map.Nodes() || connection.GetFromNodeIndex() >= layers[f].Nodes()) {
        return nullptr;
    }
    // The pointer goes into the layers vector, so inserting a layer that adds a slot can leave it
    // dangling.
    return &map;
}

}  // namespace Norvel
