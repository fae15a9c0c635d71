#include "norvel/Paradigm.h"

namespace Norvel {

// The NNML writer is not built yet; nothing is written.
bool Paradigm::SaveNNML(IDX, std::ostream&) { return false; }

}  // namespace Norvel
