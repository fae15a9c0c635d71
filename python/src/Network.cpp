/*
 * Drives one paradigm as a network for Python: builds, loads, saves and copies it, reads and
 * writes its parameters, weights and node values, and runs patterns through it. Calls mostly go in
 * two steps: the driver turns a catalogue name into a number or a layer into its children, then
 * the paradigm is asked with that number and an IDX. The driver works on the paradigm that
 * paradigm_ owns, so the two must be replaced together, and the shared module has to outlive both.
 * Failures inside a network end in Fail, whose message stays in error_ until a later failure
 * overwrites it; a success does not clear it.
 */
#include "Network.h"

#include <cmath>
#include <utility>

#include "Document.h"
#include "InputBuffer.h"
#include "NetworkBuilder.h"
#include "SweepRule.h"
#include "PictureSource.h"
#include "norvel/ParInfo.h"

namespace NorvelPython {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;

// The driver is made from the member paradigm_, not from the parameter, which has been moved from
// by then. This relies on the declaration order in the class: module_, paradigm_, driver_. Moving
// driver_ ahead of paradigm_ there would dereference a pointer that is not yet set.
Network::Network(SharedModule module, NorvelHost::ParadigmModule::ParadigmPtr paradigm)
    : module_(std::move(module)), paradigm_(std::move(paradigm)), driver_(new NetworkDriver(*paradigm_)) {}

// The message goes out through `error` because on failure there is no network whose Error() could
// be asked.
std::unique_ptr<Network> Network::Create(const SharedModule& module, std::string& error) {
    NorvelHost::ParadigmModule::ParadigmPtr paradigm = module->Create();
    if (!paradigm) {
        error = module->Error();
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<Network>(new Network(module, std::move(paradigm)));
}

// Returns false so that a caller can record the message and leave in one statement. Copy, which
// returns a pointer, calls it for the message alone.
bool Network::Fail(const std::string& message) {
    error_ = message;
    return false;
}

// The two flags travel with their values, so that a seed of 0 or a range of 0.0 can be told from
// none given.
bool Network::Build(const std::vector<LayerShape>& layers, const std::vector<TractPair>& tracts, bool hasSeed,
                    std::uint32_t seed, bool hasInitWts, double initWts) {
    NorvelHost::NetworkBuilder::Plan plan;
    for (const LayerShape& l : layers) plan.layers.push_back({l.width, l.height});
    for (const TractPair& t : tracts) plan.tracts.push_back({t.from, t.to});
    plan.hasSeed = hasSeed;
    plan.seed = seed;
    plan.hasInitWts = hasInitWts;
    plan.initWts = initWts;
    std::string error;
    if (!NorvelHost::NetworkBuilder::Build(*paradigm_, plan, error)) return Fail(error);
    return true;
}

bool Network::Load(const std::string& text, const std::string& name, bool lenient) {
    std::string error;
    // The command line's one way of loading a document, its messages included.
    NorvelHost::InputBuffer in(text, name);
    if (!NorvelHost::Document::Load(*paradigm_, in, lenient, error)) return Fail(error);
    return true;
}

bool Network::Save(int precision, std::string& text) {
    std::string error;
    if (!NorvelHost::Document::Save(*paradigm_, precision, text, error)) return Fail(error);
    return true;
}

// Copies by saving to text and loading that text into a new network of the same module, so the
// copy holds what a document carries. 17 significant decimal digits are enough to give back any
// double exactly. Returns null on failure, with the reason in this network's Error().
std::unique_ptr<Network> Network::Copy() {
    std::string text;
    if (!Save(17, text)) return nullptr;
    std::string error;
    std::unique_ptr<Network> copy = Create(module_, error);
    if (!copy) {
        Fail(error);
        return nullptr;
    }
    if (!copy->Load(text, "(copy)", true)) {
        // The half-made copy is destroyed on return, so its message is taken over into this
        // network first.
        Fail(copy->Error());
        return nullptr;
    }
    return copy;
}

// The document is loaded into a fresh paradigm, and this network is touched only once that has
// succeeded.
bool Network::Replace(const std::string& text, const std::string& name) {
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_->Create();
    if (!fresh) return Fail(module_->Error());
    std::string error;
    if (!NorvelHost::Document::Load(*fresh, text, name, error)) return Fail(error);
    // The order matters: the old driver goes while the paradigm it refers to still exists, and
    // only then does the next line let go of that paradigm. The new driver stays valid across the
    // move, since moving the pointer leaves the paradigm where it is.
    driver_.reset(new NetworkDriver(*fresh));
    paradigm_ = std::move(fresh);
    return true;
}

// A type without a catalogue gives an empty list, not an error. Methods share the catalogue with
// parameters and are left out, so a position in the result is not the parameter's number.
std::vector<std::string> Network::ParameterNames(std::uint32_t type) {
    std::vector<std::string> names;
    const auto* list = paradigm_->GetParameterInfo(type, 0);
    if (list == nullptr) return names;
    for (const ParInfo* p : *list) {
        if (p != nullptr && p->IsParameter()) names.push_back(p->GetName());
    }
    return names;
}

std::vector<std::string> Network::MethodNames() {
    std::vector<std::string> names;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeGeneral, 0);
    if (list == nullptr) return names;
    for (const ParInfo* p : *list) {
        if (p != nullptr && p->IsMethod()) names.push_back(p->GetName());
    }
    return names;
}

// The catalogue's type picks which member of `value` is filled, and `kind` names it; the others
// are reset to their defaults. On failure `value` is left as it was.
bool Network::GetGeneral(const std::string& name, Value& value) {
    ULong number = 0;
    if (!driver_->FindParameter(Norvel::kTypeGeneral, name, number)) return Fail(driver_->Error());
    const ParInfo* p = paradigm_->GetParameter(number, NetworkDriver::General());
    if (p == nullptr) return Fail("the paradigm gives no value for \"" + name + "\"");
    value = Value();
    switch (ParInfo::KindOf(p->GetType())) {
        case ParInfo::kLong: value.kind = Value::Kind::Integer; value.integer = p->GetLong(); break;
        case ParInfo::kBoolean: value.kind = Value::Kind::Boolean; value.boolean = p->GetBoolean(); break;
        case ParInfo::kString: value.kind = Value::Kind::Text; value.text = p->GetString(); break;
        case ParInfo::kDiscrete: value.kind = Value::Kind::Real; value.real = p->GetDiscrete(); break;
        // Types without a case of their own are read as continuous.
        default: value.kind = Value::Kind::Real; value.real = p->GetContinuous(); break;
    }
    return true;
}

// The declared type decides what is accepted: text only for a string parameter, and an integer,
// real or boolean for the rest. A value of kind None is refused either way.
bool Network::SetGeneral(const std::string& name, const Value& value) {
    ULong number = 0;
    if (!driver_->FindParameter(Norvel::kTypeGeneral, name, number)) return Fail(driver_->Error());
    // The number found doubles as the position in the type's catalogue list; Execute counts on the
    // same numbering.
    const ParInfo* declared = (*paradigm_->GetParameterInfo(Norvel::kTypeGeneral, 0))[number];
    const ULong kind = ParInfo::KindOf(declared->GetType());
    const bool number_given = value.kind == Value::Kind::Integer || value.kind == Value::Kind::Real ||
                              value.kind == Value::Kind::Boolean;
    // Numbers are brought to one double first, true as 1.0 and false as 0.0. For text this picks
    // up the unused `real`, which does no harm: the branches below refuse or take text before
    // looking at it.
    const double real = value.kind == Value::Kind::Integer ? static_cast<double>(value.integer)
                        : value.kind == Value::Kind::Boolean ? (value.boolean ? 1.0 : 0.0)
                                                             : value.real;
    ParInfo holder;
    if (kind == ParInfo::kString) {
        if (value.kind != Value::Kind::Text) return Fail("\"" + name + "\" takes text");
        holder.SetString(value.text);
    } else if (!number_given) {
        return Fail("\"" + name + "\" takes a number");
    } else if (kind == ParInfo::kLong) {
        // Checked before the cast, because converting a double that the integer type cannot hold
        // is undefined. 3.0 passes; 2.5 is refused since its floor is 2. The bound is the same on
        // both sides, so -2147483648 is refused too.
        if (!std::isfinite(real) || real != std::floor(real) || std::fabs(real) > 2147483647.0) {
            return Fail("\"" + name + "\" takes a whole number within 32 bits");
        }
        holder.SetLong(static_cast<Norvel::Long>(real));
    } else if (kind == ParInfo::kBoolean) {
        holder.SetBoolean(real != 0.0);
    } else {
        holder.SetContinuous(real);
    }
    if (!paradigm_->SetParameter(number, NetworkDriver::General(), &holder)) {
        return Fail("the paradigm refused \"" + name + "\"");
    }
    return true;
}

// `a` is the layer slot or the tract's to-slot, and `b` the tract's from-slot. Any other type
// gives General, ignores both and cannot fail.
bool Network::Object(std::uint32_t type, std::uint32_t a, std::uint32_t b, IDX& object) {
    if (type == Norvel::kTypeLayer) return FindLayer(a, object);
    if (type == Norvel::kTypeTract) return FindTract(a, b, object);
    object = NetworkDriver::General();
    return true;
}

// Finds the method by exact name; its index in the catalogue is the number the paradigm is called
// with. `object` stays the active object afterwards, also when the method is refused.
bool Network::Execute(const std::string& method, const IDX& object) {
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeGeneral, 0);
    for (std::size_t i = 0; list != nullptr && i < list->size(); ++i) {
        const ParInfo* p = (*list)[i];
        if (p == nullptr || !p->IsMethod() || p->GetName() != method) continue;
        const ULong number = static_cast<ULong>(i);
        // Methods are the General object's; they act on the active object.
        paradigm_->SetActiveObject(object);
        const IDX& general = NetworkDriver::General();
        if (!paradigm_->CanExecuteMethod(number, general) || !paradigm_->ExecuteMethod(number, general)) {
            return Fail("the paradigm refused \"" + method + "\" on " + driver_->Name(object));
        }
        return true;
    }
    return Fail("the paradigm has no method \"" + method + "\"");
}

std::vector<Network::LayerInfo> Network::Layers() {
    std::vector<LayerInfo> layers;
    ULong width = 0, height = 0;
    const bool shaped = driver_->FindParameter(Norvel::kTypeLayer, "Width", width) &&
                        driver_->FindParameter(Norvel::kTypeLayer, "Height", height);
    for (const IDX& layer : driver_->Children(Norvel::kTypeLayer, NetworkDriver::General())) {
        LayerInfo info;
        info.slot = layer.GetIndex();
        info.name = driver_->Name(layer);
        const std::size_t nodes = driver_->Children(Norvel::kTypeNode, layer).size();
        // Without a usable shape a layer is reported as one row of all its nodes.
        info.width = nodes;
        info.height = 1;
        if (shaped) {
            const ParInfo* w = paradigm_->GetParameter(width, layer);
            // Each number is taken out before the next GetParameter call, so nothing depends on
            // the first pointer outlasting the second call.
            const std::int64_t wv = w != nullptr ? w->GetLong() : 0;
            const ParInfo* h = paradigm_->GetParameter(height, layer);
            const std::int64_t hv = h != nullptr ? h->GetLong() : 0;
            // Width and Height count only if they account for the nodes there are. With 12 nodes,
            // 4 and 3 are reported as 4 x 3, while 4 and 4 fall back to 12 x 1.
            if (wv > 0 && hv > 0 && static_cast<std::size_t>(wv * hv) == nodes) {
                info.width = static_cast<std::size_t>(wv);
                info.height = static_cast<std::size_t>(hv);
            }
        }
        layers.push_back(info);
    }
    return layers;
}

std::vector<Network::TractPair> Network::Tracts() {
    std::vector<TractPair> tracts;
    for (const IDX& layer : driver_->Children(Norvel::kTypeLayer, NetworkDriver::General())) {
        for (const IDX& tract : driver_->Children(Norvel::kTypeTract, layer)) {
            // TractPair declares `from` before `to`, so the braces give the from-slot first,
            // whereas FindTract and the weight methods take the to-slot first.
            tracts.push_back({tract.GetFromLayerIndex().GetIndex(), tract.GetToLayerIndex().GetIndex()});
        }
    }
    return tracts;
}

// `layer` is filled in even when the layer does not exist, so it may be used only after a true
// result.
bool Network::FindLayer(std::uint32_t slot, IDX& layer) {
    layer = IDX(Norvel::kTypeLayer, slot, NetworkDriver::General());
    if (!paradigm_->ExistsObject(layer)) return Fail("the network has no layer " + std::to_string(slot));
    return true;
}

bool Network::FindTract(std::uint32_t to, std::uint32_t from, IDX& tract) {
    const IDX toLayer(Norvel::kTypeLayer, to, NetworkDriver::General());
    const IDX fromLayer(Norvel::kTypeLayer, from, NetworkDriver::General());
    tract = IDX(Norvel::kTypeTract, toLayer, fromLayer);
    if (!paradigm_->ExistsObject(tract)) {
        return Fail("the network has no tract Tract(" + std::to_string(to) + "," + std::to_string(from) + ")");
    }
    return true;
}

bool Network::GetNodeValues(std::uint32_t slot, const std::string& name, std::vector<double>& values) {
    IDX layer;
    ULong number = 0;
    if (!FindLayer(slot, layer)) return false;
    if (!driver_->FindParameter(Norvel::kTypeNode, name, number)) return Fail(driver_->Error());
    values.clear();
    for (const IDX& node : driver_->Children(Norvel::kTypeNode, layer)) {
        const ParInfo* p = paradigm_->GetParameter(number, node);
        // A node without a value gives NaN rather than being skipped, so that values[i] still
        // belongs to node i.
        values.push_back(p != nullptr ? p->GetContinuous() : std::nan(""));
    }
    return true;
}

bool Network::SetNodeValues(std::uint32_t slot, const std::string& name, const std::vector<double>& values) {
    IDX layer;
    ULong number = 0;
    if (!FindLayer(slot, layer)) return false;
    if (!driver_->FindParameter(Norvel::kTypeNode, name, number)) return Fail(driver_->Error());
    const std::vector<IDX> nodes = driver_->Children(Norvel::kTypeNode, layer);
    // The count is checked before anything is written. A refusal further down stops at that node,
    // and those before it keep their new values.
    if (nodes.size() != values.size()) {
        return Fail(driver_->Name(layer) + " has " + std::to_string(nodes.size()) + " nodes, not " +
                    std::to_string(values.size()));
    }
    ParInfo holder;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        holder.SetContinuous(values[i]);
        if (!paradigm_->SetParameter(number, nodes[i], &holder)) {
            return Fail("the paradigm refused \"" + name + "\" of node " + std::to_string(i) + " of " +
                        driver_->Name(layer));
        }
    }
    return true;
}

// Reads through the same source as the pictures. The results are assigned only after it succeeds.
bool Network::GetWeights(std::uint32_t to, std::uint32_t from, std::size_t& rows, std::size_t& columns,
                         std::vector<double>& values) {
    NorvelHost::PictureSource source(*paradigm_);
    NorvelPictures::WeightMatrix matrix;
    if (!source.Weights(to, from, matrix)) return Fail(source.Error());
    rows = matrix.rows;
    columns = matrix.columns;
    values = std::move(matrix.values);
    return true;
}

// `values` must hold rows x columns numbers, row by row; only the shape given is compared with the
// tract. The walk goes over the connections, not the matrix, so an entry for which no connection
// turns up is ignored.
bool Network::SetWeights(std::uint32_t to, std::uint32_t from, std::size_t rows, std::size_t columns,
                         const std::vector<double>& values) {
    IDX tract;
    ULong weight = 0;
    if (!FindTract(to, from, tract)) return false;
    if (!driver_->FindParameter(Norvel::kTypeConnection, "Weight", weight)) return Fail(driver_->Error());
    const std::size_t haveRows = driver_->Children(Norvel::kTypeNode, tract.GetToLayerIndex()).size();
    const std::size_t haveColumns = driver_->Children(Norvel::kTypeNode, tract.GetFromLayerIndex()).size();
    if (rows != haveRows || columns != haveColumns) {
        return Fail(driver_->Name(tract) + " is " + std::to_string(haveRows) + " x " + std::to_string(haveColumns) +
                    " (to-nodes x from-nodes), not " + std::to_string(rows) + " x " + std::to_string(columns));
    }
    ParInfo holder;
    IDX parent = tract;
    for (IDX c = paradigm_->GetFirstObject(Norvel::kTypeConnection, parent); !paradigm_->IsEndObject(c);
         paradigm_->NextObject(c)) {
        const std::size_t r = c.GetToNodeIndex();
        const std::size_t s = c.GetFromNodeIndex();
        if (r >= rows || s >= columns) continue;
        // With 3 columns, the weight to node 1 from node 2 is values[1 * 3 + 2], the sixth number.
        holder.SetContinuous(values[r * columns + s]);
        if (!paradigm_->SetParameter(weight, c, &holder)) {
            return Fail("the paradigm refused the weight (" + std::to_string(r) + "," + std::to_string(s) + ") of " +
                        driver_->Name(tract));
        }
    }
    return true;
}

// Run, Test and Widths all pass through here, so the sweep rule is checked before any pattern is
// presented. The ends are looked up anew on each call, since Execute or Replace may have changed
// the network in between.
bool Network::Ends(NetworkDriver::Ends& ends) {
    std::string error;
    if (!NorvelHost::SweepRule::Check(*paradigm_, error)) return Fail(error);
    if (!driver_->FindEnds(ends)) return Fail(driver_->Error());
    return true;
}

bool Network::Widths(std::size_t& inputs, std::size_t& outputs) {
    NetworkDriver::Ends ends;
    if (!Ends(ends)) return false;
    inputs = ends.inputNodes.size();
    outputs = ends.outputNodes.size();
    return true;
}

// `inputs` must hold rows x input width doubles. No rows gives empty outputs and success. If a row
// fails, `outputs` keeps the rows before it.
bool Network::Run(const double* inputs, std::size_t rows, std::vector<double>& outputs) {
    NetworkDriver::Ends ends;
    if (!Ends(ends)) return false;
    const std::size_t width = ends.inputNodes.size();
    std::vector<double> row(width);
    std::vector<double> out;
    outputs.clear();
    outputs.reserve(rows * ends.outputNodes.size());
    for (std::size_t i = 0; i < rows; ++i) {
        // With a width of 3, row 2 is the numbers at 6, 7 and 8.
        row.assign(inputs + i * width, inputs + (i + 1) * width);
        // The order is fixed, as outputs can be read only after the sweep of the pattern just
        // presented; the first step to fail skips the rest, so the driver's error is that step's.
        if (!driver_->PresentPattern(ends, row, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, out)) {
            return Fail("row " + std::to_string(i) + ": " + driver_->Error());
        }
        outputs.insert(outputs.end(), out.begin(), out.end());
    }
    return true;
}

// `summary` is written only when the whole measurement succeeds.
bool Network::Test(const NorvelHost::PatternStore& patterns, NorvelHost::Evaluation::Summary& summary) {
    NetworkDriver::Ends ends;
    if (!Ends(ends)) return false;
    NorvelHost::Evaluation evaluation(ends.outputNodes.size());
    std::string error;
    if (!evaluation.Measure(*driver_, ends, patterns, "row", error)) return Fail(error);
    summary = evaluation.Result();
    return true;
}

}  // namespace NorvelPython
