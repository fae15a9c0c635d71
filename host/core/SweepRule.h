#ifndef NORVEL_HOST_SWEEPRULE_H
#define NORVEL_HOST_SWEEPRULE_H

#include <string>

#include "norvel/Paradigm.h"

namespace NorvelHost {

// Whether the host can drive a network through its sweeps, as `train`,
// `run` and `test` drive it (and `new` refuses at once what they would
// refuse): one input layer, one output layer, and the module's consent
// (CanExecuteMethod) to every sweep method its catalogue offers
// ("Upsweep", "Downsweep", "Sweep"). Where the module refuses, the reason
// comes from the rule the host knows for that module (RetrovaneRule), or
// the refusal is reported as it is.
class SweepRule {
public:
    // False with `error` set to the reason.
    static bool Check(Norvel::Paradigm& paradigm, std::string& error);
};

}  // namespace NorvelHost

#endif
