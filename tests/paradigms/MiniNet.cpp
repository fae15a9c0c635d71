/*
 * Keeps a small layered network in memory and answers the paradigm calls that a document reader or
 * writer makes on it. The constructor registers the entries of each object type, and their order
 * there gives the numbers the other methods switch on. Insertions take two steps: arguments and
 * active object are set first, then ExecuteMethod hands over to the function that builds the layer
 * or tract. Walks go by GetFirstObject, NextObject and IsEndObject, and the first two may return
 * an index that names nothing, so the end must be tested before an object is used.
 */
#include "MiniNet.h"

namespace Norvel {

namespace {

ParInfo* Parameter(const char* name, ULong type) { return new ParInfo(name, type, 0, 0.0, 0.0, name, 0.0); }

ParInfo* Method(const char* name, ULong meta) {
    ParInfo* m = new ParInfo();
    m->MakeFunDeclaration(name, name, 0);
    m->SetMetaInfo(meta);
    return m;
}

}  // namespace

// The position of an entry in its type's list is its number, so the calls for each type must keep
// the order of the enums in the header. Moving Insert Layer from second place, for example, would
// make kInsertLayer = 1 pick another entry.
MiniNet::MiniNet() {
    InitNormal();
    AddParameter(kTypeGeneral, Method("Reset", 0), 0);
    ParInfo* insertLayer = Method("Insert Layer", 3);
    // Argument 0 is the width and argument 1 the height; InsertLayer and DoInsertLayer reach them
    // by position.
    insertLayer->AddArgument(Parameter("Width", 0x8002));
    insertLayer->AddArgument(Parameter("Height", 0x8002));
    AddParameter(kTypeGeneral, insertLayer, 0);
    AddParameter(kTypeGeneral, Method("Insert Tract", 4), 0);
    AddParameter(kTypeGeneral, Parameter("Epochs", 0x8002), 0);
    AddParameter(kTypeGeneral, Parameter("Rate", 0x0001), 0);
    AddParameter(kTypeGeneral, Parameter("Level", 0x0002), 0);
    AddParameter(kTypeGeneral, Parameter("Verbose", 0x0080), 0);
    AddParameter(kTypeGeneral, Parameter("Label", 0x0008), 0);
    AddParameter(kTypeGeneral, Parameter("Opaque", 0), 0);
    AddParameter(kTypeLayer, Parameter("Width", 0x8002), 0);
    AddParameter(kTypeLayer, Parameter("Height", 0x8002), 0);
    AddParameter(kTypeNode, Parameter("Act", 0x0001), 0);
    AddParameter(kTypeNode, Parameter("Bias", 0x0001), 0);
    AddParameter(kTypeNode, Parameter("Clamped", 0x0080), 0);
    AddParameter(kTypeConnection, Parameter("Weight", 0x0001), 0);
}

// Takes the same route as a reader: arguments into the registered method, slot into the active
// object, then ExecuteMethod, which also records the call. With the default slot kMaxSlots the
// active object is an empty index, so DoInsertLayer picks the lowest free slot. A slot already in
// use gives the lowest free one too, not a failure.
bool MiniNet::InsertLayer(Long width, Long height, ULong slot) {
    ParInfo* method = (*GetParameterInfo(kTypeGeneral, 0))[kInsertLayer];
    method->GetArgument(0)->SetLong(width);
    method->GetArgument(1)->SetLong(height);
    SetActiveObject(slot < kMaxSlots ? LayerIndex(slot) : IDX());
    return ExecuteMethod(kInsertLayer, IDX(kTypeGeneral, 0));
}

bool MiniNet::InsertTract(ULong toLayer, ULong fromLayer) {
    SetActiveObject(TractIndex(toLayer, fromLayer));
    return ExecuteMethod(kInsertTract, IDX(kTypeGeneral, 0));
}

// The size test comes before the indexing because weights grows only as far as the highest source
// slot inserted. An inserted layer has at least one node, so an existing tract has at least one
// weight and an empty vector can stand for no tract.
bool MiniNet::TractExists(ULong toLayer, ULong fromLayer) const {
    return LayerUsed(toLayer) && LayerUsed(fromLayer) && fromLayer < layers[toLayer].weights.size() &&
           !layers[toLayer].weights[fromLayer].empty();
}

// An end that is not a layer gives kMaxSlots, a slot DoInsertLayer does not fill, so the callers'
// existence tests fail without a separate error. Only the index of a layer counts, not its
// parents: Layer(4) below a model and Layer(4) directly below General mean the same slot.
void MiniNet::TractSlots(const IDX& index, ULong& toLayer, ULong& fromLayer) {
    const IDX& tract = index.GetType() == kTypeConnection && index.GetParentIndex().GetType() == kTypeTract
                           ? index.GetParentIndex()
                           : index;
    toLayer = tract.GetToLayerIndex().GetType() == kTypeLayer ? tract.GetToLayerIndex().GetIndex() : kMaxSlots;
    fromLayer = tract.GetFromLayerIndex().GetType() == kTypeLayer ? tract.GetFromLayerIndex().GetIndex() : kMaxSlots;
}

bool MiniNet::DoInsertLayer() {
    const ParInfo* method = (*GetParameterInfo(kTypeGeneral, 0))[kInsertLayer];
    const Long width = method->GetArgument(0)->GetLong();
    const Long height = method->GetArgument(1)->GetLong();
    // The sides are bounded before the product is formed, in a wider type. 64 x 64 = 4096 nodes is
    // accepted and 64 x 65 = 4160 refused. Refusing sides below 1 keeps every inserted layer
    // non-empty, on which TractExists relies.
    if (refuseInsert || width < 1 || height < 1 || width > kMaxNodes || height > kMaxNodes ||
        static_cast<long long>(width) * height > kMaxNodes) {
        return false;
    }
    // The search for a free slot starts at 0 and ends at layers.size() at the latest, since
    // LayerUsed is false past the end.
    ULong slot = 0;
    const IDX& active = GetActiveObject();
    if (insertAtActive && active.GetType() == kTypeLayer && active.GetIndex() < kMaxSlots &&
        !LayerUsed(active.GetIndex())) {
        slot = active.GetIndex();
    } else {
        while (LayerUsed(slot)) ++slot;
    }
    if (slot >= kMaxSlots) return false;
    // Slots skipped here stay unused: inserting into slot 5 of an empty network gives six slots,
    // of which 0 to 4 are not in use. The reference below is taken after the resize, which may
    // move the layers.
    if (slot >= layers.size()) layers.resize(slot + 1);
    Layer& layer = layers[slot];
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    layer.used = true;
    layer.width = width;
    layer.height = height;
    layer.act.assign(n, 0.0);
    layer.bias.assign(n, 0.0);
    layer.clamped.assign(n, false);
    // Biases start at different values, -0.5, -0.25, 0, 0.25 and so on, so a test can tell a node
    // that a load left alone from one set to 0.
    for (std::size_t i = 0; i < n; ++i) layer.bias[i] = 0.25 * static_cast<double>(i) - 0.5;
    layer.weights.clear();
    return true;
}

bool MiniNet::DoInsertTract() {
    ULong to = 0;
    ULong from = 0;
    TractSlots(GetActiveObject(), to, from);
    if (GetActiveObject().GetType() != kTypeTract || !LayerUsed(to) || !LayerUsed(from)) return false;
    // The bound is on all tracts together, so the new one is added to those present before
    // anything is allocated. In a network without tracts 1024 x 1024 = 1048576 weights just fit.
    std::size_t total = static_cast<std::size_t>(Nodes(to)) * Nodes(from);
    for (const Layer& layer : layers) {
        for (const auto& w : layer.weights) total += w.size();
    }
    if (total > kMaxWeights) return false;
    auto& weights = layers[to].weights;
    if (weights.size() <= from) weights.resize(from + 1);
    weights[from].assign(Nodes(to) * Nodes(from), 0.0);
    // Weights start as 0.125, 0.25, 0.375 and so on along the rows, so each untouched weight shows
    // its place.
    for (std::size_t i = 0; i < weights[from].size(); ++i) weights[from][i] = 0.125 * static_cast<double>(i + 1);
    return true;
}

bool MiniNet::CanExecuteMethod(ULong, const IDX&) { return true; }

bool MiniNet::ExecuteMethod(ULong method, const IDX& object) {
    // Recorded before any check, so refused calls appear as well. What is kept is the active
    // object, which names the place to insert at, not the object the method is called on.
    executed.emplace_back(method, GetActiveObject());
    if (object.GetType() != kTypeGeneral) return false;
    switch (method) {
        case kReset: return true;
        case kInsertLayer: return DoInsertLayer();
        case kInsertTract: return DoInsertTract();
        default: return false;
    }
}

bool MiniNet::ExistsObject(IDX& index) {
    // Every direct question is kept in order; GetParameter and SetParameter cut off the ones they
    // cause themselves.
    existsAsked.push_back(index);
    switch (index.GetType()) {
        case kTypeGeneral: return true;
        case kTypeLayer: return LayerUsed(index.GetIndex());
        case kTypeNode:
            return index.GetParentIndex().GetType() == kTypeLayer &&
                   index.GetIndex() < Nodes(index.GetParentIndex().GetIndex());
        case kTypeTract: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            return TractExists(to, from);
        }
        case kTypeConnection: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            return TractExists(to, from) && index.GetToNodeIndex() < Nodes(to) &&
                   index.GetFromNodeIndex() < Nodes(from);
        }
        default: return false;
    }
}

// Null means there is no value holder: the pair is listed in noHolder, the object does not exist,
// or the number has no value, as with the methods 0 to 2. An entry without value bits differs from
// these: kOpaque returns the holder with nothing set.
ParInfo* MiniNet::GetParameter(ULong number, IDX object) {
    ParInfo* v = GetParRetVal();
    v->Init();
    const ULong type = object.GetType();
    if (noHolder.count({type, number}) != 0) return nullptr;
    // Existence is asked of the paradigm's own bookkeeping, not recorded.
    const std::size_t asked = existsAsked.size();
    const bool exists = ExistsObject(object);
    existsAsked.resize(asked);
    if (!exists) return nullptr;
    switch (type) {
        case kTypeGeneral:
            switch (number) {
                case kEpochs: v->SetLong(epochs); return v;
                case kRate: v->SetContinuous(rate); return v;
                case kLevel: v->SetDiscrete(level, 0); return v;
                case kVerbose: v->SetBoolean(verbose); return v;
                case kLabel: v->SetString(label); return v;
                case kOpaque: return v;
                default: return nullptr;
            }
        case kTypeLayer: {
            // The existence test above has passed, so the slot and node indexes in these cases are
            // within their vectors.
            const Layer& layer = layers[object.GetIndex()];
            if (number > kHeight) return nullptr;
            v->SetLong(number == kWidth ? layer.width : layer.height);
            return v;
        }
        case kTypeNode: {
            const Layer& layer = layers[object.GetParentIndex().GetIndex()];
            const ULong n = object.GetIndex();
            switch (number) {
                case kAct: v->SetContinuous(layer.act[n]); return v;
                case kBias: v->SetContinuous(layer.bias[n]); return v;
                case kClamped: v->SetBoolean(layer.clamped[n]); return v;
                default: return nullptr;
            }
        }
        case kTypeConnection: {
            if (number != kWeight) return nullptr;
            ULong to = 0;
            ULong from = 0;
            TractSlots(object, to, from);
            // Weights lie row by row, to-node first. With 2 from-nodes, to-node 2 and from-node 1
            // give 2 * 2 + 1 = 5.
            v->SetContinuous(layers[to].weights[from][object.GetToNodeIndex() * Nodes(from) + object.GetFromNodeIndex()]);
            return v;
        }
        default: return nullptr;
    }
}

bool MiniNet::SetParameter(ULong number, IDX object, ParInfo* value) {
    const std::size_t asked = existsAsked.size();
    // A null value is refused before ExistsObject is called.
    const bool exists = value != nullptr && ExistsObject(object);
    existsAsked.resize(asked);
    if (!exists) return false;
    switch (object.GetType()) {
        case kTypeGeneral:
            switch (number) {
                case kEpochs: epochs = value->GetLong(); return true;
                case kRate: rate = value->GetContinuous(); return true;
                case kLevel: level = value->GetDiscrete(); return true;
                case kVerbose: verbose = value->GetBoolean(); return true;
                case kLabel: label = value->GetString(); return true;
                default: return false;
            }
        case kTypeLayer: {
            Layer& layer = layers[object.GetIndex()];
            if (number > kHeight) return false;
            Long& side = number == kWidth ? layer.width : layer.height;
            // Writing a side leaves the node vectors as they are. Nodes counts act, so the number
            // of nodes stays what the insertion made it, whatever width and height then say.
            if (!writableShape) return value->GetLong() == side;
            side = value->GetLong();
            return true;
        }
        case kTypeNode: {
            Layer& layer = layers[object.GetParentIndex().GetIndex()];
            const ULong n = object.GetIndex();
            switch (number) {
                case kAct: layer.act[n] = value->GetContinuous(); return true;
                case kBias: layer.bias[n] = value->GetContinuous(); return true;
                case kClamped: layer.clamped[n] = value->GetBoolean(); return true;
                default: return false;
            }
        }
        case kTypeConnection: {
            if (number != kWeight) return false;
            ULong to = 0;
            ULong from = 0;
            TractSlots(object, to, from);
            layers[to].weights[from][object.GetToNodeIndex() * Nodes(from) + object.GetFromNodeIndex()] =
                value->GetContinuous();
            return true;
        }
        default: return false;
    }
}

// With no layer in use the slot returned is layers.size(), and node 0 is returned without a check;
// IsEndObject turns both into an end. A layer without incoming tracts gives an empty index, which
// also counts as the end.
IDX MiniNet::GetFirstObject(ULong type, IDX& parent) {
    const IDX general(kTypeGeneral, 0);
    if (parent.GetType() == kTypeGeneral && type == kTypeLayer) {
        ULong slot = 0;
        while (slot < layers.size() && !layers[slot].used) ++slot;
        return IDX(kTypeLayer, slot, general);
    }
    if (parent.GetType() == kTypeLayer && type == kTypeNode) return IDX(kTypeNode, 0, parent);
    if (parent.GetType() == kTypeLayer && type == kTypeTract) {
        for (ULong from = 0; from < layers.size(); ++from) {
            if (TractExists(parent.GetIndex(), from)) return IDX(kTypeTract, parent, LayerIndex(from));
        }
        return IDX();
    }
    if (parent.GetType() == kTypeTract && type == kTypeConnection) {
        return IDX(kTypeConnection, parent.GetToLayerIndex(), 0, parent.GetFromLayerIndex(), 0);
    }
    return IDX();
}

void MiniNet::NextObject(IDX& index) {
    switch (index.GetType()) {
        case kTypeLayer:
            // An index already past the end stays where it is.
            if (index.GetIndex() >= layers.size()) return;
            do {
                index.IncrementIndex();
            } while (index.GetIndex() < layers.size() && !layers[index.GetIndex()].used);
            return;
        case kTypeNode: index.IncrementIndex(); return;
        case kTypeTract: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            // Starts one past the current source slot and skips slots without a tract; when none
            // is left the index becomes empty.
            for (++from; from < layers.size(); ++from) {
                if (TractExists(to, from)) {
                    index.SetFromLayerIndex(LayerIndex(from));
                    return;
                }
            }
            index = IDX();
            return;
        }
        case kTypeConnection: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            // The from-node runs fastest. With 2 from-nodes, (to 0, from 1) is followed by (to 1,
            // from 0); after the last row the to-node equals Nodes(to), which IsEndObject reports.
            index.IncrementFromNodeIndex();
            if (index.GetFromNodeIndex() >= Nodes(from)) {
                index.SetFromNodeIndex(0);
                index.IncrementToNodeIndex();
            }
            return;
        }
        default: return;
    }
}

// Looks at the slots directly instead of calling ExistsObject, so a walk leaves existsAsked
// unchanged.
bool MiniNet::IsEndObject(IDX& index) {
    switch (index.GetType()) {
        case kTypeLayer: return !LayerUsed(index.GetIndex());
        case kTypeNode:
            return index.GetParentIndex().GetType() != kTypeLayer ||
                   index.GetIndex() >= Nodes(index.GetParentIndex().GetIndex());
        case kTypeTract: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            return !TractExists(to, from);
        }
        case kTypeConnection: {
            ULong to = 0;
            ULong from = 0;
            TractSlots(index, to, from);
            return !TractExists(to, from) || index.GetToNodeIndex() >= Nodes(to) ||
                   index.GetFromNodeIndex() >= Nodes(from);
        }
        default: return true;
    }
}

void MiniNet::GetPattern(IDX&, PatternSet&) {}
void MiniNet::SetPattern(IDX&, PatternSet&) {}

}  // namespace Norvel
