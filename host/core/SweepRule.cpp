/*
 * Decides whether a network can be trained and run by sweeps: it looks for the two ends first,
 * then asks the module about each sweep method in its General catalogue.
 */
#include "SweepRule.h"

#include <cstddef>

#include "NetworkDriver.h"
#include "RetrovaneRule.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

bool SweepRule::Check(Norvel::Paradigm& paradigm, std::string& error) {
    NetworkDriver driver(paradigm);
    NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends)) {
        error = driver.Error();
        return false;
    }
    const auto* list = paradigm.GetParameterInfo(Norvel::kTypeGeneral, 0);
    for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
        const Norvel::ParInfo* p = (*list)[i];
        if (p == nullptr || !p->IsMethod()) continue;
        const std::string& name = p->GetName();
        if (name != "Upsweep" && name != "Downsweep" && name != "Sweep") continue;
        // The catalogue index is also the method's number, so skipped entries still count.
        if (paradigm.CanExecuteMethod(static_cast<Norvel::ULong>(i), NetworkDriver::General())) continue;
        error = RetrovaneRule::AppliesTo(paradigm) ? RetrovaneRule::Refusal(paradigm) : "";
        // An empty reason falls back to this wording, so a refusal carries text.
        if (error.empty()) error = "the paradigm refuses \"" + name + "\" on this network";
        return false;
    }
    return true;
}

}  // namespace NorvelHost
