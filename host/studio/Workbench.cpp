#include "Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "AtomicFile.h"
#include "Document.h"
#include "Evaluation.h"
#include "NumberText.h"
#include "Trainer.h"
#include "norvel/LayerComponent.h"

#if defined(NORVEL_STUDIO_PICTURES)
#  include "CurvePicture.h"
#  include "NetworkPicture.h"
#  include "RegionsPicture.h"
#  include "WeightsPicture.h"
#endif

namespace NorvelStudio {

using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;

namespace {

constexpr int kDigits = 17;
// Values of one layer that an answer carries at most.
constexpr std::size_t kMaxLayerValues = std::size_t(1) << 20;
// Cells of one heat map: a tract of 2048 x 2048 weights.
constexpr std::size_t kMaxCells = std::size_t(1) << 22;
// Connections walked when a tract's shape is found.
constexpr std::size_t kMaxWalk = std::size_t(1) << 26;
constexpr std::size_t kMaxCurvePoints = 2048;
// Pattern values past which the next pattern is fetched ahead (norvel
// train's bound).
constexpr std::size_t kPrefetchAbove = 128 * 1024;

const IDX& General() {
    static const IDX general(Norvel::kTypeGeneral, 0);
    return general;
}

const char* TypeName(ULong type) {
    switch (type) {
        case Norvel::kTypeGeneral: return "General";
        case Norvel::kTypeModel: return "Model";
        case Norvel::kTypeModule: return "Module";
        case Norvel::kTypeLayer: return "Layer";
        case Norvel::kTypeTract: return "Tract";
        case Norvel::kTypeNode: return "Node";
        case Norvel::kTypeConnection: return "Connection";
        case Norvel::kTypeComponent: return "Component";
        default: return "Object";
    }
}

std::string Base64(const void* data, std::size_t size) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        const unsigned v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    if (i < size) {
        const unsigned v = (p[i] << 16) | (i + 1 < size ? p[i + 1] << 8 : 0);
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < size ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Little-endian doubles, as the page's Float64Array reads them.
std::string EncodeValues(const std::vector<double>& values) {
    std::vector<unsigned char> bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return Base64(bytes.data(), bytes.size());
}

bool ReadCount(const json& request, const char* key, std::uint64_t fallback, std::uint64_t max, std::uint64_t& value,
               std::string& error) {
    const auto it = request.find(key);
    if (it == request.end() || it->is_null()) {
        value = fallback;
        return true;
    }
    if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<std::int64_t>() < 0) ||
        it->get<std::uint64_t>() > max) {
        error = std::string("\"") + key + "\" must be a whole number from 0 to " + std::to_string(max);
        return false;
    }
    value = it->get<std::uint64_t>();
    return true;
}

bool ReadReal(const json& request, const char* key, bool& given, double& value, std::string& error) {
    const auto it = request.find(key);
    given = it != request.end() && !it->is_null();
    if (!given) return true;
    if (!it->is_number() || !std::isfinite(ObjectCodec::Real(*it))) {
        error = std::string("\"") + key + "\" must be a finite number";
        return false;
    }
    value = ObjectCodec::Real(*it);
    return true;
}

bool ReadText(const json& request, const char* key, std::size_t max, std::string& value, std::string& error) {
    const auto it = request.find(key);
    if (it == request.end() || !it->is_string()) {
        error = std::string("\"") + key + "\" must be a text";
        return false;
    }
    if (it->get_ref<const std::string&>().size() > max) {
        error = std::string("\"") + key + "\" is longer than " + std::to_string(max) + " characters";
        return false;
    }
    value = it->get<std::string>();
    return true;
}

}  // namespace

Workbench::Workbench(NorvelHost::ParadigmModule& module, std::string netPath, Limits limits, ProgressBoard& board)
    : module_(module), netPath_(std::move(netPath)), limits_(limits), board_(board), history_(limits.undoBytes) {}

Workbench::~Workbench() {
    driver_.reset();
    referenceParadigm_.reset();
    paradigm_.reset();
}

json Workbench::Fail(const std::string& message) { return {{"ok", false}, {"error", message}}; }

bool Workbench::Start(std::string& error) {
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    if (!fresh) {
        error = module_.Error();
        return false;
    }
    ReplaceParadigm(std::move(fresh));
    Publish();
    return true;
}

bool Workbench::ReplaceParadigm(NorvelHost::ParadigmModule::ParadigmPtr paradigm) {
    driver_.reset();
    paradigm_ = std::move(paradigm);
    driver_.reset(new NetworkDriver(*paradigm_));
    for (const auto& n : names_) paradigm_->SetObjectName(n.second.first, n.second.second);
    StructureChanged();
    return true;
}

void Workbench::StructureChanged() {
    endsKnown_ = false;
    for (PatternSet& s : sets_) s.parsed = false;
    ++changes_;
    unsaved_ = true;
    if (run_.state == RunState::Paused) Finish("the network changed");
}

bool Workbench::OpenDocument(const std::string& text, const std::string& name, std::string& error) {
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    if (!fresh) {
        error = module_.Error();
        return false;
    }
    // A document from outside is checked against the network it gave, as
    // the command line checks what it loads.
    if (!NorvelHost::Document::LoadChecked(*fresh, text, name, error)) return false;
    names_.clear();
    ReplaceParadigm(std::move(fresh));
    unsaved_ = false;
    return true;
}

bool Workbench::AddPatternText(const std::string& name, const std::string& text, std::string& error) {
    if (sets_.size() >= limits_.patternSets) {
        error = "the studio holds at most " + std::to_string(limits_.patternSets) + " pattern sets";
        return false;
    }
    std::size_t bytes = text.size();
    for (const PatternSet& s : sets_) bytes += s.text.size();
    if (bytes > limits_.patternBytes) {
        error = "the pattern sets would hold more than " + std::to_string(limits_.patternBytes >> 20) + " MiB of text";
        return false;
    }
    PatternSet set;
    set.id = nextSetId_++;
    set.name = name;
    set.text = text;
    // A set that does not fit the network now may fit it later; only text
    // that is no pattern file at all is refused at once.
    std::string problem;
    NetworkDriver::Ends ends;
    if (Ends(ends, problem)) {
        if (!ParseSet(set, error)) return false;
    }
    sets_.push_back(std::move(set));
    return true;
}

json Workbench::Handle(const json& request) {
    static const std::map<std::string, Handler> handlers = {
        {"info", &Workbench::Info},
        {"network", &Workbench::Network},
        {"children", &Workbench::Children},
        {"object", &Workbench::Object},
        {"set", &Workbench::Set},
        {"method", &Workbench::Method},
        {"rename", &Workbench::Rename},
        {"undo", &Workbench::Undo},
        {"redo", &Workbench::Redo},
        {"document", &Workbench::Document},
        {"open", &Workbench::Open},
        {"save", &Workbench::Save},
        {"new", &Workbench::New},
        {"patterns", &Workbench::Patterns},
        {"addPatterns", &Workbench::AddPatterns},
        {"removePatterns", &Workbench::RemovePatterns},
        {"patternRows", &Workbench::PatternRows},
        {"forward", &Workbench::Forward},
        {"activations", &Workbench::Activations},
        {"tract", &Workbench::Tract},
        {"mark", &Workbench::Mark},
        {"compare", &Workbench::Compare},
        {"train", &Workbench::Train},
        {"status", &Workbench::Status},
        {"evaluate", &Workbench::Evaluate},
        {"regions", &Workbench::Regions},
        {"picture", &Workbench::Picture},
        {"seed", &Workbench::Seed},
    };
    if (!request.is_object()) return Fail("a command is a JSON object {\"command\": NAME, ...}");
    const auto c = request.find("command");
    if (c == request.end() || !c->is_string()) return Fail("a command needs \"command\": NAME");
    const auto h = handlers.find(c->get<std::string>());
    if (h == handlers.end()) return Fail("there is no command \"" + c->get<std::string>() + "\"");
    try {
        json answer = (this->*(h->second))(request);
        if (!answer.contains("ok")) answer["ok"] = true;
        answer["changes"] = changes_;
        return answer;
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(std::string("the command failed: ") + e.what());
    }
}

// ---- objects and the catalogue

std::string Workbench::Name(const IDX& index) {
    const std::string name = paradigm_->GetObjectName(index);
    if (!name.empty()) return name;
    return TypeName(index.GetType());
}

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

ULong Workbench::Subtype(const IDX& index) {
    const ULong s = paradigm_->GetObjectSubtype(index);
    return paradigm_->GetParameterInfo(index.GetType(), s) != nullptr ? s : 0;
}

const ParInfo* Workbench::Entry(ULong type, ULong subtype, ULong number) {
    const auto* list = paradigm_->GetParameterInfo(type, subtype);
    if (list == nullptr || number >= list->size()) return nullptr;
    return (*list)[number];
}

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
            const ParInfo* v = paradigm_->GetParameter(static_cast<ULong>(j), layer);
            if (v == nullptr) continue;
            (e->GetName() == "Width" ? width : height) = v->GetLong();
        }
    }
    return width > 0 && height > 0;
}

json Workbench::Catalogue() {
    json types = json::array();
    for (ULong type = 1; type <= Norvel::kTypeComponent; type <<= 1) {
        const auto* list = paradigm_->GetParameterInfo(type, 0);
        if (list == nullptr || list->empty()) continue;
        json entries = json::array();
        for (std::size_t j = 0; j < list->size(); ++j) {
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
    out["file"] = netPath_.empty() ? json(nullptr) : json(NorvelHost::Document::DisplayName(netPath_));
    out["history"] = HistoryState();
    out["limits"] = {{"pageSize", limits_.pageSize}, {"undoBytes", limits_.undoBytes},
                     {"patternSets", limits_.patternSets}, {"patternBytes", limits_.patternBytes}};
    return out;
}

json Workbench::Structure() {
    json layers = json::array();
    json tracts = json::array();
    std::map<ULong, int> incoming, outgoing;
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        for (const IDX& tract : Walk(Norvel::kTypeTract, layer, limits_.pageSize)) {
            ++incoming[tract.GetToLayerIndex().GetIndex()];
            ++outgoing[tract.GetFromLayerIndex().GetIndex()];
            tracts.push_back({{"object", ObjectCodec::Encode(tract)},
                              {"name", Name(tract)},
                              {"from", tract.GetFromLayerIndex().GetIndex()},
                              {"to", tract.GetToLayerIndex().GetIndex()}});
        }
        Norvel::Long w = 0, h = 0;
        const std::size_t nodes = Walk(Norvel::kTypeNode, layer, kMaxLayerValues).size();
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
        l["role"] = incoming[slot] == 0 ? "input" : outgoing[slot] == 0 ? "output" : "hidden";
    }
    json out = {{"layers", layers}, {"tracts", tracts}};
    NetworkDriver::Ends ends;
    std::string problem;
    if (Ends(ends, problem)) {
        out["trainable"] = true;
        out["inputs"] = ends.inputNodes.size();
        out["outputs"] = ends.outputNodes.size();
    } else {
        out["trainable"] = false;
        out["problem"] = problem;
    }
    return out;
}

json Workbench::Network(const json&) {
    json out = Structure();
    out["history"] = HistoryState();
    out["unsaved"] = unsaved_;
    out["file"] = netPath_.empty() ? json(nullptr) : json(NorvelHost::Document::DisplayName(netPath_));
    out["reference"] = !reference_.empty();
    return out;
}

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
        if (type == parent.GetType()) continue;
        IDX p = parent;
        IDX i = paradigm_->GetFirstObject(type, p);
        std::uint64_t n = 0;
        json items = json::array();
        IDX last;
        bool more = false;
        while (i.GetType() == type && !paradigm_->IsEndObject(i)) {
            if (n >= offset && items.size() < limit) {
                items.push_back({{"object", ObjectCodec::Encode(i)}, {"name", Name(i)}, {"type", type}});
            }
            ++n;
            last = i;
            paradigm_->NextObject(i);
            if (i == last || n >= kMaxWalk) break;
            if (n >= offset + limit) {
                // Counting the rest costs a walk over them; a big tract is
                // counted once its rows are known.
                more = !paradigm_->IsEndObject(i) && i.GetType() == type;
                if (n >= offset + limit + 1000000) break;
            }
        }
        if (n == 0) continue;
        groups.push_back({{"type", type}, {"name", TypeName(type)}, {"total", n}, {"more", more && n >= kMaxWalk},
                          {"offset", offset}, {"items", items}});
    }
    return {{"parent", ObjectCodec::Encode(parent)}, {"groups", groups}};
}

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
            d["value"] = v != nullptr ? ObjectCodec::Value(*v) : json(nullptr);
            parameters.push_back(d);
        }
    }
    // The General object's methods work on the active object: the page
    // offers them for every object it selects.
    json generalMethods = json::array();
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

bool Workbench::ApplyValue(const IDX& object, ULong number, const json& value, std::string& error) {
    IDX target = object;
    const ParInfo* e = Entry(object.GetType(), Subtype(target), number);
    if (e == nullptr || e->IsMethod()) {
        error = "the " + std::string(TypeName(object.GetType())) + " has no parameter number " + std::to_string(number);
        return false;
    }
    ParInfo holder(e->GetName(), e->GetType(), e->GetCount(), e->GetLow(), e->GetHigh(), e->GetDescription());
    if (!ObjectCodec::Assign(*e, value, holder, error)) return false;
    if (!paradigm_->SetParameter(number, target, &holder)) {
        error = "the paradigm refused the value of \"" + e->GetName() + "\"";
        return false;
    }
    return true;
}

json Workbench::Set(const json& request) {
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
    step.before = old != nullptr ? ObjectCodec::Value(*old) : json(nullptr);
    if (!ApplyValue(index, n, request["value"], error)) return Fail(error);
    const ParInfo* now = paradigm_->GetParameter(n, index);
    step.after = now != nullptr ? ObjectCodec::Value(*now) : json(nullptr);
    if (!step.before.is_null()) history_.Push(std::move(step));
    ++changes_;
    unsaved_ = true;
    json out = {{"value", now != nullptr ? ObjectCodec::Value(*now) : json(nullptr)}, {"history", HistoryState()}};
    return out;
}

bool Workbench::Snapshot(const std::string& label, UndoHistory::Step& step, std::string& error) {
    step = UndoHistory::Step();
    step.label = label;
    step.snapshot = true;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, step.document, error)) return false;
    for (const auto& n : names_) step.names.push_back(n.second);
    return true;
}

bool Workbench::Remember(const std::string& label, std::string& error) {
    UndoHistory::Step step;
    if (!Snapshot(label, step, error)) return false;
    history_.Push(std::move(step));
    return true;
}

bool Workbench::Restore(const UndoHistory::Step& step, std::string& error) {
    if (!step.snapshot) return ApplyValue(step.object, step.number, step.before, error);
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    if (!fresh) {
        error = module_.Error();
        return false;
    }
    if (!NorvelHost::Document::Load(*fresh, step.document, "the undo step", error)) return false;
    names_.clear();
    for (const auto& n : step.names) names_[ObjectCodec::Key(n.first)] = n;
    ReplaceParadigm(std::move(fresh));
    return true;
}

json Workbench::Undo(const json&) { return Replay(true); }

json Workbench::Redo(const json&) { return Replay(false); }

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
        std::swap(opposite.before, opposite.after);
    }
    if (!Restore(step, error)) {
        if (undo) {
            history_.PutUndo(std::move(step));
        } else {
            history_.PutRedo(std::move(step));
        }
        return Fail(error);
    }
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
        ParInfo value(*argument);
        if (!ObjectCodec::Assign(*argument, it.value(), value, error)) return false;
        arguments.push_back({argument, value});
    }
    return true;
}

}  // namespace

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
    if (!active.IsNone() && paradigm_->ExistsObject(active)) label += " on " + Name(active);
    UndoHistory::Step before;
    if (!Snapshot(label, before, error)) return Fail(error);
    for (auto& a : arguments) *a.first = a.second;
    paradigm_->SetActiveObject(active);
    const bool done = paradigm_->ExecuteMethod(static_cast<ULong>(number), target);
    const IDX after = paradigm_->GetActiveObject();
    if (!done) {
        // A refusal changes nothing, as paradigms promise; the page is told.
        return Fail("the paradigm refused " + name + (active.IsNone() ? "" : " on this object"));
    }
    history_.Push(std::move(before));
    StructureChanged();
    json out = {{"history", HistoryState()}, {"active", after.IsNone() ? json(nullptr) : ObjectCodec::Encode(after)}};
    if (!active.IsNone() && after.IsNone()) {
        // The paradigm's way of saying that it could not act.
        out["warning"] = name + " could not act on the object given: the paradigm cleared the active object";
    }
    return out;
}

json Workbench::Rename(const json& request) {
    IDX index;
    std::string error, name;
    if (!ReadObject(request, "object", index, error) || !ReadText(request, "name", limits_.nameLength, name, error)) {
        return Fail(error);
    }
    for (char ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20) return Fail("a name cannot hold control characters");
    }
    if (!name.empty()) {
        const IDX other = paradigm_->GetObjectIndexFromCustomName(name);
        if (!other.IsNone() && other != index && paradigm_->HasCustomName(other)) {
            return Fail("another object is named \"" + name + "\" already");
        }
    }
    if (!Remember("name " + Name(index), error)) return Fail(error);
    paradigm_->SetObjectName(index, name);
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
    if (!request.contains("seed")) return Fail("\"seed\" needs a \"seed\": a whole number");
    paradigm_->SetSeed(static_cast<ULong>(seed));
    return {{"seed", seed}};
}

// ---- documents

json Workbench::Document(const json&) {
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    return {{"text", text}};
}

json Workbench::Open(const json& request) {
    if (Training()) return Fail("training is running: pause it before opening another network");
    std::string text, name, error;
    if (!ReadText(request, "text", std::numeric_limits<std::size_t>::max(), text, error)) return Fail(error);
    if (request.contains("name") && !ReadText(request, "name", limits_.nameLength, name, error)) return Fail(error);
    if (name.empty()) name = "the document";
    UndoHistory::Step before;
    if (!Snapshot("open " + name, before, error)) return Fail(error);
    auto saved = names_;
    if (!OpenDocument(text, name, error)) {
        names_ = saved;
        return Fail(error);
    }
    history_.Push(std::move(before));
    unsaved_ = true;
    return {{"history", HistoryState()}};
}

json Workbench::Save(const json&) {
    if (netPath_.empty()) return Fail("the studio was started without a network file to save to: download the document instead");
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    NorvelHost::AtomicFile file;
    if (!file.Open(netPath_, error)) return Fail(error);
    file.Stream() << text;
    if (!file.Commit(error)) return Fail(error);
    unsaved_ = false;
    return {{"saved", NorvelHost::Document::DisplayName(netPath_)}, {"bytes", text.size()}};
}

json Workbench::New(const json&) {
    if (Training()) return Fail("training is running: pause it before starting a new network");
    std::string error;
    NorvelHost::ParadigmModule::ParadigmPtr fresh = module_.Create();
    if (!fresh) return Fail(module_.Error());
    if (!Remember("new network", error)) return Fail(error);
    names_.clear();
    ReplaceParadigm(std::move(fresh));
    return {{"history", HistoryState()}};
}

// ---- patterns

bool Workbench::Ends(NetworkDriver::Ends& ends, std::string& error) {
    if (!endsKnown_) {
        if (!driver_->FindEnds(ends_)) {
            error = driver_->Error();
            return false;
        }
        endsKnown_ = true;
    }
    ends = ends_;
    return true;
}

bool Workbench::ParseSet(PatternSet& set, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    if (set.parsed && set.inputs == ends.inputNodes.size() && set.outputs == ends.outputNodes.size()) {
        error = set.error;
        return set.error.empty();
    }
    std::istringstream in(set.text);
    set.inputs = ends.inputNodes.size();
    set.outputs = ends.outputNodes.size();
    set.parsed = true;
    set.error.clear();
    NorvelHost::PatternFile file;
    if (!file.Read(in, set.name, set.inputs, set.outputs, NorvelHost::PatternFile::Targets::Optional, set.error)) {
        set.file = NorvelHost::PatternFile();
        error = set.error;
        return false;
    }
    set.file = std::move(file);
    return true;
}

Workbench::PatternSet* Workbench::FindSet(const json& request, const char* key, std::string& error) {
    std::uint64_t id = 0;
    if (!ReadCount(request, key, 0, std::numeric_limits<std::uint64_t>::max(), id, error)) return nullptr;
    for (PatternSet& s : sets_) {
        if (s.id == id) return &s;
    }
    error = "there is no pattern set " + std::to_string(id);
    return nullptr;
}

json Workbench::Patterns(const json&) {
    json list = json::array();
    for (PatternSet& s : sets_) {
        std::string error;
        const bool fits = ParseSet(s, error);
        json item = {{"id", s.id}, {"name", s.name}, {"bytes", s.text.size()}, {"fits", fits}};
        if (fits) {
            item["patterns"] = s.file.Patterns().size();
            item["targets"] = s.file.HasTargets();
        } else {
            item["error"] = error;
        }
        list.push_back(item);
    }
    return {{"sets", list}};
}

json Workbench::AddPatterns(const json& request) {
    std::string name, text, error;
    if (!ReadText(request, "name", limits_.nameLength, name, error) ||
        !ReadText(request, "text", limits_.patternBytes, text, error)) {
        return Fail(error);
    }
    if (!AddPatternText(name, text, error)) return Fail(error);
    json out = Patterns(request);
    out["id"] = sets_.back().id;
    return out;
}

json Workbench::RemovePatterns(const json& request) {
    std::string error;
    PatternSet* set = FindSet(request, "set", error);
    if (set == nullptr) return Fail(error);
    if (run_.state == RunState::Running || run_.state == RunState::Paused) {
        if (set->id == run_.trainSet || set->id == run_.testSet) return Fail("the training run uses this set: stop it first");
    }
    const std::uint64_t id = set->id;
    sets_.erase(std::remove_if(sets_.begin(), sets_.end(), [id](const PatternSet& s) { return s.id == id; }), sets_.end());
    return Patterns(request);
}

json Workbench::PatternRows(const json& request) {
    std::string error;
    PatternSet* set = FindSet(request, "set", error);
    if (set == nullptr) return Fail(error);
    std::uint64_t offset = 0, limit = 0;
    if (!ReadCount(request, "offset", 0, std::numeric_limits<std::uint32_t>::max(), offset, error) ||
        !ReadCount(request, "limit", 100, limits_.pageSize, limit, error)) {
        return Fail(error);
    }
    if (!ParseSet(*set, error)) return Fail(error);
    const auto& patterns = set->file.Patterns();
    json rows = json::array();
    for (std::size_t i = offset; i < patterns.size() && rows.size() < limit; ++i) {
        rows.push_back({{"line", patterns[i].line}, {"inputs", patterns[i].inputs}, {"targets", patterns[i].targets}});
    }
    return {{"set", set->id}, {"total", patterns.size()}, {"offset", offset}, {"rows", rows}};
}

// ---- running the network

json Workbench::Activations(const json&) {
    // Activations by the catalogue's "Act", as the command line reads outputs.
    json layers = json::array();
    ULong act = 0;
    bool found = false;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeNode, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        if (e != nullptr && !e->IsMethod() && e->GetName() == "Act") {
            act = static_cast<ULong>(j);
            found = true;
            break;
        }
    }
    if (!found) return {{"layers", layers}};
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        std::vector<double> values;
        for (const IDX& node : Walk(Norvel::kTypeNode, layer, kMaxLayerValues)) {
            const ParInfo* v = paradigm_->GetParameter(act, node);
            values.push_back(v != nullptr ? v->GetContinuous() : std::nan(""));
        }
        json item = {{"slot", layer.GetIndex()}, {"count", values.size()}};
        if (values.size() <= 4096) {
            item["values"] = values;
        } else {
            item["base64"] = EncodeValues(values);
        }
        layers.push_back(item);
    }
    return {{"layers", layers}};
}

json Workbench::Forward(const json& request) {
    std::string error;
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return Fail(error);
    std::vector<double> inputs;
    std::vector<double> targets;
    if (request.contains("inputs")) {
        const json& given = request["inputs"];
        if (!given.is_array() || given.size() != ends.inputNodes.size()) {
            return Fail("\"inputs\" must be a list of " + std::to_string(ends.inputNodes.size()) + " numbers");
        }
        for (const json& v : given) {
            if (!v.is_number() || !std::isfinite(ObjectCodec::Real(v))) return Fail("\"inputs\" must hold finite numbers");
            inputs.push_back(ObjectCodec::Real(v));
        }
    } else {
        PatternSet* set = FindSet(request, "set", error);
        if (set == nullptr) return Fail(error);
        if (!ParseSet(*set, error)) return Fail(error);
        std::uint64_t index = 0;
        if (!ReadCount(request, "index", 0, std::numeric_limits<std::uint32_t>::max(), index, error)) return Fail(error);
        if (index >= set->file.Patterns().size()) return Fail("the set has no pattern " + std::to_string(index));
        inputs = set->file.Patterns()[index].inputs;
        targets = set->file.Patterns()[index].targets;
    }
    std::vector<double> outputs;
    if (!driver_->PresentPattern(ends, inputs, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, outputs)) {
        return Fail(driver_->Error());
    }
    json out = Activations(request);
    out["outputs"] = outputs;
    out["targets"] = targets;
    return out;
}

bool Workbench::CellValue(Norvel::Paradigm& paradigm, const IDX& connection, double& value) {
    // A connection's value is its first real-valued parameter (a weight).
    const auto* list = paradigm.GetParameterInfo(Norvel::kTypeConnection, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        if (e == nullptr || e->IsMethod()) continue;
        const ULong kind = ParInfo::KindOf(e->GetType());
        if (kind != ParInfo::kContinuous && kind != ParInfo::kDiscrete) continue;
        const ParInfo* v = paradigm.GetParameter(static_cast<ULong>(j), connection);
        if (v == nullptr) return false;
        value = v->GetContinuous();
        return true;
    }
    return false;
}

bool Workbench::TractValues(const IDX& tract, bool difference, std::vector<double>& values, std::size_t& rows,
                            std::size_t& columns, json& cell, std::string& error) {
    if (difference && !referenceParadigm_) {
        error = "no network is marked as the reference";
        return false;
    }
    // Rows are to-nodes, columns from-nodes, as the walk gives connections.
    rows = Walk(Norvel::kTypeNode, tract.GetToLayerIndex(), kMaxLayerValues).size();
    columns = Walk(Norvel::kTypeNode, tract.GetFromLayerIndex(), kMaxLayerValues).size();
    values.clear();
    if (rows * columns > kMaxCells) {
        error = "the tract holds more than " + std::to_string(kMaxCells) + " weights";
        return false;
    }
    values.assign(rows * columns, std::nan(""));
    ULong valueNumber = 0;
    bool numbered = false;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeConnection, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        const ULong kind = e != nullptr ? ParInfo::KindOf(e->GetType()) : 0;
        if (e != nullptr && !e->IsMethod() && (kind == ParInfo::kContinuous || kind == ParInfo::kDiscrete)) {
            valueNumber = static_cast<ULong>(j);
            numbered = true;
            break;
        }
    }
    if (!numbered) {
        error = "the paradigm's connections hold no real value";
        return false;
    }
    cell = {{"number", valueNumber}};
    IDX p = tract;
    IDX i = paradigm_->GetFirstObject(Norvel::kTypeConnection, p);
    std::size_t walked = 0;
    while (i.GetType() == Norvel::kTypeConnection && !paradigm_->IsEndObject(i) && walked < kMaxCells) {
        if (walked == 0) {
            // The page names a cell's connection by this index with its
            // two node numbers replaced.
            cell["object"] = ObjectCodec::Encode(i);
            const ParInfo* e = Entry(Norvel::kTypeConnection, 0, valueNumber);
            cell["parameter"] = e != nullptr ? e->GetName() : std::string();
        }
        const std::size_t r = i.GetToNodeIndex(), c = i.GetFromNodeIndex();
        if (r < rows && c < columns) {
            const ParInfo* v = paradigm_->GetParameter(valueNumber, i);
            if (v != nullptr) {
                double value = v->GetContinuous();
                if (difference) {
                    IDX other = i;
                    const ParInfo* w = referenceParadigm_->ExistsObject(other)
                                           ? referenceParadigm_->GetParameter(valueNumber, other)
                                           : nullptr;
                    value = w != nullptr ? value - w->GetContinuous() : std::nan("");
                }
                values[r * columns + c] = value;
            }
        }
        ++walked;
        paradigm_->NextObject(i);
    }
    return true;
}

json Workbench::Tract(const json& request) {
    IDX tract;
    std::string error;
    if (!ReadObject(request, "object", tract, error)) return Fail(error);
    const bool difference = request.value("difference", false);
    std::vector<double> values;
    std::size_t rows = 0, columns = 0;
    json cell;
    if (!TractValues(tract, difference, values, rows, columns, cell, error)) return Fail(error);
    double low = 0.0, high = 0.0;
    bool any = false;
    for (double v : values) {
        if (std::isnan(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    json out = {{"rows", rows}, {"columns", columns},       {"low", low},          {"high", high},
                {"cell", cell}, {"difference", difference}, {"name", Name(tract)}};
    if (request.value("binary", false)) {
        // The values as bytes (little-endian doubles), for a server to send
        // as they are: a megabyte tract needs no text.
        std::vector<std::uint8_t> bytes(values.size() * 8);
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, &values[i], 8);
            for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
        out["values"] = json::binary(std::move(bytes));
    } else {
        out["base64"] = EncodeValues(values);
    }
    return out;
}

json Workbench::Mark(const json&) {
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    NorvelHost::ParadigmModule::ParadigmPtr copy = module_.Create();
    if (!copy) return Fail(module_.Error());
    if (!NorvelHost::Document::Load(*copy, text, "the reference", error)) return Fail(error);
    reference_ = std::move(text);
    referenceParadigm_ = std::move(copy);
    return {{"reference", true}};
}

json Workbench::Compare(const json&) {
    if (!referenceParadigm_) return Fail("no network is marked as the reference");
    // Every real value of every node and connection, against the reference.
    json objects = json::array();
    auto compare = [&](ULong type, const IDX& object, json& summary) {
        const auto* list = paradigm_->GetParameterInfo(type, 0);
        for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
            const ParInfo* e = (*list)[j];
            const ULong kind = e != nullptr ? ParInfo::KindOf(e->GetType()) : 0;
            if (e == nullptr || e->IsMethod() || ObjectCodec::ReadOnly(*e) ||
                (kind != ParInfo::kContinuous && kind != ParInfo::kDiscrete)) {
                continue;
            }
            const ParInfo* a = paradigm_->GetParameter(static_cast<ULong>(j), object);
            if (a == nullptr) continue;
            const double va = a->GetContinuous();
            IDX other = object;
            const ParInfo* b = referenceParadigm_->ExistsObject(other)
                                   ? referenceParadigm_->GetParameter(static_cast<ULong>(j), other)
                                   : nullptr;
            json& s = summary[e->GetName()];
            if (s.is_null()) s = {{"values", 0}, {"changed", 0}, {"new", 0}, {"largest", 0.0}};
            s["values"] = s["values"].get<std::uint64_t>() + 1;
            if (b == nullptr) {
                s["new"] = s["new"].get<std::uint64_t>() + 1;
                continue;
            }
            const double d = std::fabs(va - b->GetContinuous());
            if (d != 0.0) s["changed"] = s["changed"].get<std::uint64_t>() + 1;
            if (d > ObjectCodec::Real(s["largest"])) s["largest"] = d;
        }
    };
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        json summary = json::object();
        for (const IDX& node : Walk(Norvel::kTypeNode, layer, kMaxLayerValues)) compare(Norvel::kTypeNode, node, summary);
        objects.push_back({{"object", ObjectCodec::Encode(layer)}, {"name", Name(layer)}, {"values", summary}});
        for (const IDX& tract : Walk(Norvel::kTypeTract, layer, limits_.pageSize)) {
            json ts = json::object();
            for (const IDX& c : Walk(Norvel::kTypeConnection, tract, kMaxCells)) compare(Norvel::kTypeConnection, c, ts);
            objects.push_back({{"object", ObjectCodec::Encode(tract)}, {"name", Name(tract)}, {"values", ts}});
        }
    }
    return {{"objects", objects}};
}

// ---- training

json Workbench::RunState() const {
    static const char* const names[] = {"idle", "running", "paused", "finished"};
    json out = {{"state", names[static_cast<int>(run_.state)]},
                {"epoch", run_.epoch},
                {"error", run_.error},
                {"testError", run_.testError >= 0.0 ? json(run_.testError) : json(nullptr)},
                {"epochsPerSecond", run_.rate},
                {"reason", run_.reason},
                {"trainSet", run_.trainSet},
                {"testSet", run_.testSet ? json(run_.testSet) : json(nullptr)},
                {"goal", run_.hasGoal ? json(run_.goal) : json(nullptr)},
                {"maxEpochs", run_.maxEpochs},
                {"changes", changes_},
                {"sequence", run_.published},
                {"seconds", run_.seconds + (run_.state == RunState::Running
                                                ? std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                                run_.runningSince).count()
                                                : 0.0)}};
    if (!run_.evaluation.is_null()) out["evaluation"] = run_.evaluation;
    return out;
}

void Workbench::Publish() {
    ++run_.published;
    board_.Publish(RunState(), run_.curveRestart ? run_.curve : run_.unpublished, run_.curveRestart);
    run_.unpublished.clear();
    run_.curveRestart = false;
}

bool Workbench::StartRun(const json& settings, bool stepOnly, std::string& error) {
    if (run_.state == RunState::Running) {
        error = "training is running already";
        return false;
    }
    const bool resume = run_.state == RunState::Paused;
    Run next;
    if (resume) next = run_;
    RunRates rates;
    if (!ReadRunSettings(settings, resume, next, rates, error) || !PrepareRun(next, rates, error) ||
        !ResetRun(next, resume, error)) {
        return false;
    }
    next.state = RunState::Running;
    if (!resume) next.seconds = 0.0;
    next.runningSince = std::chrono::steady_clock::now();
    next.stepOnly = stepOnly;
    next.reason.clear();
    next.evaluation = nullptr;
    next.rateStart = std::chrono::steady_clock::now();
    next.rateEpoch = next.epoch;
    next.published = run_.published;
    run_ = std::move(next);
    ++changes_;
    unsaved_ = true;
    Publish();
    return true;
}

bool Workbench::ReadRunSettings(const json& settings, bool resume, Run& next, RunRates& rates, std::string& error) {
    if (!resume || settings.contains("trainSet")) {
        PatternSet* set = FindSet(settings, "trainSet", error);
        if (set == nullptr) return false;
        next.trainSet = set->id;
    }
    if (settings.contains("testSet")) {
        next.testSet = 0;
        if (!settings["testSet"].is_null()) {
            PatternSet* test = FindSet(settings, "testSet", error);
            if (test == nullptr) return false;
            next.testSet = test->id;
        }
    }
    std::uint64_t maxEpochs = 0, patience = 0;
    if (!ReadCount(settings, "epochs", resume ? next.maxEpochs : 1000, std::uint64_t(1) << 40, maxEpochs, error) ||
        !ReadCount(settings, "patience", resume ? next.patience : 0, std::uint64_t(1) << 40, patience, error)) {
        return false;
    }
    bool hasGoal = false;
    double goal = 0;
    if (!ReadReal(settings, "eta", rates.hasEta, rates.eta, error) ||
        !ReadReal(settings, "alpha", rates.hasAlpha, rates.alpha, error) ||
        !ReadReal(settings, "goal", hasGoal, goal, error)) {
        return false;
    }
    if (settings.contains("goal")) {
        next.hasGoal = hasGoal;
        next.goal = goal;
    }
    if (settings.contains("shuffle")) {
        if (!settings["shuffle"].is_boolean()) {
            error = "\"shuffle\" must be true or false";
            return false;
        }
        next.shuffle = settings["shuffle"].get<bool>();
    }
    std::uint64_t seed = 0;
    if (!ReadCount(settings, "seed", resume ? next.seed : 0, 0xFFFFFFFFu, seed, error)) return false;
    next.seed = static_cast<std::uint32_t>(seed);
    next.maxEpochs = maxEpochs;
    next.patience = patience;
    if (next.patience > 0 && next.testSet == 0) {
        error = "patience needs a test set";
        return false;
    }
    return true;
}

bool Workbench::PrepareRun(const Run& next, const RunRates& rates, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    for (std::uint64_t id : {next.trainSet, next.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        PatternSet* s = FindSet(key, "set", error);
        if (s == nullptr || !ParseSet(*s, error)) return false;
        if (!s->file.HasTargets()) {
            error = s->name + ": the patterns hold no targets to learn or test against";
            return false;
        }
    }
    if (!driver_->PrepareSweeps() || (rates.hasEta && !driver_->SetGeneralReal("Eta", rates.eta)) ||
        (rates.hasAlpha && !driver_->SetGeneralReal("Alpha", rates.alpha))) {
        error = driver_->Error();
        return false;
    }
    return true;
}

bool Workbench::ResetRun(Run& next, bool resume, std::string& error) {
    if (!resume) {
        // One undo step goes back to the network before the run.
        if (!Remember("training", error)) return false;
        next.epoch = 0;
        next.curve.clear();
        next.curveStride = 1;
        next.curveRestart = true;
        next.bestTest = -1.0;
        next.testError = -1.0;
        next.position = 0;
        next.sum = 0.0;
    }
    json key = {{"set", next.trainSet}};
    const auto& patterns = FindSet(key, "set", error)->file.Patterns();
    const std::size_t n = patterns.size();
    std::size_t values = 0;
    for (const auto& p : patterns) values += p.inputs.size() + p.targets.size();
    next.prefetch = values * sizeof(double) > kPrefetchAbove;
    if (next.order.size() != n || !resume) {
        next.order.resize(n);
        for (std::size_t k = 0; k < n; ++k) next.order[k] = k;
        if (next.shuffle) next.order = NorvelHost::Trainer::Order(n, next.seed, next.epoch + 1);
        next.position = 0;
        next.sum = 0.0;
    }
    return true;
}

void Workbench::FailRun(const std::string& message) {
    Finish("stopped: " + message);
}

void Workbench::LeaveRunning(enum RunState state) {
    if (run_.state == RunState::Running) {
        run_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - run_.runningSince).count();
    }
    run_.state = state;
}

void Workbench::Finish(const std::string& reason) {
    LeaveRunning(RunState::Finished);
    run_.reason = reason;
    run_.position = 0;
    run_.sum = 0.0;
    json evaluation = json::object();
    for (std::uint64_t id : {run_.trainSet, run_.testSet}) {
        if (id == 0) continue;
        json key = {{"set", id}};
        std::string error;
        PatternSet* s = FindSet(key, "set", error);
        json e;
        if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == run_.trainSet ? "train" : "test"] = e;
    }
    run_.evaluation = evaluation;
    Publish();
}

bool Workbench::TestError(const PatternSet& set, double& error, std::string& message) {
    // Passes forward leave activations that a tract from a layer to itself
    // reads in the next step: learning goes on from those it had, and the
    // error is summed as the command line's trainer sums it.
    std::vector<double> activations;
    if (!driver_->ReadActivations(activations)) {
        message = driver_->Error();
        return false;
    }
    NorvelHost::Evaluation evaluation(ends_.outputNodes.size());
    if (!evaluation.Measure(*driver_, ends_, set.file.Patterns(), set.name, message)) return false;
    if (!driver_->WriteActivations(activations)) {
        message = driver_->Error();
        return false;
    }
    error = evaluation.Result().sumSquaredError;
    return true;
}

void Workbench::EndEpoch() {
    Run& r = run_;
    ++r.epoch;
    r.error = r.sum;
    r.sum = 0.0;
    r.position = 0;
    ProgressBoard::Point point{r.epoch, r.error, -1.0};
    if (r.testSet != 0) {
        json key = {{"set", r.testSet}};
        std::string error;
        PatternSet* s = FindSet(key, "set", error);
        double test = 0.0;
        if (s == nullptr || !TestError(*s, test, error)) {
            FailRun(error);
            return;
        }
        r.testError = test;
        point.test = test;
        if (r.bestTest < 0.0 || test < r.bestTest) {
            r.bestTest = test;
            r.bestEpoch = r.epoch;
        }
    }
    if (r.epoch % r.curveStride == 0) {
        if (r.curve.size() >= kMaxCurvePoints) {
            // Every other point goes; later points come half as often.
            std::vector<ProgressBoard::Point> thinned;
            for (std::size_t k = 1; k < r.curve.size(); k += 2) thinned.push_back(r.curve[k]);
            r.curve = std::move(thinned);
            r.curveStride *= 2;
            r.curveRestart = true;
            r.unpublished.clear();
        }
        if (r.epoch % r.curveStride == 0) {
            r.curve.push_back(point);
            if (!r.curveRestart) r.unpublished.push_back(point);
        }
    }
    // Shuffled as the command line shuffles: each epoch's order a function
    // of the seed and the epoch alone.
    if (r.shuffle) r.order = NorvelHost::Trainer::Order(r.order.size(), r.seed, r.epoch + 1);
    if (r.hasGoal && r.error <= r.goal) {
        Finish("reached the goal");
    } else if (r.maxEpochs > 0 && r.epoch >= r.maxEpochs) {
        Finish("ran all " + std::to_string(r.maxEpochs) + " epochs");
    } else if (r.patience > 0 && r.epoch - r.bestEpoch >= r.patience) {
        Finish("no better on the test set for " + std::to_string(r.patience) + " epochs (best at epoch " +
               std::to_string(r.bestEpoch) + ")");
    } else if (r.stepOnly) {
        LeaveRunning(RunState::Paused);
        r.reason = "one epoch";
        json evaluation = json::object();
        for (std::uint64_t id : {r.trainSet, r.testSet}) {
            if (id == 0) continue;
            json key = {{"set", id}};
            std::string error;
            PatternSet* s = FindSet(key, "set", error);
            json e;
            if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == r.trainSet ? "train" : "test"] = e;
        }
        r.evaluation = evaluation;
    }
}

void Workbench::TrainSlice(std::chrono::microseconds budget) {
    using Clock = std::chrono::steady_clock;
    if (run_.state != RunState::Running) return;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + budget;
    json key = {{"set", run_.trainSet}};
    std::string error;
    PatternSet* set = FindSet(key, "set", error);
    if (set == nullptr) {
        FailRun(error);
        return;
    }
    const auto& patterns = set->file.Patterns();
    std::uint64_t sinceLook = 0;
    Clock::time_point lastLook = start;
    while (run_.state == RunState::Running) {
        const NorvelHost::PatternFile::Pattern& p = patterns[run_.order[run_.position]];
        if (run_.prefetch) {
            const auto& next = patterns[run_.order[run_.position + 1 < patterns.size() ? run_.position + 1 : 0]];
            NetworkDriver::Prefetch(next.inputs);
            NetworkDriver::Prefetch(next.targets);
        }
        double patternError = 0.0;
        if (!driver_->TrainPattern(ends_, p.inputs, p.targets, patternError)) {
            FailRun(set->name + ":" + std::to_string(p.line) + ": " + driver_->Error());
            break;
        }
        run_.sum += patternError;
        if (++run_.position == patterns.size()) EndEpoch();
        // The clock is read every `stride` patterns, the stride chosen so that
        // a look comes about every 0.2 ms to 1 ms.
        if (++sinceLook >= run_.stride) {
            const Clock::time_point now = Clock::now();
            const auto gap = now - lastLook;
            if (gap < std::chrono::microseconds(200) && run_.stride < (1u << 20)) run_.stride *= 2;
            if (gap > std::chrono::milliseconds(1) && run_.stride > 1) run_.stride /= 2;
            sinceLook = 0;
            lastLook = now;
            if (now >= deadline) break;
        }
    }
    const Clock::time_point end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - run_.rateStart).count();
    if (seconds >= 0.25) {
        run_.rate = NorvelHost::NumberText::CountToReal(run_.epoch - run_.rateEpoch) / seconds;
        run_.rateStart = end;
        run_.rateEpoch = run_.epoch;
    }
    Publish();
}

json Workbench::Train(const json& request) {
    std::string action, error;
    if (!ReadText(request, "action", 20, action, error)) return Fail(error);
    const json settings = request.contains("settings") ? request["settings"] : json::object();
    if (!settings.is_object()) return Fail("\"settings\" must be an object");
    if (action == "start" || action == "step") {
        if (!StartRun(settings, action == "step", error)) return Fail(error);
    } else if (action == "pause") {
        if (run_.state != RunState::Running) return Fail("training is not running");
        LeaveRunning(RunState::Paused);
        run_.reason = "paused";
        json evaluation = json::object();
        for (std::uint64_t id : {run_.trainSet, run_.testSet}) {
            if (id == 0) continue;
            json key = {{"set", id}};
            PatternSet* s = FindSet(key, "set", error);
            json e;
            if (s != nullptr && EvaluateSet(*s, e, error)) evaluation[id == run_.trainSet ? "train" : "test"] = e;
        }
        run_.evaluation = evaluation;
        Publish();
    } else if (action == "stop") {
        if (run_.state != RunState::Running && run_.state != RunState::Paused) return Fail("training is not running");
        Finish("stopped");
    } else {
        return Fail("\"action\" is start, step, pause or stop, not \"" + action + "\"");
    }
    return {{"run", RunState()}};
}

json Workbench::Status(const json&) { return {{"run", RunState()}}; }

bool Workbench::EvaluateSet(const PatternSet& set, json& out, std::string& error) {
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return false;
    if (!set.file.HasTargets()) {
        error = set.name + ": the patterns hold no targets";
        return false;
    }
    // The command line's evaluation, so that both show the same figures.
    NorvelHost::Evaluation evaluation(ends.outputNodes.size());
    if (!evaluation.Measure(*driver_, ends, set.file.Patterns(), set.name, error)) return false;
    const NorvelHost::Evaluation::Summary r = evaluation.Result();
    out = {{"set", set.id},
           {"name", set.name},
           {"patterns", r.patterns},
           {"outputs", r.outputs},
           {"sumSquaredError", r.sumSquaredError},
           {"meanSquaredError", r.meanSquaredError},
           {"classification", r.classification},
           {"classes", r.classes},
           {"correct", r.correct},
           {"accuracy", r.accuracy},
           {"confusion", r.confusion}};
    return true;
}

json Workbench::Evaluate(const json& request) {
    std::string error;
    PatternSet* set = FindSet(request, "set", error);
    if (set == nullptr || !ParseSet(*set, error)) return Fail(error);
    json out;
    if (!EvaluateSet(*set, out, error)) return Fail(error);
    return {{"evaluation", out}};
}

json Workbench::Regions(const json& request) {
    std::string error;
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return Fail(error);
    if (ends.inputNodes.size() != 2) return Fail("the regions picture needs a network of two inputs");
    std::uint64_t resolution = 0;
    if (!ReadCount(request, "resolution", 40, 200, resolution, error)) return Fail(error);
    if (resolution < 2) return Fail("\"resolution\" must be at least 2");
    double lo[2] = {0.0, 0.0}, hi[2] = {1.0, 1.0};
    json points = json::array();
    if (request.contains("set")) {
        PatternSet* set = FindSet(request, "set", error);
        if (set == nullptr || !ParseSet(*set, error)) return Fail(error);
        bool first = true;
        for (const auto& p : set->file.Patterns()) {
            for (int d = 0; d < 2; ++d) {
                lo[d] = first ? p.inputs[d] : std::min(lo[d], p.inputs[d]);
                hi[d] = first ? p.inputs[d] : std::max(hi[d], p.inputs[d]);
            }
            first = false;
            if (points.size() < 2000) points.push_back({p.inputs[0], p.inputs[1], p.targets.empty() ? json(nullptr) : json(p.targets[0])});
        }
        for (int d = 0; d < 2; ++d) {
            const double pad = hi[d] > lo[d] ? (hi[d] - lo[d]) * 0.1 : 0.5;
            lo[d] -= pad;
            hi[d] += pad;
        }
    }
    std::vector<double> grid;
    std::vector<double> outputs;
    const std::size_t n = static_cast<std::size_t>(resolution);
    for (std::size_t row = 0; row < n; ++row) {
        // Row 0 at the top: the largest second input.
        const double y = hi[1] - (hi[1] - lo[1]) * static_cast<double>(row) / static_cast<double>(n - 1);
        for (std::size_t col = 0; col < n; ++col) {
            const double x = lo[0] + (hi[0] - lo[0]) * static_cast<double>(col) / static_cast<double>(n - 1);
            if (!driver_->PresentPattern(ends, {x, y}, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, outputs)) {
                return Fail(driver_->Error());
            }
            grid.push_back(outputs.empty() ? 0.0 : outputs[0]);
        }
    }
    return {{"resolution", n}, {"x", {lo[0], hi[0]}}, {"y", {lo[1], hi[1]}}, {"values", grid}, {"points", points}};
}

}  // namespace NorvelStudio

namespace NorvelStudio {

json Workbench::Picture(const json& request) {
#if defined(NORVEL_STUDIO_PICTURES)
    std::string kind, error;
    if (!ReadText(request, "kind", 20, kind, error)) return Fail(error);
    if (kind == "curve") return PictureOfCurve(request);
    if (kind == "network") return PictureOfNetwork(request);
    if (kind == "regions") return PictureOfRegions(request);
    if (kind == "tract") return PictureOfTract(request);
    return Fail("\"kind\" is curve, network, regions or tract");
#else
    (void)request;
    return Fail("this studio was built without the pictures");
#endif
}

#if defined(NORVEL_STUDIO_PICTURES)
// The error curve of the current run.
json Workbench::PictureOfCurve(const json& request) {
    NorvelPictures::CurvePicture::Series series;
    json key = {{"set", run_.trainSet}};
    std::string unused;
    const PatternSet* set = run_.trainSet != 0 ? FindSet(key, "set", unused) : nullptr;
    series.name = set != nullptr ? set->name : "training";
    for (const ProgressBoard::Point& p : run_.curve) {
        series.epochs.push_back(NorvelHost::NumberText::CountToReal(p.epoch));
        series.errors.push_back(p.train);
        if (p.test >= 0.0) {
            series.testEpochs.push_back(NorvelHost::NumberText::CountToReal(p.epoch));
            series.testErrors.push_back(p.test);
        }
    }
    NorvelPictures::CurvePicture::Options options;
    options.title = "Error per epoch";
    options.logScale = request.value("log", false);
    options.hasGoal = run_.hasGoal;
    options.goal = run_.goal;
    return {{"svg", NorvelPictures::CurvePicture::Draw({series}, options)}};
}

// The network with the activations of the pattern asked for.
json Workbench::PictureOfNetwork(const json& request) {
    json structure = Structure();
    json acts = Activations(request);
    NorvelPictures::NetworkDescription d;
    std::map<ULong, std::size_t> position;
    // Columns by distance from the inputs along the tracts.
    std::map<ULong, std::size_t> column;
    for (const json& l : structure["layers"]) column[l["slot"].get<ULong>()] = 0;
    for (std::size_t pass = 0; pass < column.size(); ++pass) {
        for (const json& t : structure["tracts"]) {
            const ULong from = t["from"], to = t["to"];
            if (from != to && column[to] < column[from] + 1 && column[from] + 1 < column.size()) column[to] = column[from] + 1;
        }
    }
    for (const json& l : structure["layers"]) {
        NorvelPictures::NetworkDescription::Layer layer;
        layer.name = l["name"];
        layer.column = column[l["slot"].get<ULong>()];
        layer.width = l["width"];
        layer.height = l["height"];
        for (const json& a : acts["layers"]) {
            if (a["slot"].get<std::int64_t>() == l["slot"].get<std::int64_t>() && a.contains("values")) {
                for (const json& v : a["values"]) layer.activations.push_back(v.is_number() ? ObjectCodec::Real(v) : 0.0);
            }
        }
        if (layer.activations.size() != layer.width * layer.height) layer.activations.assign(layer.width * layer.height, 0.0);
        position[l["slot"].get<ULong>()] = d.layers.size();
        d.layers.push_back(layer);
    }
    for (const json& t : structure["tracts"]) {
        NorvelPictures::NetworkDescription::Tract tract;
        tract.name = t["name"];
        tract.to = position[t["to"].get<ULong>()];
        tract.from = position[t["from"].get<ULong>()];
        tract.rows = d.layers[tract.to].width * d.layers[tract.to].height;
        tract.columns = d.layers[tract.from].width * d.layers[tract.from].height;
        IDX index;
        std::string unused;
        if (tract.rows * tract.columns <= 4096 && ObjectCodec::Decode(t["object"], index, unused)) {
            std::vector<double> values;
            std::size_t rows = 0, columns = 0;
            json cell;
            if (TractValues(index, false, values, rows, columns, cell, unused)) {
                tract.weights = values;
                bool any = false;
                for (double v : values) {
                    if (std::isnan(v)) continue;
                    tract.lowest = any ? std::min(tract.lowest, v) : v;
                    tract.highest = any ? std::max(tract.highest, v) : v;
                    any = true;
                }
                tract.hasWeights = any;
            }
        }
        d.tracts.push_back(tract);
    }
    NorvelPictures::NetworkPicture::Options options;
    options.title = "Network";
    if (request.contains("note") && request["note"].is_string() && request["note"].get_ref<const std::string&>().size() < 200) {
        options.note = request["note"].get<std::string>();
    }
    return {{"svg", NorvelPictures::NetworkPicture::Draw(d, options)}};
}

// The decision regions over two inputs.
json Workbench::PictureOfRegions(const json& request) {
    json grid = Regions(request);
    if (!grid.value("ok", true)) return grid;
    NorvelPictures::RegionMap map;
    const std::size_t n = grid["resolution"];
    map.columns = map.rows = n;
    map.outputs = 1;
    map.xLow = ObjectCodec::Real(grid["x"][0]);
    map.xHigh = ObjectCodec::Real(grid["x"][1]);
    map.yLow = ObjectCodec::Real(grid["y"][0]);
    map.yHigh = ObjectCodec::Real(grid["y"][1]);
    // The grid's rows run from the top; the map's from the bottom.
    map.values.resize(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) map.values[r * n + c] = ObjectCodec::Real(grid["values"][(n - 1 - r) * n + c]);
    }
    for (const json& p : grid["points"]) {
        NorvelPictures::RegionMap::Point point;
        point.x = ObjectCodec::Real(p[0]);
        point.y = ObjectCodec::Real(p[1]);
        if (p[2].is_number()) point.targets.push_back(ObjectCodec::Real(p[2]));
        map.points.push_back(point);
    }
    NorvelPictures::RegionsPicture::Options options;
    options.title = "Decision regions";
    return {{"svg", NorvelPictures::RegionsPicture::Draw(map, options)}};
}

// One tract's weights, or their changes since the reference.
json Workbench::PictureOfTract(const json& request) {
    std::string error;
    IDX tract;
    if (!ReadObject(request, "object", tract, error)) return Fail(error);
    NorvelPictures::WeightMatrix m;
    json cell;
    if (!TractValues(tract, request.value("difference", false), m.values, m.rows, m.columns, cell, error)) return Fail(error);
    m.name = Name(tract);
    m.toName = Name(tract.GetToLayerIndex());
    m.fromName = Name(tract.GetFromLayerIndex());
    Norvel::Long w = 0, h = 0;
    IDX from = tract.GetFromLayerIndex();
    if (FindLayerShape(from, w, h) && static_cast<std::size_t>(w) * static_cast<std::size_t>(h) == m.columns) {
        m.fromWidth = static_cast<std::size_t>(w);
        m.fromHeight = static_cast<std::size_t>(h);
    } else {
        m.fromWidth = m.columns;
        m.fromHeight = 1;
    }
    NorvelPictures::WeightsPicture::Options options;
    options.fields = request.value("fields", false) && NorvelPictures::WeightsPicture::HasFields(m);
    if (request.value("difference", false)) options.title = "Changes of " + m.name + " since the reference";
    return {{"svg", NorvelPictures::WeightsPicture::Draw(m, options)}};
}
#endif

}  // namespace NorvelStudio
