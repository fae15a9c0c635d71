// The small test paradigm with one fault, chosen at build time, as a module:
// the conformance kit must find it and name the check it fails.
//   BROKEN_ENTRY        the module reports a Paradigms interface it was not built against
//   BROKEN_PARAMETERS   "Rate" stores a little more than it is given
//   BROKEN_ENUMERATION  ExistsObject denies the last node of every layer
//   BROKEN_CRASH        writing "Label" ends the process
#include "MiniNet.h"
#include "norvel/ModuleEntryPoints.h"

namespace {

class Broken final : public Norvel::MiniNet {
public:
    bool SetParameter(Norvel::ULong number, Norvel::IDX object, Norvel::ParInfo* value) override {
#if defined(BROKEN_CRASH)
        if (object.GetType() == Norvel::kTypeGeneral && number == kLabel) __builtin_trap();
#endif
        const bool ok = MiniNet::SetParameter(number, object, value);
#if defined(BROKEN_PARAMETERS)
        if (ok && object.GetType() == Norvel::kTypeGeneral && number == kRate) rate += 1e-9;
#endif
        return ok;
    }
    bool ExistsObject(Norvel::IDX& index) override {
#if defined(BROKEN_ENUMERATION)
        if (index.GetType() == Norvel::kTypeNode && index.GetParentIndex().GetIndex() < layers.size() &&
            index.GetIndex() + 1 == layers[index.GetParentIndex().GetIndex()].act.size()) {
            return false;
        }
#endif
        return MiniNet::ExistsObject(index);
    }
};

}  // namespace

NORVEL_MODULE_EXPORT Norvel::Paradigm* NORVEL_MODULE_CALL CreateParadigm() { return new Broken; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetDescription() { return "Broken"; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetReference() { return ""; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmVersion() { return 1; }
NORVEL_MODULE_EXPORT const char* NORVEL_MODULE_CALL GetParadigmAuthor() { return "the tests"; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetParadigmsVersion() {
#if defined(BROKEN_ENTRY)
    return Norvel::kParadigmsVersion + 1;
#else
    return Norvel::kParadigmsVersion;
#endif
}
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetComponentsVersion() { return Norvel::kComponentsVersion; }
NORVEL_MODULE_EXPORT Norvel::ULong NORVEL_MODULE_CALL GetNorvelCoreVersion() { return Norvel::kNorvelCoreVersion; }
