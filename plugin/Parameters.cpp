#include "RetrovaneParadigm.h"

namespace Norvel {

// Not built yet beyond the General parameters.
ParInfo* RetrovaneParadigm::GetParameter(ULong number, IDX object) {
    if (!ExistsObject(object)) return nullptr;
    ParInfo* d = GetParRetVal();
    d->Init();
    d->SetAspect(0x10000, true);
    if (object.GetType() != kTypeGeneral) return nullptr;
    switch (number) {
        case kEpochs: d->SetLong(epochs); return d;
        case kTSE: d->SetContinuous(tse); return d;
        case kEta: d->SetContinuous(eta); return d;
        case kAlpha: d->SetContinuous(alpha); return d;
        case kInitWts: d->SetContinuous(initWeights); return d;
        default: return nullptr;
    }
}

bool RetrovaneParadigm::SetParameter(ULong number, IDX object, ParInfo* value) {
    if (value == nullptr || !ExistsObject(object) || object.GetType() != kTypeGeneral) return false;
    switch (number) {
        case kEpochs: epochs = value->GetLong(); return true;
        case kTSE: tseSetting = value->GetContinuous(); return true;
        case kEta: eta = value->GetContinuous(); return true;
        case kAlpha: alpha = value->GetContinuous(); return true;
        case kInitWts: initWeights = value->GetContinuous(); return true;
        default: return false;
    }
}

}  // namespace Norvel
