#include "RetrovaneParadigm.h"

namespace Norvel {

// Not built yet: no network can be ordered.
bool RetrovaneParadigm::PrepareLayerOrder() { return false; }
void RetrovaneParadigm::AssignDepths(ULong, Long) {}
void RetrovaneParadigm::FillLayerOrder() {}
void RetrovaneParadigm::Upsweep() {}
void RetrovaneParadigm::Downsweep() {}
void RetrovaneParadigm::Sweep(ULong) {}

}  // namespace Norvel
