#include "RetrovaneParadigm.h"

namespace Norvel {

// Not built yet.
void RetrovaneParadigm::GetPattern(IDX&, PatternSet& pattern) { pattern.clear(); }
void RetrovaneParadigm::SetPattern(IDX&, PatternSet&) {}

}  // namespace Norvel
