#include "norvel/Paradigm.h"

namespace Norvel {

// The NNML reader is not built yet; nothing is read.
Long Paradigm::LoadNNML(IDX, std::istream&) { return -1; }

}  // namespace Norvel
