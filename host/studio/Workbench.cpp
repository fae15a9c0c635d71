/*
 * Runs the workbench's commands and owns the exchange of one network for another. Handle looks a
 * command up by name, calls its member function and completes the answer with "ok", the views
 * asked for and the change count. Start and OpenDocument build a fresh paradigm on the side and
 * hand it to ReplaceParadigm, which rebuilds the driver, gives back the names in names_ and calls
 * StructureChanged. That last call invalidates what was worked out for the old network.
 */
#include "Workbench.h"

#include <map>

#include "Document.h"
#include "InputBuffer.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

Workbench::Workbench(NorvelHost::ParadigmModule& module, std::string netPath, Limits limits, ProgressBoard& board)
    : module_(module), netPath_(std::move(netPath)), limits_(limits), board_(board), history_(limits.undoBytes) {}

// The trainer and the driver go before the paradigm, because the driver is built on a reference to
// it.
Workbench::~Workbench() {
    trainer_.reset();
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
    // Nothing may hold the old paradigm past this point.
    trainer_.reset();
    driver_.reset();
    paradigm_ = std::move(paradigm);
    driver_.reset(new NetworkDriver(*paradigm_));
    // The new paradigm starts without the studio's names, so names_ must already hold those meant
    // for it: OpenDocument empties the map first and Restore fills it from the step.
    for (const auto& n : names_) paradigm_->SetObjectName(n.second.first, n.second.second);
    StructureChanged();
    return true;
}

// Drops what depends on the layers: the known ends and the parse of each set, which was made for
// the old input and output widths. The texts stay, so the sets can be parsed again. A paused run
// cannot go on with another network and is finished.
void Workbench::StructureChanged() {
    endsKnown_ = false;
    for (UploadedPatterns& s : sets_) s.parsed = false;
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
    NorvelHost::InputBuffer in(text, name);
    // Loading goes into the fresh paradigm, so a document that fails leaves the current network
    // and its names as they were.
    if (!NorvelHost::Document::Load(*fresh, in, false, error)) return false;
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
    // The new text counts together with those held already. With the default bound of 64 << 20
    // bytes, 60 MiB held and 5 MiB more are refused, and the shift by 20 in the message gives 64.
    std::size_t bytes = text.size();
    for (const UploadedPatterns& s : sets_) bytes += s.text.size();
    if (bytes > limits_.patternBytes) {
        error = "the pattern sets would hold more than " + std::to_string(limits_.patternBytes >> 20) + " MiB of text";
        return false;
    }
    UploadedPatterns set;
    // Ids start at 1 and are not used again after a removal; 0 is what a run holds for no set.
    set.id = nextSetId_++;
    set.name = name;
    set.text = text;
    // A set that does not fit the network now may fit it later; only text
    // that is no pattern file at all is refused at once.
    std::string problem;
    NetworkDriver::Ends ends;
    // Without usable ends there are no widths to parse for, so the set is kept with `parsed`
    // false.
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
        {"prepare", &Workbench::PrepareData},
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
        // A handler that succeeds may return just its own fields; one that fails has set "ok" to
        // false through Fail. Views are added after success only, so they show the state the
        // command left.
        if (!answer.contains("ok")) answer["ok"] = true;
        if (answer.value("ok", false) && request.contains("view")) AddViews(request["view"], answer);
        answer["changes"] = changes_;
        // bad_alloc derives from std::exception, so its handler has to come first. Either way an
        // exception becomes an answer and does not leave Handle.
        return answer;
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(std::string("the command failed: ") + e.what());
    }
}

void Workbench::AddViews(const json& view, json& answer) {
    // What the page shows, as it is after the command: the page asks for the
    // views it has on screen and updates them from this one answer.
    if (!view.is_object()) {
        answer["views"] = {{"error", "\"view\" must be an object"}};
        return;
    }
    json views = json::object();
    // A view that fails puts its error under its own name, and the others are still filled in.
    // `field` picks one member of the answer, as "svg" for a picture; null takes the whole answer.
    auto part = [&views](const char* name, const json& got, const char* field) {
        if (got.value("ok", true) == false) {
            views[name] = {{"error", got.value("error", "")}};
        } else {
            views[name] = field != nullptr ? got[field] : got;
        }
    };
    // Missing, null and false mean not asked for. Other values count as asked, even 0 or {}, so
    // the first object or an empty option set still gives a view.
    auto asked = [&view](const char* name) {
        const auto it = view.find(name);
        return it != view.end() && !it->is_null() && !(it->is_boolean() && !it->get<bool>());
    };
    if (asked("network")) part("network", Network(json::object()), nullptr);
    if (asked("patterns")) part("patterns", Patterns(json::object()), "sets");
    if (asked("object")) part("object", Object({{"object", view["object"]}}), nullptr);
    if (asked("children")) part("children", Children({{"parent", view["children"]}, {"limit", 100}}), nullptr);
    if (asked("diagram")) {
        json r = {{"kind", "network"}};
        if (view["diagram"].is_object() && view["diagram"].contains("note")) r["note"] = view["diagram"]["note"];
        part("diagram", PictureOfNetwork(r), "svg");
    }
    if (asked("regions")) {
        json r = view["regions"].is_object() ? view["regions"] : json::object();
        part("regions", PictureOfRegions(r), "svg");
    }
    if (asked("curve")) part("curve", PictureOfCurve(json::object()), "svg");
    if (asked("tract")) {
        json r = view["tract"].is_object() ? view["tract"] : json::object();
        // The option is taken out of a copy of the request, so the tract view comes in the same
        // form whatever the page sent.
        r.erase("binary");
        part("tract", Tract(r), nullptr);
    }
    answer["views"] = views;
}

}  // namespace NorvelStudio
