/*
 * Walks the objects of the net for a host: layers, the tracts into a layer, nodes and connections.
 * A walk takes a first index under a parent, then alternates the end test with a step that changes
 * the index in place. First and step may hand back an index past the last object, so the end test
 * must come before each use. The existence test stands apart from walks and judges a single index.
 */
#include <new>

#include "RetrovaneParadigm.h"

namespace Norvel {

// Indices that name tracts and connections hold their parts in shared
// blocks, which take memory: without it a walk gets the None index, which
// ends it.

IDX RetrovaneParadigm::GetFirstObject(ULong type, IDX& parent) {
    try {
        return FirstObject(type, parent);
    } catch (const std::bad_alloc&) {
        return IDX();
    }
}

void RetrovaneParadigm::NextObject(IDX& index) {
    try {
        StepObject(index);
    } catch (const std::bad_alloc&) {
        // The None index also replaces whatever a step cut short left behind, so a host's loop
        // ends instead of meeting the same object again.
        index = IDX();
    }
}

IDX RetrovaneParadigm::FirstObject(ULong type, IDX& parent) {
    const ULong S = Slots();
    switch (parent.GetType()) {
        case kTypeGeneral:
            if (type == kTypeLayer) {
                // With no walked layer i stops at S, an index that IsEndObject reports as the end.
                ULong i = 0;
                while (i < S && !Walked(i)) ++i;
                return IDX(kTypeLayer, i, IDX(kTypeGeneral, 0));
            }
            break;
        case kTypeLayer: {
            // Node 0 is given even for a layer without nodes; IsEndObject compares it with the
            // node count.
            if (type == kTypeNode) return IDX(kTypeNode, 0, parent);
            if (type != kTypeTract) break;
            const ULong t = parent.GetIndex();
            if (t >= S) break;
            // The parent is the layer the tracts lead into; their from-layers come in ascending
            // slot order.
            const ULong f = sweeps.NextFrom(t, 0);
            if (f < S) return IDX(kTypeTract, parent, IDX(kTypeLayer, f, IDX(kTypeGeneral, 0)));
            break;
        }
        case kTypeTract:
            if (type == kTypeConnection) {
                // Every connection of a tract from a layer to itself is
                // walked, the node-to-itself ones included: each has a weight
                // that a saved network must keep. The connection names its
                // tract as parent, which its existence and values go by.
                IDX first(kTypeConnection, parent.GetToLayerIndex(), 0, parent.GetFromLayerIndex(), 0);
                first.SetParentIndex(parent);
                return first;
            }
            if (type == kTypeNode) {
                parent.SetToNodeIndex(0);
                return parent;
            }
            break;
        default:
            break;
    }
    return IDX();
}

void RetrovaneParadigm::StepObject(IDX& index) {
    const ULong S = Slots();
    switch (index.GetType()) {
        case kTypeLayer: {
            if (index.GetIndex() >= S) return;
            ULong i = index.GetIndex() + 1;
            while (i < S && !Walked(i)) ++i;
            // The step is a distance: from layer 1, with slot 2 not walked and slot 3 walked, i is
            // 3 and the index grows by 2.
            index.IncrementIndex(i - index.GetIndex());
            return;
        }
        case kTypeNode:
            index.IncrementIndex(1);
            return;
        case kTypeTract: {
            const ULong t = ToSlot(index);
            const ULong f = FromSlot(index);
            if (t >= S || f >= S) {
                index = IDX();
                return;
            }
            const ULong next = sweeps.NextFrom(t, f + 1);
            if (next < S) {
                // Only the from-layer moves, so the walk stays on tracts into the same layer: from
                // f = 1 to next = 4 adds 3.
                index.IncrementFromLayerIndex(next - f);
                return;
            }
            index = IDX();
            return;
        }
        case kTypeConnection: {
            const IDX& tract = index.GetParentIndex();
            const ULong f = FromSlot(tract);
            const ULong fromNodes = f < S ? Nodes(f) : 0;
            index.IncrementFromNodeIndex(1);
            // The from-node runs fastest. With 3 from-nodes, to-node 0 and from-node 2 step to
            // to-node 1 and from-node 0. The to-node is never wrapped, and its passing the last
            // node ends the walk.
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

bool RetrovaneParadigm::IsEndObject(IDX& index) {
    const ULong S = Slots();
    switch (index.GetType()) {
        case kTypeLayer:
            // Slots from the index onward are searched, so an index resting on a layer that is not
            // walked is no end while a walked one follows.
            for (ULong i = index.GetIndex(); i < S; ++i) {
                if (Walked(i)) return false;
            }
            return true;
        case kTypeTract: {
            const ULong t = ToSlot(index);
            const ULong f = FromSlot(index);
            return !(t < S && f < S && HasTract(t, f));
        }
        case kTypeNode: {
            const ULong L = index.GetParentIndex().GetIndex();
            return !(L < S && index.GetIndex() < Nodes(L));
        }
        case kTypeConnection: {
            const IDX& tract = index.GetParentIndex();
            const ULong t = ToSlot(tract);
            const ULong f = FromSlot(tract);
            // A tract with no from-nodes ends at once, since from-node 0 is already out of range.
            return !(t < S && f < S && index.GetToNodeIndex() < Nodes(t) && index.GetFromNodeIndex() < Nodes(f));
        }
        default:
            return true;
    }
}

bool RetrovaneParadigm::ExistsObject(IDX& index) {
    const ULong S = Slots();
    switch (index.GetType()) {
        case kTypeGeneral:
            return true;
        case kTypeLayer:
            return index.GetIndex() < S && !layers[index.GetIndex()].activations.empty();
        case kTypeTract: {
            const ULong t = ToSlot(index);
            const ULong f = FromSlot(index);
            return t < S && f < S && HasTract(t, f);
        }
        case kTypeNode:
            return LayerOfNode(index) != nullptr;
        case kTypeConnection: {
            ULong t = 0, f = 0;
            // The order matters: t and f are used only once ConnectionSlots has succeeded.
            return ConnectionSlots(index, t, f) && HasTract(t, f);
        }
        default:
            return false;
    }
}

}  // namespace Norvel
