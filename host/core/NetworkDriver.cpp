/*
 * Drives a paradigm through its catalogue: names are looked up to get entry numbers, and those
 * numbers are then used to set parameters, run methods and read values. FindEnds works out the
 * input and output layers, and the Ends it fills is what the pattern methods take. For one pattern
 * the order is present, Upsweep, Downsweep, then read the error or outputs; TrainPattern does this
 * in one call. The entry numbers for the sweeps are looked up once and kept, as are the row
 * buffers. Failures return false and leave their message in error_.
 */
#include "NetworkDriver.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "NumberText.h"
#include "norvel/LayerComponent.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

// Used for messages; a type outside the five gets a neutral word instead of failing.
const char* TypeWord(ULong type) {
    switch (type) {
        case Norvel::kTypeGeneral: return "General";
        case Norvel::kTypeLayer: return "layer";
        case Norvel::kTypeTract: return "tract";
        case Norvel::kTypeNode: return "node";
        case Norvel::kTypeConnection: return "connection";
        default: return "object";
    }
}

// The value's own type selects the accessor. `digits` affects only discrete and continuous values,
// and strings are quoted so that an empty one stays visible.
std::string ValueText(const ParInfo& value, int digits) {
    switch (ParInfo::KindOf(value.GetType())) {
        case ParInfo::kLong: return std::to_string(value.GetLong());
        case ParInfo::kDiscrete: return NumberText::FormatReal(value.GetDiscrete(), digits);
        case ParInfo::kContinuous: return NumberText::FormatReal(value.GetContinuous(), digits);
        case ParInfo::kBoolean: return value.GetBoolean() ? "1" : "0";
        case ParInfo::kString: return "\"" + value.GetString() + "\"";
        default: return "";
    }
}

}  // namespace

// Built on the first call and kept, so the reference stays valid for callers that hold it.
const IDX& NetworkDriver::General() {
    static const IDX general(Norvel::kTypeGeneral, 0);
    return general;
}

// Lets literal messages pass without a temporary std::string. Both overloads return false, so a
// caller can write `return Fail(...)`.
bool NetworkDriver::Fail(const char* message) {
    error_ = message;
    return false;
}

bool NetworkDriver::Fail(const std::string& message) {
    error_ = message;
    return false;
}

// The number found is the entry's position in the type's list, which is what the paradigm's calls
// expect. Methods and parameters share that list, so skipped entries count: in a list of one
// method and then one parameter, the parameter is number 1. On failure `number` is not written.
bool NetworkDriver::FindEntry(ULong type, const std::string& name, bool method, ULong& number) {
    const auto* list = paradigm_.GetParameterInfo(type, 0);
    // A type without a catalogue is treated as one that lacks the name.
    if (list != nullptr) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const ParInfo* p = (*list)[i];
            if (p != nullptr && p->IsMethod() == method && p->GetName() == name) {
                number = static_cast<ULong>(i);
                return true;
            }
        }
    }
    // The type is left out here because methods are searched only under General.
    if (method) return Fail("the paradigm has no method \"" + name + "\"");
    return Fail(std::string("the paradigm's ") + TypeWord(type) + " has no parameter \"" + name + "\"");
}

bool NetworkDriver::FindMethod(const std::string& name, ULong& number) {
    return FindEntry(Norvel::kTypeGeneral, name, true, number);
}

bool NetworkDriver::FindParameter(ULong type, const std::string& name, ULong& number) {
    return FindEntry(type, name, false, number);
}

// The range comes from the catalogue's entry, not from a live node. When the entry is found but
// its low is not below its high, the result is false with both values written and error_
// unchanged.
bool NetworkDriver::ActivationRange(double& low, double& high) {
    ULong act = 0;
    if (!FindParameter(Norvel::kTypeNode, "Act", act)) return false;
    // The lookup just succeeded, so the list and this entry are not null.
    const ParInfo* entry = (*paradigm_.GetParameterInfo(Norvel::kTypeNode, 0))[act];
    low = entry->GetLow();
    high = entry->GetHigh();
    return low < high;
}

bool NetworkDriver::Execute(ULong method, const char* name) {
    // Refused runs only on failure and returns false, which makes it the result.
    return paradigm_.ExecuteMethod(method, general_) || Refused(name);
}

bool NetworkDriver::Refused(const char* method) {
    return Fail(std::string("the paradigm refused \"") + method + "\"");
}

// Sends the value as continuous whatever the entry's type, and does not test the documented range;
// SetGeneral does both checks for text typed by a user.
bool NetworkDriver::SetGeneralReal(const std::string& name, double value) {
    ULong number = 0;
    if (!FindParameter(Norvel::kTypeGeneral, name, number)) return false;
    ParInfo holder;
    holder.SetContinuous(value);
    if (!paradigm_.SetParameter(number, General(), &holder)) return Fail("the paradigm refused \"" + name + "\"");
    return true;
}

// Names come in catalogue order, with methods left out.
std::vector<std::string> NetworkDriver::GeneralNames() {
    std::vector<std::string> names;
    if (const auto* list = paradigm_.GetParameterInfo(Norvel::kTypeGeneral, 0)) {
        for (const ParInfo* p : *list) {
            if (p != nullptr && p->IsParameter()) names.push_back(p->GetName());
        }
    }
    return names;
}

// Checks the text against the entry's type and range before the paradigm sees it, so that the
// message can say what was wrong. Nothing is set unless every check passes.
bool NetworkDriver::SetGeneral(const std::string& name, const std::string& text) {
    ULong number = 0;
    if (!FindParameter(Norvel::kTypeGeneral, name, number)) {
        // Replaces the message of the failed lookup with one that lists the names that would have
        // worked.
        std::string known;
        for (const std::string& n : GeneralNames()) known += (known.empty() ? "" : ", ") + n;
        return Fail("the paradigm " + paradigm_.GetParadigmName() + " has no General parameter \"" + name +
                    "\" (it has: " + (known.empty() ? "none" : known) + ")");
    }
    const ParInfo* entry = (*paradigm_.GetParameterInfo(Norvel::kTypeGeneral, 0))[number];
    const std::string what = "\"" + name + "\" = '" + text + "'";
    ParInfo holder;
    // Stays 0.0 for a string, which is why the range test further down leaves strings out.
    double value = 0.0;
    const ULong kind = ParInfo::KindOf(entry->GetType());
    if (kind == ParInfo::kString) {
        holder.SetString(text);
    } else if (!NumberText::ParseReal(text, value)) {
        return Fail(what + ": not a finite number");
    } else if (kind == ParInfo::kLong) {
        // Must come before the cast, as converting a double beyond the integer's range is
        // undefined. 3.0 passes; 2.5 and 2147483648 do not.
        if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) {
            return Fail(what + ": \"" + name + "\" is a whole number");
        }
        holder.SetLong(static_cast<Norvel::Long>(value));
    } else if (kind == ParInfo::kBoolean) {
        // Other numbers are refused rather than taken as true.
        if (value != 0.0 && value != 1.0) return Fail(what + ": \"" + name + "\" is a flag, 0 or 1");
        holder.SetBoolean(value != 0.0);
    } else {
        // Discrete values take this way too, so a fraction is not refused for them here.
        holder.SetContinuous(value);
    }
    // The module documents the range it accepts, where it gives one.
    if (kind != ParInfo::kString && entry->GetLow() < entry->GetHigh() &&
        (value < entry->GetLow() || value > entry->GetHigh())) {
        // Both ends are allowed: with a range of 0 to 1, 1 passes and 1.5 comes here. An entry
        // whose low is not below its high counts as having no range.
        return Fail(what + ": outside the paradigm's range " + NumberText::FormatReal(entry->GetLow(), 6) + " to " +
                    NumberText::FormatReal(entry->GetHigh(), 6));
    }
    if (!paradigm_.SetParameter(number, General(), &holder)) return Fail("the paradigm refused " + what);
    return true;
}

bool NetworkDriver::GetGeneralReal(const std::string& name, double& value) {
    ULong number = 0;
    if (!FindParameter(Norvel::kTypeGeneral, name, number)) return false;
    // The live value, where the lookup above only consulted the catalogue.
    const ParInfo* p = paradigm_.GetParameter(number, General());
    if (p == nullptr) return Fail("the paradigm gives no value for \"" + name + "\"");
    value = p->GetContinuous();
    return true;
}

// The arguments are written into the method's own catalogue entry, which the paradigm reads when
// the method runs. Both must therefore be set before Execute, and they keep these values
// afterwards.
bool NetworkDriver::InsertLayer(ULong width, ULong height, IDX& layer) {
    ULong number = 0;
    if (!FindMethod("Insert Layer", number)) return false;
    ParInfo* method = (*paradigm_.GetParameterInfo(Norvel::kTypeGeneral, 0))[number];
    const std::pair<const char*, ULong> arguments[] = {{"Width", width}, {"Height", height}};
    for (const auto& a : arguments) {
        ParInfo* argument = nullptr;
        // Matched by name, so the order in which the module lists its arguments does not matter.
        for (ParInfo* p : *method->GetArguments()) {
            if (p != nullptr && p->GetName() == a.first) argument = p;
        }
        if (argument == nullptr) return Fail(std::string("\"Insert Layer\" has no argument \"") + a.first + "\"");
        // The module documents the range it accepts; it need not check it.
        const double low = argument->GetLow();
        const double high = argument->GetHigh();
        const double v = static_cast<double>(a.second);
        if (low < high && (v < low || v > high)) {
            return Fail(std::string("a layer ") + (a.first[0] == 'W' ? "width" : "height") + " of " +
                        std::to_string(a.second) + " is outside the paradigm's range " + NumberText::FormatReal(low, 6) +
                        " to " + NumberText::FormatReal(high, 6));
        }
        // Needed where the argument documents no range: 0x7FFFFFFF is 2147483647, the largest
        // signed 32-bit number.
        if (a.second > 0x7FFFFFFFu) return Fail("a layer size of " + std::to_string(a.second) + " is too large");
        argument->SetLong(static_cast<Norvel::Long>(a.second));
    }
    if (!Execute(number, "Insert Layer")) return false;
    // The method returns no index, so the new layer is read from the active object. A true result
    // from Execute does not prove the insertion, hence the test of type and existence.
    layer = paradigm_.GetActiveObject();
    if (layer.GetType() != Norvel::kTypeLayer || !paradigm_.ExistsObject(layer)) {
        // The module refuses "Insert Layer" for a layer the network cannot hold.
        return Fail("the paradigm refused to insert a layer of " + std::to_string(width) + "x" +
                    std::to_string(height) + " nodes: the network would pass the paradigm's storage bound");
    }
    return true;
}

// `from` and `to` are the paradigm's layer indices, not positions in a plan.
bool NetworkDriver::InsertTract(ULong from, ULong to) {
    IDX fromLayer(Norvel::kTypeLayer, from, General());
    IDX toLayer(Norvel::kTypeLayer, to, General());
    const std::string pair = std::to_string(from) + ":" + std::to_string(to);
    if (!paradigm_.ExistsObject(fromLayer)) return Fail("tract " + pair + ": there is no layer " + std::to_string(from));
    if (!paradigm_.ExistsObject(toLayer)) return Fail("tract " + pair + ": there is no layer " + std::to_string(to));
    // The receiving layer comes first in a tract's index, the sending one second.
    IDX tract(Norvel::kTypeTract, toLayer, fromLayer);
    // Besides refusing duplicates, this makes the existence test after Execute meaningful: a tract
    // found then was inserted by this call.
    if (paradigm_.ExistsObject(tract)) return Fail("tract " + pair + " exists already");
    ULong number = 0;
    if (!FindMethod("Insert Tract", number)) return false;
    // "Insert Tract" is given no arguments; the active object names the tract, so it has to be set
    // before the method runs.
    paradigm_.SetActiveObject(tract);
    if (!Execute(number, "Insert Tract")) return false;
    if (!paradigm_.ExistsObject(tract)) {
        // The module refuses "Insert Tract" for a tract the network cannot hold.
        const std::size_t rows = Children(Norvel::kTypeNode, toLayer).size();
        // A weight matrix has a row per receiving node and a column per sending one: from 3 nodes
        // to 2 it is 2 x 3.
        const std::size_t columns = Children(Norvel::kTypeNode, fromLayer).size();
        return Fail("the paradigm refused to insert tract " + pair + ": with its " + std::to_string(rows) + " x " +
                    std::to_string(columns) + " weights the network would pass the paradigm's storage bound");
    }
    return true;
}

// Collects a snapshot: objects inserted later are not in it. The walk works on a copy of the
// parent, so the caller's index is not touched.
std::vector<IDX> NetworkDriver::Children(ULong type, const IDX& parent) {
    std::vector<IDX> result;
    IDX p = parent;
    for (IDX i = paradigm_.GetFirstObject(type, p); !paradigm_.IsEndObject(i); paradigm_.NextObject(i)) {
        result.push_back(i);
    }
    return result;
}

// An input layer is one that no tract enters, an output layer one that no tract leaves, and there
// must be exactly one of each. In the chain 0:1, 1:2 those are layers 0 and 2. `ends` is not
// written until these tests have passed, but a later failure leaves it partly filled.
bool NetworkDriver::FindEnds(Ends& ends) {
    const std::vector<IDX> layers = Children(Norvel::kTypeLayer, General());
    std::map<ULong, std::size_t> incoming;
    std::map<ULong, std::size_t> outgoing;
    for (const IDX& layer : layers) {
        for (const IDX& tract : Children(Norvel::kTypeTract, layer)) {
            // Reading a missing key gives 0, so layers without tracts need no entry of their own.
            ++incoming[tract.GetToLayerIndex().GetIndex()];
            ++outgoing[tract.GetFromLayerIndex().GetIndex()];
        }
    }
    std::vector<IDX> inputs;
    std::vector<IDX> outputs;
    for (const IDX& layer : layers) {
        if (incoming[layer.GetIndex()] == 0) inputs.push_back(layer);
        if (outgoing[layer.GetIndex()] == 0) outputs.push_back(layer);
    }
    if (inputs.size() != 1 || outputs.size() != 1) {
        auto describe = [this](const std::vector<IDX>& list, const char* what) {
            std::string text = std::to_string(list.size()) + " " + what + (list.size() == 1 ? " layer" : " layers");
            // Names at most five layers, so six give five names followed by "...".
            for (std::size_t i = 0; i < list.size() && i < 5; ++i) text += (i == 0 ? " (" : ", ") + Name(list[i]);
            if (!list.empty()) text += list.size() > 5 ? ", ...)" : ")";
            return text;
        };
        return Fail("the network needs exactly one input layer (no incoming tract) and one output layer (no "
                    "outgoing tract), but has " +
                    describe(inputs, "input") + " and " + describe(outputs, "output"));
    }
    // A single layer without tracts is both kinds at once and would pass the count above.
    if (inputs[0] == outputs[0]) {
        return Fail("the network's one input and output layer " + Name(inputs[0]) +
                    " has no tract: it needs an input layer and a different output layer");
    }
    ends.input = inputs[0];
    ends.output = outputs[0];
    // These two lists fix the order of a pattern's numbers: input k belongs to inputNodes[k], and
    // targets and outputs follow outputNodes in the same way.
    ends.inputNodes = Children(Norvel::kTypeNode, ends.input);
    ends.outputNodes = Children(Norvel::kTypeNode, ends.output);

    ULong width = 0;
    ULong height = 0;
    if (!FindParameter(Norvel::kTypeLayer, "Width", width) || !FindParameter(Norvel::kTypeLayer, "Height", height)) {
        return false;
    }
    const ParInfo* w = paradigm_.GetParameter(width, ends.input);
    const Norvel::Long wv = w != nullptr ? w->GetLong() : 0;
    const ParInfo* h = paradigm_.GetParameter(height, ends.input);
    // A missing value becomes 0 and fails the shape test below. Testing for positive sizes first
    // also keeps a negative one from turning into a huge unsigned factor.
    const Norvel::Long hv = h != nullptr ? h->GetLong() : 0;
    // Patterns reach the layer row by row; its shape must cover its nodes exactly.
    if (wv <= 0 || hv <= 0 ||
        static_cast<unsigned long long>(wv) * static_cast<unsigned long long>(hv) != ends.inputNodes.size()) {
        return Fail("the input layer " + Name(ends.input) + " is " + std::to_string(wv) + "x" + std::to_string(hv) +
                    " but has " + std::to_string(ends.inputNodes.size()) + " nodes");
    }
    ends.inputWidth = static_cast<ULong>(wv);
    ends.inputHeight = static_cast<ULong>(hv);
    ULong target = 0;
    // "Target" is optional, so a failed lookup only sets the flag; the message it leaves is
    // cleared before returning success.
    ends.targets = FindParameter(Norvel::kTypeNode, "Target", target);
    error_.clear();
    return true;
}

// Looks up the entry numbers once, so that a pattern costs no search by name. prepared_ is set
// only after all required names were found.
bool NetworkDriver::Prepare() {
    if (!FindMethod("Upsweep", upsweep_) || !FindMethod("Downsweep", downsweep_) ||
        !FindParameter(Norvel::kTypeNode, "Act", act_) || !FindParameter(Norvel::kTypeGeneral, "TSE", tse_)) {
        return false;
    }
    // A paradigm that learns without targets has no "Target": what a
    // pattern has after its inputs (labels) is not the network's.
    hasTarget_ = FindParameter(Norvel::kTypeNode, "Target", target_);
    // Removes the message that a missing "Target" leaves behind.
    error_.clear();
    prepared_ = true;
    return true;
}

// What PresentPattern does, inline in TrainPattern: the per-pattern path
// saves no registers for the failures, which are out of line.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool NetworkDriver::Present(const Ends& ends, Values inputs, const Values* targets) {
    // One combined test keeps the usual path short; Unfit finds out which part failed.
    if (!prepared_ || inputs.size != ends.inputNodes.size() ||
        (targets != nullptr && hasTarget_ && targets->size != ends.outputNodes.size())) {
        return Unfit(ends, inputs, targets);
    }
    // Rebinds when the input layer or its height changes. A change of width is caught for each row
    // below.
    if (!bound_ || rows_.size() != ends.inputHeight || boundLayer_ != ends.input) Bind(ends);
    // Row by row, into rows that keep their shape from the last pattern
    // (reshaped should the paradigm have changed them).
    const double* in = inputs.data;
    for (std::vector<double>& row : rows_) {
        if (row.size() != ends.inputWidth) row.assign(ends.inputWidth, 0.0);
        // Row r takes inputs r * inputWidth onwards: with width 3, row 1 holds inputs 3 to 5. The
        // size test above ensures that there are enough of them.
        std::copy(in, in + ends.inputWidth, row.begin());
        in += ends.inputWidth;
    }
    paradigm_.SetPattern(boundLayer_, rows_);
    // Without targets, or with a paradigm that has none, presenting the inputs is the whole job.
    if (targets == nullptr || !hasTarget_) return true;
    for (std::size_t k = 0; k < targets->size; ++k) {
        // One holder serves all targets, so no ParInfo is built per node.
        holder_.SetContinuous((*targets)[k]);
        if (!paradigm_.SetParameter(target_, ends.outputNodes[k], &holder_)) return RefusedTarget(ends, k);
    }
    return true;
}

bool NetworkDriver::PresentPattern(const Ends& ends, Values inputs, const Values* targets) {
    return Present(ends, inputs, targets);
}

// Why a pattern cannot be presented: the catalogue lacks what the sweeps
// need, or the pattern does not fit the layers.
bool NetworkDriver::Unfit(const Ends& ends, Values inputs, const Values* targets) {
    // Preparation comes first because being unprepared is one way to get here, and because
    // hasTarget_, which the target size test uses, is not known before it.
    if (!PrepareSweeps()) return false;
    if (inputs.size != ends.inputNodes.size()) return Fail("a pattern does not fit the input layer");
    if (targets != nullptr && hasTarget_ && targets->size != ends.outputNodes.size()) {
        return Fail("a pattern does not fit the output layer");
    }
    // The pattern was only waiting for the preparation. The sizes have been checked by now, so
    // Present does not come back here.
    return Present(ends, inputs, targets);
}

void NetworkDriver::Bind(const Ends& ends) {
    boundLayer_ = ends.input;
    bound_ = true;
    // One vector per row: an input layer 2 wide and 3 high gets three rows of two.
    rows_.assign(ends.inputHeight, std::vector<double>(ends.inputWidth, 0.0));
}

bool NetworkDriver::RefusedTarget(const Ends& ends, std::size_t k) {
    return Fail("the paradigm refused the target of " + Name(ends.outputNodes[k]));
}

// Preparation runs first because it supplies the method's number; if it fails, nothing is
// executed.
bool NetworkDriver::Upsweep() { return PrepareSweeps() && Execute(upsweep_, "Upsweep"); }

bool NetworkDriver::Downsweep() { return PrepareSweeps() && Execute(downsweep_, "Downsweep"); }

// Reports "TSE" as the paradigm holds it now, so a sweep has to come first for it to belong to the
// current pattern.
bool NetworkDriver::PatternError(double& error) {
    if (!PrepareSweeps()) return false;
    const ParInfo* p = paradigm_.GetParameter(tse_, general_);
    if (p == nullptr) return Fail("the paradigm gives no value for \"TSE\"");
    error = p->GetContinuous();
    return true;
}

bool NetworkDriver::TrainPattern(const Ends& ends, Values inputs, Values targets, double& error) {
    // The calls of Upsweep, Downsweep and PatternError, made here directly.
    if (!Present(ends, inputs, &targets)) return false;
    // No preparation is needed here, since Present succeeds only once the entry numbers are known.
    // The upward sweep must come before the downward one, and "TSE" is read last. `error` is
    // written only when all steps succeed.
    if (!paradigm_.ExecuteMethod(upsweep_, general_)) return Refused("Upsweep");
    if (!paradigm_.ExecuteMethod(downsweep_, general_)) return Refused("Downsweep");
    const ParInfo* p = paradigm_.GetParameter(tse_, general_);
    if (p == nullptr) return Fail("the paradigm gives no value for \"TSE\"");
    error = p->GetContinuous();
    return true;
}

// Values follow the order of ends.outputNodes. A failure midway leaves those read so far in
// `outputs`.
bool NetworkDriver::ReadOutputs(const Ends& ends, std::vector<double>& outputs) {
    if (!PrepareSweeps()) return false;
    outputs.clear();
    for (const IDX& node : ends.outputNodes) {
        const ParInfo* p = paradigm_.GetParameter(act_, node);
        if (p == nullptr) return Fail("the paradigm gives no activation for " + Name(node));
        outputs.push_back(p->GetContinuous());
    }
    return true;
}

// Values are ordered by layer and then by node, as the paradigm enumerates them. WriteActivations
// walks in the same order, so the network must not change shape between the two.
bool NetworkDriver::ReadActivations(std::vector<double>& values) {
    if (!PrepareSweeps()) return false;
    values.clear();
    for (const IDX& layer : Children(Norvel::kTypeLayer, General())) {
        IDX parent = layer;
        for (IDX n = paradigm_.GetFirstObject(Norvel::kTypeNode, parent); !paradigm_.IsEndObject(n);
             paradigm_.NextObject(n)) {
            const ParInfo* p = paradigm_.GetParameter(act_, n);
            if (p == nullptr) return Fail("the paradigm gives no activation for " + Name(n));
            values.push_back(p->GetContinuous());
        }
    }
    return true;
}

bool NetworkDriver::WriteActivations(const std::vector<double>& values) {
    if (!PrepareSweeps()) return false;
    std::size_t i = 0;
    ParInfo holder;
    for (const IDX& layer : Children(Norvel::kTypeLayer, General())) {
        IDX parent = layer;
        for (IDX n = paradigm_.GetFirstObject(Norvel::kTypeNode, parent); !paradigm_.IsEndObject(n);
             paradigm_.NextObject(n)) {
            // Tested before each read of `values`. With 3 values and 4 nodes, the first three
            // nodes have already been written when this fails.
            if (i == values.size()) return Fail("the network has more nodes than activations were kept");
            holder.SetContinuous(values[i++]);
            if (!paradigm_.SetParameter(act_, n, &holder)) return Fail("the paradigm refused the activation of " + Name(n));
        }
    }
    return true;
}

std::string NetworkDriver::Name(const IDX& object) {
    const std::string name = paradigm_.GetObjectName(object);
    if (!name.empty()) return name;
    // General may have no name of its own; for other objects "?" keeps messages readable.
    return object.GetType() == Norvel::kTypeGeneral ? "General" : "?";
}

std::string NetworkDriver::ObjectValues(const IDX& object, const char* separator, int digits) {
    std::string text;
    const auto* list = paradigm_.GetParameterInfo(object.GetType(), 0);
    if (list == nullptr) return text;
    bool first = true;
    for (std::size_t j = 0; j < list->size(); ++j) {
        const ParInfo* entry = (*list)[j];
        // Skipped entries still advance j, because j is the parameter's number in the paradigm.
        if (entry == nullptr || !entry->IsParameter()) continue;
        const ParInfo* value = paradigm_.GetParameter(static_cast<ULong>(j), object);
        // Written before every value but the first, so the text neither begins nor ends with a
        // separator.
        if (!first) text += separator;
        first = false;
        text += entry->GetName() + " = " + (value != nullptr ? ValueText(*value, digits) : "(none)");
    }
    return text;
}

// Starts at General, from which every listed object is reached.
void NetworkDriver::List(std::ostream& out, int digits) { ListObject(out, General(), digits); }

// Prints an object and then its children two columns further in. `depth` counts the levels still
// to go down: 0 prints the object alone, 1 adds its children. A negative depth never meets 0 on
// the way down and so sets no limit.
void NetworkDriver::ListObject(std::ostream& out, const IDX& object, int digits, int indent, int depth) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    const std::string inner(static_cast<std::size_t>(indent) + 2, ' ');
    const ULong type = object.GetType();
    // Nodes and connections have no children to list and can be many, so each gets a single line.
    if (type == Norvel::kTypeNode || type == Norvel::kTypeConnection) {
        out << pad << Name(object) << ": " << ObjectValues(object, ", ", digits) << '\n';
        return;
    }
    out << pad << Name(object);
    if (type == Norvel::kTypeTract) out << " from " << Name(object.GetFromLayerIndex());
    out << '\n';
    // The separator carries the line break and the indent, which puts each value on a line of its
    // own; the first gets its indent when written.
    const std::string values = ObjectValues(object, ("\n" + inner).c_str(), digits);
    if (!values.empty()) out << inner << values << '\n';
    // Children are walked, not collected: a tract may hold millions of connections.
    if (depth == 0) return;
    // Stays empty for a type without children, which ends the recursion. A layer's nodes are
    // listed before its tracts.
    std::vector<ULong> kinds;
    if (type == Norvel::kTypeGeneral) kinds = {Norvel::kTypeLayer};
    if (type == Norvel::kTypeLayer) kinds = {Norvel::kTypeNode, Norvel::kTypeTract};
    if (type == Norvel::kTypeTract) kinds = {Norvel::kTypeConnection};
    for (ULong kind : kinds) {
        // A fresh copy for each kind, so the walk over nodes cannot affect where the walk over
        // tracts starts.
        IDX parent = object;
        for (IDX c = paradigm_.GetFirstObject(kind, parent); !paradigm_.IsEndObject(c); paradigm_.NextObject(c)) {
            ListObject(out, c, digits, indent + 2, depth - 1);
        }
    }
}

}  // namespace NorvelHost
