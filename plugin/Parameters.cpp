#include "RetrovaneParadigm.h"

namespace Norvel {

// Nodes and connections, which hold nearly all values, are checked by the
// helpers that hold ExistsObject's conditions for them and give the storage
// at once; layers by HasShape, which lets a document reach an empty slot;
// the General object always exists. Once an object is known to exist its
// values are read directly.
ParInfo* RetrovaneParadigm::GetParameter(ULong number, IDX object) {
    // A host reads nodes and "TSE" for every pattern: those paths save no
    // registers for the others.
    if (object.GetType() == kTypeNode) return NodeParameter(number, object);
    if (object.GetType() == kTypeGeneral) return GeneralParameter(number);
    return OtherParameter(number, object);
}

ParInfo* RetrovaneParadigm::NodeParameter(ULong number, const IDX& object) {
    const NetLayer* layer = LayerOfNode(object);
    if (layer == nullptr) return nullptr;
    ParInfo* d = ResultDescriptor();
    const ULong k = object.GetIndex();
    switch (number) {
        case kAct:
        case kNet: d->SetContinuous(layer->activations[k]); return d;
        case kTarget: d->SetContinuous(layer->targets[k]); return d;
        case kBias: d->SetContinuous(layer->biases[k]); return d;
        case kClamped: d->SetBoolean(layer->clamped[k]); return d;
        case kDeactivated: d->SetBoolean(layer->deactivated[k]); return d;
        default: return nullptr;
    }
}

ParInfo* RetrovaneParadigm::OtherParameter(ULong number, IDX& object) {
    switch (object.GetType()) {
        case kTypeConnection: {
            const Tract* tract = TractOfConnection(sweeps.Tracts(layers), object);
            if (tract == nullptr) return nullptr;
            ParInfo* d = ResultDescriptor();
            if (number != kWeight) return nullptr;
            d->SetContinuous(tract->Weight(object.GetToNodeIndex(), object.GetFromNodeIndex()));
            return d;
        }
        case kTypeLayer: {
            if (!HasShape(object)) return nullptr;
            ParInfo* d = ResultDescriptor();
            const NetLayer& layer = layers[object.GetIndex()];
            Long width = layer.width;
            Long height = layer.height;
            if (inDocument) DocumentShape(layer, width, height);
            switch (number) {
                case kWidth: d->SetLong(width); return d;
                case kHeight: d->SetLong(height); return d;
                default: return nullptr;
            }
        }
        default:
            // Other objects have no values; one that exists clears the
            // descriptor all the same.
            if (ExistsObject(object)) ResultDescriptor();
            return nullptr;
    }
}

// The General object is always there.
ParInfo* RetrovaneParadigm::GeneralParameter(ULong number) {
    ParInfo* d = ResultDescriptor();
    switch (number) {
        case kEpochs: d->SetLong(epochs); return d;
        case kTSE: d->SetContinuous(tse); return d;
        case kEta: d->SetContinuous(eta); return d;
        case kAlpha: d->SetContinuous(alpha); return d;
        case kInitWts: d->SetContinuous(initWeights); return d;
        default: return nullptr;
    }
}

// The shared return descriptor, cleared and marked as a result.
ParInfo* RetrovaneParadigm::ResultDescriptor() {
    ParInfo* d = GetParRetVal();
    d->Init();
    d->SetAspect(ParInfo::kAspectResult, true);
    return d;
}

bool RetrovaneParadigm::SetParameter(ULong number, IDX object, ParInfo* value) {
    // Every caller passes a descriptor; a null one stores nothing.
    if (value == nullptr) return false;
    // A host sets targets or activations for every pattern.
    if (object.GetType() == kTypeNode) return SetNodeParameter(number, object, *value);
    return SetOtherParameter(number, object, *value);
}

bool RetrovaneParadigm::SetNodeParameter(ULong number, const IDX& object, const ParInfo& v) {
    NetLayer* layer = LayerOfNode(object);
    if (layer == nullptr) return false;
    const ULong k = object.GetIndex();
    switch (number) {
        case kAct:
        case kNet: layer->activations[k] = v.GetContinuous(); return true;
        case kTarget: layer->targets[k] = v.GetContinuous(); return true;
        case kBias: layer->biases[k] = v.GetContinuous(); return true;
        case kClamped: layer->clamped[k] = v.GetBoolean(); return true;
        case kDeactivated: layer->deactivated[k] = v.GetBoolean(); return true;
        default: return false;
    }
}

bool RetrovaneParadigm::SetOtherParameter(ULong number, IDX& object, const ParInfo& v) {
    switch (object.GetType()) {
        case kTypeConnection: {
            Tract* tract = TractOfConnection(sweeps.EditTracts(layers), object);
            if (tract == nullptr || number != kWeight) return false;
            tract->Weight(object.GetToNodeIndex(), object.GetFromNodeIndex()) = v.GetContinuous();
            return true;
        }
        case kTypeLayer: {
            if (!HasShape(object)) return false;
            // The field alone: resizing is the method "Resize Layer".
            NetLayer& layer = layers[object.GetIndex()];
            switch (number) {
                case kWidth: layer.width = v.GetLong(); return true;
                case kHeight: layer.height = v.GetLong(); return true;
                default: return false;
            }
        }
        default:
            break;
    }
    if (!ExistsObject(object)) return false;
    switch (object.GetType()) {
        case kTypeGeneral:
            switch (number) {
                case kEpochs: epochs = v.GetLong(); return true;
                case kTSE: tseSetting = v.GetContinuous(); return true;
                case kEta: eta = v.GetContinuous(); return true;
                case kAlpha: alpha = v.GetContinuous(); return true;
                case kInitWts: initWeights = v.GetContinuous(); return true;
                default: return false;
            }
        default:
            return false;
    }
}

}  // namespace Norvel
