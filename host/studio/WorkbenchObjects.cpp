/*
 * Lists and edits the network's objects through the paradigm's catalogue, where a parameter or
 * method is found by object type, subtype and position in the list. The edits refuse to run during
 * training, check the request, take what undo needs before they touch the paradigm, and answer
 * with HistoryState. Set keeps a step of one value, while Method and Rename keep a snapshot of the
 * network with names_. Replay takes a step from one side of the history, builds its opposite, has
 * Restore apply the step and puts the opposite on the other side.
 */
#include "Workbench.h"

#include <algorithm>
#include <limits>

#include "Document.h"
#include "ObjectTypes.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

// ---- objects and the catalogue

std::string Workbench::Name(const IDX& index) {
    const std::string name = paradigm_->GetObjectName(index);
    if (!name.empty()) return name;
    return TypeName(index.GetType());
}

// Gives at most `limit` objects in the paradigm's order, and an empty list when there are none.
// Callers that use the size as a count, as Structure does for nodes, therefore get a count capped
// at their limit.
std::vector<IDX> Workbench::Walk(ULong type, const IDX& parent, std::size_t limit) {
    std::vector<IDX> out;
    IDX p = parent;
    IDX i = paradigm_->GetFirstObject(type, p);
    // Only objects of the type asked for: a walk that gives another type has
    // nothing of this one under `parent`.
    while (out.size() < limit && i.GetType() == type && !paradigm_->IsEndObject(i)) {
        out.push_back(i);
        paradigm_->NextObject(i);
        if (i == out.back()) break;  // a walk that does not move on
    }
    return out;
}

// A subtype without a catalogue of its own falls back to 0, so the result can be used at once to
// look up the entries that apply to the object.
ULong Workbench::Subtype(const IDX& index) {
    const ULong s = paradigm_->GetObjectSubtype(index);
    return paradigm_->GetParameterInfo(index.GetType(), s) != nullptr ? s : 0;
}

// Null for a type without a catalogue, a number past its end or an empty place in it. Callers
// still have to ask IsMethod, because parameters and methods share one numbering.
const ParInfo* Workbench::Entry(ULong type, ULong subtype, ULong number) {
    const auto* list = paradigm_->GetParameterInfo(type, subtype);
    if (list == nullptr || number >= list->size()) return nullptr;
    return (*list)[number];
}

// Decoding checks the form of the reference and ExistsObject whether the network has it. With
// `mustExist` false the second check is left out, as Method needs for an object that is yet to be
// inserted.
bool Workbench::ReadObject(const json& request, const char* key, IDX& index, std::string& error, bool mustExist) {
    const auto it = request.find(key);
    if (it == request.end()) {
        error = std::string("the command needs \"") + key + "\": an object";
        return false;
    }
    if (!ObjectCodec::Decode(*it, index, error)) return false;
    if (mustExist && !paradigm_->ExistsObject(index)) {
        error = "there is no such object in the network (" + std::string(TypeName(index.GetType())) + " " +
                ObjectCodec::Key(index) + ")";
        return false;
    }
    return true;
}

bool Workbench::FindLayerShape(const IDX& layer, Norvel::Long& width, Norvel::Long& height) {
    // The shape by catalogue name, as patterns reach a layer; n x 1 otherwise.
    width = height = 0;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeLayer, 0);
    if (list != nullptr) {
        for (std::size_t j = 0; j < list->size(); ++j) {
            const ParInfo* e = (*list)[j];
            if (e == nullptr || e->IsMethod() || (e->GetName() != "Width" && e->GetName() != "Height")) continue;
            // The catalogue entry only describes the parameter; the layer's own value has to be
            // fetched by its number. A value that is not available leaves that side at 0, and the
            // function then returns false.
            const ParInfo* v = paradigm_->GetParameter(static_cast<ULong>(j), layer);
            if (v == nullptr) continue;
            (e->GetName() == "Width" ? width : height) = v->GetLong();
        }
    }
    return width > 0 && height > 0;
}

json Workbench::Catalogue() {
    json types = json::array();
    // Types are single bits, so the shift visits them one by one: 1, 2, 4 and so on up to the
    // component type.
    for (ULong type = 1; type <= Norvel::kTypeComponent; type <<= 1) {
        const auto* list = paradigm_->GetParameterInfo(type, 0);
        if (list == nullptr || list->empty()) continue;
        json entries = json::array();
        for (std::size_t j = 0; j < list->size(); ++j) {
            // Empty places are skipped but still counted in `j`, because that position is the
            // number the page sends back to "set" and "method".
            if ((*list)[j] != nullptr) entries.push_back(ObjectCodec::Describe(*(*list)[j], static_cast<ULong>(j)));
        }
        types.push_back({{"type", type}, {"name", TypeName(type)}, {"entries", entries}});
    }
    return types;
}

json Workbench::HistoryState() {
    return {{"undo", history_.UndoCount()}, {"redo", history_.RedoCount()}, {"undoLabel", history_.UndoLabel()},
            {"redoLabel", history_.RedoLabel()}, {"bytes", history_.Bytes()}, {"maxBytes", history_.MaxBytes()}};
}

json Workbench::Info(const json&) {
    json out;
    out["module"] = {{"path", module_.Path()},         {"description", module_.Description()},
                     {"author", module_.Author()},     {"reference", module_.Reference()},
                     {"version", module_.ParadigmVersion()}};
    out["paradigm"] = {{"name", paradigm_->GetParadigmName()},
                       {"version", paradigm_->GetMajorVersion() + "." + paradigm_->GetMinorVersion()},
                       {"types", paradigm_->ImplementsWhichObject()}};
    out["catalogue"] = Catalogue();
    // The host's one table of the object types, for the page to name them by.
    json types = json::array();
    for (const NorvelHost::ObjectTypes::Entry* e = NorvelHost::ObjectTypes::Begin(); e != NorvelHost::ObjectTypes::End(); ++e) {
        types.push_back({{"type", e->type}, {"name", e->name}});
    }
    out["types"] = types;
    // The page gets the display name, or null when the studio was started without a file; "save"
    // refuses in that case.
    out["file"] = netPath_.empty() ? json(nullptr) : json(NorvelHost::Document::DisplayName(netPath_));
    out["history"] = HistoryState();
    out["limits"] = {{"pageSize", limits_.pageSize}, {"undoBytes", limits_.undoBytes},
                     {"patternSets", limits_.patternSets}, {"patternBytes", limits_.patternBytes}};
    return out;
}

// Describes the network in two passes. Counting the nodes of all layers comes first, since a tract
// may come from a layer that is listed later; roles follow once every tract has been seen.
json Workbench::Structure() {
    json layers = json::array();
    json tracts = json::array();
    // Keyed by layer slot. A slot that no tract touched reads as 0 through operator[], which the
    // choice of roles uses.
    std::map<ULong, int> incoming, outgoing;
    std::map<ULong, std::size_t> nodesOf;
    const std::vector<IDX> all = Walk(Norvel::kTypeLayer, General(), limits_.pageSize);
    for (const IDX& layer : all) nodesOf[layer.GetIndex()] = Walk(Norvel::kTypeNode, layer, kMaxLayerValues).size();
    for (const IDX& layer : all) {
        for (const IDX& tract : Walk(Norvel::kTypeTract, layer, limits_.pageSize)) {
            const ULong to = tract.GetToLayerIndex().GetIndex(), from = tract.GetFromLayerIndex().GetIndex();
            // A tract whose from-layer was deleted stays, with no connections,
            // until a layer fills that slot again: it joins nothing meanwhile.
            const bool joins = nodesOf.count(from) != 0;
            if (joins) {
                ++incoming[to];
                ++outgoing[from];
            }
            // Connections are worked out from the node counts and not walked: 4 nodes into 3 give
            // 12. A tract that joins nothing reports 0.
            tracts.push_back({{"object", ObjectCodec::Encode(tract)},
                              {"name", Name(tract)},
                              {"from", from},
                              {"to", to},
                              {"joins", joins},
                              {"connections", joins ? nodesOf[to] * nodesOf[from] : 0}});
        }
        Norvel::Long w = 0, h = 0;
        const std::size_t nodes = nodesOf[layer.GetIndex()];
        // The shape is used only when it covers the nodes exactly. A layer of 10 nodes that claims
        // 3 x 4 is shown as 10 x 1.
        if (!FindLayerShape(layer, w, h) || static_cast<std::size_t>(w) * static_cast<std::size_t>(h) != nodes) {
            w = static_cast<Norvel::Long>(nodes);
            h = 1;
        }
        layers.push_back({{"object", ObjectCodec::Encode(layer)},
                          {"name", Name(layer)},
                          {"slot", layer.GetIndex()},
                          {"nodes", nodes},
                          {"width", w},
                          {"height", h}});
    }
    for (json& l : layers) {
        const ULong slot = l["slot"].get<ULong>();
        // Incoming is tested first, so a layer without tracts counts as input. In a chain A to B
        // to C, A has nothing incoming, C nothing outgoing, and B is hidden.
        l["role"] = incoming[slot] == 0 ? "input" : outgoing[slot] == 0 ? "output" : "hidden";
    }
    json out = {{"layers", layers}, {"tracts", tracts}};
    NetworkDriver::Ends ends;
    std::string problem;
    // A network without usable ends is no error here: it is described all the same, with the
    // reason it cannot be trained as "problem".
    if (Ends(ends, problem)) {
        out["trainable"] = true;
        out["inputs"] = ends.inputNodes.size();
        out["outputs"] = ends.outputNodes.size();
        // Whether patterns carry targets for the output layer; without them
        // (a map) what follows the inputs are labels.
        out["targets"] = ends.targets;
    } else {
        out["trainable"] = false;
        out["problem"] = problem;
    }
    return out;
}

// Takes two results of Structure. Layers are matched by slot and tracts by their encoded object,
// not by name, so an object whose name changed is not reported as gone.
std::string Workbench::Removed(const json& before, const json& after) {
    // What a change of structure took away, in words: the layers and tracts
    // gone, and the tracts it left joining nothing.
    auto find = [](const json& list, const char* key, const json& value) -> const json* {
        for (const json& item : list) {
            // Compared as text: the library's == converts 64-bit integers to
            // doubles, on the x87 unit in the 32-bit Windows build.
            if (item[key].dump() == value.dump()) return &item;
        }
        return nullptr;
    };
    std::vector<std::string> gone, emptied;
    for (const json& l : before["layers"]) {
        if (find(after["layers"], "slot", l["slot"]) == nullptr) {
            gone.push_back(l["name"].get<std::string>() + " (" + std::to_string(l["nodes"].get<std::size_t>()) + " nodes)");
        }
    }
    for (const json& t : before["tracts"]) {
        const json* now = find(after["tracts"], "object", t["object"]);
        const std::size_t connections = t["connections"];
        if (now == nullptr) {
            gone.push_back(t["name"].get<std::string>() + " (" + std::to_string(connections) + " connections)");
        } else if (connections > 0 && !(*now)["joins"].get<bool>()) {
            // Reported only when the tract had connections before, so one that was already empty
            // is not named again after each later change.
            emptied.push_back((*now)["name"].get<std::string>());
        }
    }
    std::string text;
    // Builds one phrase: a single item gives "removed A", two give "removed A and B", three give
    // "removed A, B and C".
    for (std::size_t k = 0; k < gone.size(); ++k) text += (k == 0 ? "removed " : k + 1 == gone.size() ? " and " : ", ") + gone[k];
    for (std::size_t k = 0; k < emptied.size(); ++k) {
        text += (text.empty() ? "" : "; ") + emptied[k] +
                " stays, with no connections: the layer it comes from is gone (a layer that takes its slot joins it again)";
    }
    return text;
}

json Workbench::Network(const json&) {
    json out = Structure();
    out["history"] = HistoryState();
    out["unsaved"] = unsaved_;
    out["file"] = netPath_.empty() ? json(nullptr) : json(NorvelHost::Document::DisplayName(netPath_));
    out["reference"] = !reference_.empty();
    // The rates training uses are General's own values (what --eta and
    // --alpha set): the training panel shows and sets these, so that the
    // network holds the one value.
    json rates = json::object();
    double value = 0.0;
    // A rate is sent only if the General object has it, so a paradigm without one leaves the field
    // out and does not show a false 0.
    if (driver_->GetGeneralReal("Eta", value)) rates["eta"] = value;
    if (driver_->GetGeneralReal("Alpha", value)) rates["alpha"] = value;
    out["rates"] = rates;
    return out;
}

// Lists what lies under an object, grouped by type, or under General when no parent is given. The
// offset and limit apply to each group on its own, not to the groups together.
json Workbench::Children(const json& request) {
    IDX parent;
    std::string error;
    if (request.contains("parent")) {
        if (!ReadObject(request, "parent", parent, error)) return Fail(error);
    } else {
        parent = General();
    }
    std::uint64_t offset = 0, limit = 0;
    if (!ReadCount(request, "offset", 0, std::numeric_limits<std::uint32_t>::max(), offset, error) ||
        !ReadCount(request, "limit", limits_.pageSize, limits_.pageSize, limit, error)) {
        return Fail(error);
    }
    json groups = json::array();
    // Every type is asked for: a paradigm need not say which it implements,
    // and a walk that has nothing of a type ends at once.
    for (ULong type = Norvel::kTypeModel; type <= Norvel::kTypeComponent; type <<= 1) {
        // The parent's own type is left out, so an object is not listed among its own children.
        if (type == parent.GetType()) continue;
        IDX p = parent;
        IDX i = paradigm_->GetFirstObject(type, p);
        std::uint64_t n = 0;
        json items = json::array();
        IDX last;
        bool more = false;
        while (i.GetType() == type && !paradigm_->IsEndObject(i)) {
            // With offset 100 and limit 50 the objects 100 to 149 become items. The ones before
            // are walked and counted all the same, as the walk can only start at the first object.
            if (n >= offset && items.size() < limit) {
                items.push_back({{"object", ObjectCodec::Encode(i)}, {"name", Name(i)}, {"type", type}});
            }
            ++n;
            last = i;
            paradigm_->NextObject(i);
            // Stops a walk that stays on the same object, and bounds one that would go on for too
            // long.
            if (i == last || n >= kMaxWalk) break;
            if (n >= offset + limit) {
                // Counting the rest costs a walk over them; a big tract is
                // counted once its rows are known.
                more = !paradigm_->IsEndObject(i) && i.GetType() == type;
                // Past the page the walk goes on just for the count, and at most a million objects
                // further.
                if (n >= offset + limit + 1000000) break;
            }
        }
        if (n == 0) continue;
        groups.push_back({{"type", type}, {"name", TypeName(type)}, {"total", n}, {"more", more && n >= kMaxWalk},
                          {"offset", offset}, {"items", items}});
    }
    return {{"parent", ObjectCodec::Encode(parent)}, {"groups", groups}};
}

// Answers with all the page shows of one object: its parameters with their present values, its
// methods and whether each can run now, and General's methods beside them.
json Workbench::Object(const json& request) {
    IDX index;
    std::string error;
    if (!ReadObject(request, "object", index, error)) return Fail(error);
    const ULong subtype = Subtype(index);
    json parameters = json::array();
    json methods = json::array();
    const auto* list = paradigm_->GetParameterInfo(index.GetType(), subtype);
    if (list != nullptr) {
        for (std::size_t j = 0; j < list->size(); ++j) {
            const ParInfo* e = (*list)[j];
            if (e == nullptr) continue;
            json d = ObjectCodec::Describe(*e, static_cast<ULong>(j));
            if (e->IsMethod()) {
                d["enabled"] = paradigm_->CanExecuteMethod(static_cast<ULong>(j), index);
                methods.push_back(d);
                continue;
            }
            const ParInfo* v = paradigm_->GetParameter(static_cast<ULong>(j), index);
            // A parameter whose value the paradigm does not give stays in the list with null, so
            // the page can still show its description.
            d["value"] = v != nullptr ? ObjectCodec::Value(*v) : json(nullptr);
            parameters.push_back(d);
        }
    }
    // The General object's methods work on the active object: the page
    // offers them for every object it selects.
    json generalMethods = json::array();
    // For General itself the list stays empty, since its methods are already in "methods".
    if (index.GetType() != Norvel::kTypeGeneral) {
        const auto* g = paradigm_->GetParameterInfo(Norvel::kTypeGeneral, 0);
        for (std::size_t j = 0; g != nullptr && j < g->size(); ++j) {
            const ParInfo* e = (*g)[j];
            if (e == nullptr || !e->IsMethod()) continue;
            json d = ObjectCodec::Describe(*e, static_cast<ULong>(j));
            d["enabled"] = paradigm_->CanExecuteMethod(static_cast<ULong>(j), General());
            generalMethods.push_back(d);
        }
    }
    json out = {{"object", ObjectCodec::Encode(index)},
                {"name", Name(index)},
                {"typeName", TypeName(index.GetType())},
                {"customName", paradigm_->HasCustomName(index)},
                {"defaultName", paradigm_->GetDefaultObjectName(index)},
                {"subtype", subtype},
                {"parameters", parameters},
                {"methods", methods},
                {"generalMethods", generalMethods}};
    if (index.GetType() == Norvel::kTypeLayer) {
        Norvel::Long w = 0, h = 0;
        if (FindLayerShape(index, w, h)) out["shape"] = {w, h};
    }
    return out;
}

// Sets one parameter, for "set" as well as for undo and redo, so a value from the history passes
// the same checks as one from the page. It neither records a step nor counts a change: the callers
// do both.
bool Workbench::ApplyValue(const IDX& object, ULong number, const json& value, std::string& error) {
    IDX target = object;
    const ParInfo* e = Entry(object.GetType(), Subtype(target), number);
    if (e == nullptr || e->IsMethod()) {
        error = "the " + std::string(TypeName(object.GetType())) + " has no parameter number " + std::to_string(number);
        return false;
    }
    // The value is built in a separate ParInfo with the entry's type, count and range. The
    // catalogue entry thus stays as it is even if the value is refused.
    ParInfo holder(e->GetName(), e->GetType(), e->GetCount(), e->GetLow(), e->GetHigh(), e->GetDescription());
    if (!ObjectCodec::Assign(*e, value, holder, error)) return false;
    if (!paradigm_->SetParameter(number, target, &holder)) {
        error = "the paradigm refused the value of \"" + e->GetName() + "\"";
        return false;
    }
    return true;
}

// Changes one parameter and keeps the old and the new value as an undo step. StructureChanged is
// not called, so parsed sets and a paused run remain.
json Workbench::Set(const json& request) {
    // As every other edit: a value set under the running loop would be
    // overwritten by it, and its undo step would put a mid-run value into
    // a later network.
    if (Training()) return Fail("training is running: pause it before changing the network");
    IDX index;
    std::string error;
    std::uint64_t number = 0;
    if (!ReadObject(request, "object", index, error) ||
        !ReadCount(request, "number", 0, std::numeric_limits<ULong>::max(), number, error)) {
        return Fail(error);
    }
    if (!request.contains("value")) return Fail("\"set\" needs a \"value\"");
    const ULong n = static_cast<ULong>(number);
    const ParInfo* e = Entry(index.GetType(), Subtype(index), n);
    if (e == nullptr || e->IsMethod()) {
        return Fail("the " + std::string(TypeName(index.GetType())) + " has no parameter number " + std::to_string(n));
    }
    if (ObjectCodec::ReadOnly(*e)) return Fail("\"" + e->GetName() + "\" is kept by the paradigm and cannot be set");
    const ParInfo* old = paradigm_->GetParameter(n, index);
    UndoHistory::Step step;
    step.label = "set " + e->GetName() + " of " + Name(index);
    step.object = index;
    step.number = n;
    // Turned into JSON before ApplyValue runs, so the step holds the earlier value whatever
    // happens to what `old` points to.
    step.before = old != nullptr ? ObjectCodec::Value(*old) : json(nullptr);
    if (!ApplyValue(index, n, request["value"], error)) return Fail(error);
    const ParInfo* now = paradigm_->GetParameter(n, index);
    // Read back and not copied from the request: redo and the answer then carry what the paradigm
    // really holds after the change.
    step.after = now != nullptr ? ObjectCodec::Value(*now) : json(nullptr);
    // Without a known earlier value there is nothing an undo could put back, so no step is kept,
    // though the change still counts.
    if (!step.before.is_null()) history_.Push(std::move(step));
    ++changes_;
    unsaved_ = true;
    json out = {{"value", now != nullptr ? ObjectCodec::Value(*now) : json(nullptr)}, {"history", HistoryState()}};
    return out;
}

// Fills `step` with the network as it stands. It starts from an empty step, so nothing of an
// earlier use remains, and leaves the history alone: callers push the step once their change has
// succeeded.
bool Workbench::Snapshot(const std::string& label, UndoHistory::Step& step, std::string& error) {
    step = UndoHistory::Step();
    step.label = label;
    step.snapshot = true;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, step.document, error)) return false;
    for (const auto& n : names_) step.names.push_back(n.second);
    return true;
}

// Puts a snapshot on the undo side at once and thereby drops the redo side. Call it just before
// the change, after every check that could still refuse the command.
bool Workbench::Remember(const std::string& label, std::string& error) {
    UndoHistory::Step step;
    if (!Snapshot(label, step, error)) return false;
    history_.Push(std::move(step));
    return true;
}

bool Workbench::Restore(const UndoHistory::Step& step, std::string& error) {
    // A value step always applies `before`. It serves redo as well because Replay swaps the two
    // values when it makes the opposite step.
    if (!step.snapshot) return ApplyValue(step.object, step.number, step.before, error);
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    if (!fresh) {
        error = module_.Error();
        return false;
    }
    if (!NorvelHost::Document::Load(*fresh, step.document, "the undo step", error)) return false;
    // Names are filled in after the load has succeeded and before ReplaceParadigm, which writes
    // them into the new paradigm. A failed load thus leaves both the network and its names alone.
    names_.clear();
    for (const auto& n : step.names) names_[ObjectCodec::Key(n.first)] = n;
    ReplaceParadigm(std::move(fresh));
    return true;
}

json Workbench::Undo(const json&) { return Replay(true); }

json Workbench::Redo(const json&) { return Replay(false); }

// One path for both directions. The opposite is made before Restore, while the network still has
// the state that the other direction must bring back.
json Workbench::Replay(bool undo) {
    if (Training()) return Fail(std::string("training is running: pause it before ") + (undo ? "undoing" : "redoing"));
    UndoHistory::Step step;
    if (!(undo ? history_.TakeUndo(step) : history_.TakeRedo(step))) {
        return Fail(undo ? "there is nothing to undo" : "there is nothing to redo");
    }
    std::string error;
    UndoHistory::Step opposite;
    if (step.snapshot) {
        if (!Snapshot(step.label, opposite, error)) return Fail(error);
    } else {
        opposite = step;
        // If a value went from 1 to 3, the undo step holds before 1 and after 3. Its opposite
        // holds before 3 and after 1, so a redo applies 3 and its own opposite is the first step
        // again.
        std::swap(opposite.before, opposite.after);
    }
    // The step returns to the side it came from, so it can be tried again. PutUndo is used and not
    // Push, because Push would clear the redo side.
    if (!Restore(step, error)) {
        if (undo) {
            history_.PutUndo(std::move(step));
        } else {
            history_.PutRedo(std::move(step));
        }
        return Fail(error);
    }
    // A snapshot has been counted already, by StructureChanged inside ReplaceParadigm; a value
    // step has to be counted here.
    if (!step.snapshot) ++changes_;
    json out = {{undo ? "undone" : "redone", step.label}};
    if (undo) {
        history_.PutRedo(std::move(opposite));
    } else {
        history_.PutUndo(std::move(opposite));
    }
    unsaved_ = true;
    out["history"] = HistoryState();
    return out;
}

namespace {

// The arguments that `request` gives `method` (called `name` in messages) by
// name, each with the value it is to take. False with `error` set.
bool ReadArguments(const json& request, ParInfo& method, const std::string& name,
                   std::vector<std::pair<ParInfo*, ParInfo>>& arguments, std::string& error) {
    // Without "arguments" the list stays empty, which is no error.
    if (!request.contains("arguments")) return true;
    const json& given = request["arguments"];
    if (!given.is_object()) {
        error = "\"arguments\" must be an object {NAME: value}";
        return false;
    }
    for (auto it = given.begin(); it != given.end(); ++it) {
        ParInfo* argument = nullptr;
        for (ParInfo* a : *method.GetArguments()) {
            if (a != nullptr && a->GetName() == it.key()) argument = a;
        }
        if (argument == nullptr) {
            error = name + " has no argument \"" + it.key() + "\"";
            return false;
        }
        // The value is built in a copy. Nothing is written to the method until all arguments have
        // been read, so a bad second argument does not leave the first one changed.
        ParInfo value(*argument);
        if (!ObjectCodec::Assign(*argument, it.value(), value, error)) return false;
        // The pointer leads to the method's own argument, and the value beside it is what Method
        // assigns there before the call.
        arguments.push_back({argument, value});
    }
    return true;
}

}  // namespace

// Runs a catalogue method, by default one of General's. Everything that can be refused from the
// request alone is checked before the active object or the arguments change, and the snapshot
// reaches the history only when the paradigm reports success.
json Workbench::Method(const json& request) {
    if (Training()) return Fail("training is running: pause it before changing the network");
    std::string error;
    std::uint64_t type = 0, number = 0;
    if (!ReadCount(request, "type", Norvel::kTypeGeneral, std::numeric_limits<ULong>::max(), type, error) ||
        !ReadCount(request, "number", 0, std::numeric_limits<ULong>::max(), number, error)) {
        return Fail(error);
    }
    // What the method works on: the object given (which need not exist yet:
    // a tract to insert), made the active object.
    IDX active;
    if (request.contains("object") && !request["object"].is_null()) {
        if (!ReadObject(request, "object", active, error, false)) return Fail(error);
    }
    // General's methods run on General and find their object through the active object; methods of
    // other types run on the given object itself, which must then exist.
    IDX target = type == Norvel::kTypeGeneral ? General() : active;
    if (type != Norvel::kTypeGeneral && !paradigm_->ExistsObject(target)) return Fail("there is no such object in the network");
    const auto* list = paradigm_->GetParameterInfo(static_cast<ULong>(type), type == Norvel::kTypeGeneral ? 0 : Subtype(target));
    if (list == nullptr || number >= list->size() || (*list)[number] == nullptr || !(*list)[number]->IsMethod()) {
        return Fail("the " + std::string(TypeName(static_cast<ULong>(type))) + " has no method number " + std::to_string(number));
    }
    ParInfo* method = (*list)[number];
    const std::string name = "\"" + method->GetName() + "\"";
    if (!paradigm_->CanExecuteMethod(static_cast<ULong>(number), target)) return Fail("the paradigm does not offer " + name + " now");
    // Arguments by name; the method keeps their last values otherwise.
    std::vector<std::pair<ParInfo*, ParInfo>> arguments;
    if (!ReadArguments(request, *method, name, arguments, error)) return Fail(error);
    std::string label = method->GetName();
    // The label is made before the call, since the method may delete the object and its name with
    // it. An object yet to be inserted has no name to add.
    if (!active.IsNone() && paradigm_->ExistsObject(active)) label += " on " + Name(active);
    UndoHistory::Step before;
    if (!Snapshot(label, before, error)) return Fail(error);
    // Taken before the call so that Removed can compare it with the structure afterwards.
    const json structure = Structure();
    for (auto& a : arguments) *a.first = a.second;
    paradigm_->SetActiveObject(active);
    const bool done = paradigm_->ExecuteMethod(static_cast<ULong>(number), target);
    const IDX after = paradigm_->GetActiveObject();
    if (!done) {
        // A refusal changes nothing, as paradigms promise; the page is told.
        return Fail("the paradigm refused " + name + (active.IsNone() ? "" : " on this object"));
    }
    history_.Push(std::move(before));
    // Each successful method is treated as a change of structure, whatever it did. This must come
    // before the second Structure call, which asks for the ends again.
    StructureChanged();
    json out = {{"history", HistoryState()}, {"active", after.IsNone() ? json(nullptr) : ObjectCodec::Encode(after)}};
    if (!active.IsNone() && after.IsNone()) {
        // The paradigm's way of saying that it could not act.
        out["warning"] = name + " could not act on the object given: the paradigm cleared the active object";
    }
    const std::string removed = Removed(structure, Structure());
    if (!removed.empty()) out["removed"] = removed;
    return out;
}

json Workbench::Rename(const json& request) {
    // Its undo step is a snapshot of the network, which the run would leave behind.
    if (Training()) return Fail("training is running: pause it before changing the network");
    IDX index;
    std::string error, name;
    if (!ReadObject(request, "object", index, error) || !ReadText(request, "name", limits_.nameLength, name, error)) {
        return Fail(error);
    }
    for (char ch : name) {
        // The cast matters where char is signed: the bytes of UTF-8 letters beyond ASCII would
        // otherwise be negative and be taken for control characters.
        if (static_cast<unsigned char>(ch) < 0x20) return Fail("a name cannot hold control characters");
    }
    // An empty name takes the custom name away and needs no check. Otherwise a name held by
    // another object is refused, while giving an object the name it already has is allowed.
    if (!name.empty()) {
        const IDX other = paradigm_->GetObjectIndexFromCustomName(name);
        if (!other.IsNone() && other != index && paradigm_->HasCustomName(other)) {
            return Fail("another object is named \"" + name + "\" already");
        }
    }
    // Comes before SetObjectName, so the label shows the old name and the snapshot holds the old
    // names.
    if (!Remember("name " + Name(index), error)) return Fail(error);
    paradigm_->SetObjectName(index, name);
    // names_ has to follow each rename, because it is what snapshots save and what ReplaceParadigm
    // writes into the next paradigm.
    if (name.empty()) {
        names_.erase(ObjectCodec::Key(index));
    } else {
        names_[ObjectCodec::Key(index)] = {index, name};
    }
    ++changes_;
    return {{"name", Name(index)}, {"history", HistoryState()}};
}

json Workbench::Seed(const json& request) {
    // The generator's seed, so that what is built next can be built again.
    std::uint64_t seed = 0;
    std::string error;
    if (!ReadCount(request, "seed", 0, 0xFFFFFFFFu, seed, error)) return Fail(error);
    // ReadCount accepts a missing key and gives 0, so the key is checked on its own: a request
    // without it must not set the seed to 0.
    if (!request.contains("seed")) return Fail("\"seed\" needs a \"seed\": a whole number");
    paradigm_->SetSeed(static_cast<ULong>(seed));
    return {{"seed", seed}};
}

}  // namespace NorvelStudio
