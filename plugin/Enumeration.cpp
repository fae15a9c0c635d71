#include "RetrovaneParadigm.h"

namespace Norvel {

// Not built yet: the network answers as one without layers.
bool RetrovaneParadigm::IsEndObject(IDX&) { return true; }
void RetrovaneParadigm::NextObject(IDX&) {}
IDX RetrovaneParadigm::GetFirstObject(ULong, IDX&) { return IDX(); }
bool RetrovaneParadigm::ExistsObject(IDX& index) { return index.GetType() == kTypeGeneral; }

}  // namespace Norvel
