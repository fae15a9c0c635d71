#include "RetrovaneParadigm.h"

namespace Norvel {

namespace {

// Where a node or connection parameter lives, once the object is known to exist.
struct NodeRef {
    ULong layer;
    ULong node;
};

struct ConnectionRef {
    ULong toLayer;
    ULong fromLayer;
    ULong toNode;
    ULong fromNode;
};

NodeRef NodeOf(const IDX& node) { return {node.GetParentIndex().GetIndex(), node.GetIndex()}; }

ConnectionRef ConnectionOf(const IDX& connection) {
    const IDX& tract = connection.GetParentIndex();
    return {tract.GetToLayerIndex().GetIndex(), tract.GetFromLayerIndex().GetIndex(), connection.GetToNodeIndex(),
            connection.GetFromNodeIndex()};
}

}  // namespace

// ExistsObject already holds every validity condition of a layer, a node and
// a connection (slot below S, parent types, the tract, node numbers in range),
// so after it a layer, node or connection may be read directly.
ParInfo* RetrovaneParadigm::GetParameter(ULong number, IDX object) {
    if (!ExistsObject(object)) return nullptr;
    ParInfo* d = GetParRetVal();
    d->Init();
    d->SetAspect(0x10000, true);
    switch (object.GetType()) {
        case kTypeGeneral:
            switch (number) {
                case kEpochs: d->SetLong(epochs); return d;
                case kTSE: d->SetContinuous(tse); return d;
                case kEta: d->SetContinuous(eta); return d;
                case kAlpha: d->SetContinuous(alpha); return d;
                case kInitWts: d->SetContinuous(initWeights); return d;
                default: return nullptr;
            }
        case kTypeLayer: {
            const NetLayer& layer = layers[object.GetIndex()];
            switch (number) {
                case kWidth: d->SetLong(layer.width); return d;
                case kHeight: d->SetLong(layer.height); return d;
                default: return nullptr;
            }
        }
        case kTypeNode: {
            const NodeRef n = NodeOf(object);
            const NetLayer& layer = layers[n.layer];
            switch (number) {
                case kAct:
                case kNet: d->SetContinuous(layer.activations[n.node]); return d;
                case kTarget: d->SetContinuous(layer.targets[n.node]); return d;
                case kBias: d->SetContinuous(layer.biases[n.node]); return d;
                case kClamped: d->SetBoolean(layer.clamped[n.node]); return d;
                case kDeactivated: d->SetBoolean(layer.deactivated[n.node]); return d;
                default: return nullptr;
            }
        }
        case kTypeConnection: {
            if (number != kWeight) return nullptr;
            SettleLearning();
            const ConnectionRef c = ConnectionOf(object);
            d->SetContinuous(layers[c.toLayer].weights[c.fromLayer].Row(c.toNode)[c.fromNode]);
            return d;
        }
        default:
            return nullptr;
    }
}

bool RetrovaneParadigm::SetParameter(ULong number, IDX object, ParInfo* value) {
    // Every caller passes a descriptor; a null one stores nothing.
    if (value == nullptr || !ExistsObject(object)) return false;
    switch (object.GetType()) {
        case kTypeGeneral:
            switch (number) {
                case kEpochs: epochs = value->GetLong(); return true;
                case kTSE: tseSetting = value->GetContinuous(); return true;
                case kEta: eta = value->GetContinuous(); return true;
                case kAlpha: alpha = value->GetContinuous(); return true;
                case kInitWts: initWeights = value->GetContinuous(); return true;
                default: return false;
            }
        case kTypeLayer: {
            // The field alone: resizing is the method "Resize Layer".
            NetLayer& layer = layers[object.GetIndex()];
            switch (number) {
                case kWidth: layer.width = value->GetLong(); return true;
                case kHeight: layer.height = value->GetLong(); return true;
                default: return false;
            }
        }
        case kTypeNode: {
            const NodeRef n = NodeOf(object);
            NetLayer& layer = layers[n.layer];
            switch (number) {
                case kAct:
                case kNet: layer.activations[n.node] = value->GetContinuous(); return true;
                case kTarget: layer.targets[n.node] = value->GetContinuous(); return true;
                case kBias: layer.biases[n.node] = value->GetContinuous(); return true;
                case kClamped: layer.clamped[n.node] = value->GetBoolean(); return true;
                case kDeactivated: layer.deactivated[n.node] = value->GetBoolean(); return true;
                default: return false;
            }
        }
        case kTypeConnection: {
            if (number != kWeight) return false;
            SettleLearning();
            const ConnectionRef c = ConnectionOf(object);
            layers[c.toLayer].weights[c.fromLayer].Row(c.toNode)[c.fromNode] = value->GetContinuous();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Norvel
