#include "RetrovaneParadigm.h"

namespace Norvel {

bool RetrovaneParadigm::CanExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
    if (method == kSweep || method == kUpsweep || method == kDownsweep) return PrepareLayerOrder();
    return true;
}

bool RetrovaneParadigm::ExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method > kResetAll) return false;
    switch (method) {
        case kSweep:
            if (!PrepareLayerOrder()) return false;
            // A negative count means no pass, not four billion.
            Sweep(epochs > 0 ? static_cast<ULong>(epochs) : 0);
            return true;
        case kUpsweep:
            if (!PrepareLayerOrder()) return false;
            Upsweep();
            return true;
        case kDownsweep:
            if (!PrepareLayerOrder()) return false;
            Downsweep();
            return true;
        default:
            // Editing methods: not built yet.
            return false;
    }
}

ULong RetrovaneParadigm::InsertLayer(Long, Long) { return 0; }
void RetrovaneParadigm::ResizeLayer(ULong, Long, Long) {}
void RetrovaneParadigm::ResetLayerNodes(ULong, bool) {}
void RetrovaneParadigm::ResetTract(ULong, ULong) {}
void RetrovaneParadigm::InsertTract(ULong, ULong) {}
void RetrovaneParadigm::DeleteTract(ULong, ULong) {}
void RetrovaneParadigm::InvalidateLayerOrder() {}

}  // namespace Norvel
