/*
 * Runs a fixed list of checks on a paradigm module and reports each as passed, failed or skipped.
 * Run starts with the entry points and goes on to the others only if those pass, because the later
 * checks use the paradigm from Create without testing it for null. A check returns an empty string
 * when it passes and otherwise the first problem it meets, which RunCheck turns into a status. The
 * checks here work on paradigms they create themselves, so values written by one do not reach the
 * next.
 */
#include "ConformanceKit.h"

#include <map>
#include <set>

#include "KitNetwork.h"
#include "norvel/NorvelTypes.h"

namespace NorvelCheck {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

IDX General() { return IDX(Norvel::kTypeGeneral, 0); }

const char* TypeName(ULong type) {
    switch (type) {
        case Norvel::kTypeGeneral: return "General";
        case Norvel::kTypeLayer: return "Layer";
        case Norvel::kTypeTract: return "Tract";
        case Norvel::kTypeNode: return "Node";
        default: return "Connection";
    }
}

}  // namespace

// A null `missing` is stored as an empty string, which EntryPoints reads as "every function was
// found".
ConformanceKit::ConformanceKit(const Norvel::ModuleEntryPoints& entry, const char* missing)
    : entry_(entry), missing_(missing == nullptr ? "" : missing) {}

const std::vector<std::string>& ConformanceKit::CheckNames() {
    // The position of a name is the number RunCheck switches on, so a new check needs its name and
    // its case at the same place.
    static const std::vector<std::string> names = {
        "entry points", "catalogue", "enumeration", "parameters", "document round trip",
        "copy",         "random sessions", "hostile documents"};
    return names;
}

// The result is null when there is no create function or it gives null. The deleter travels with
// the pointer and deletes the paradigm when the Network goes out of scope.
ConformanceKit::Network ConformanceKit::Create() const {
    Norvel::Paradigm* p = entry_.create == nullptr ? nullptr : entry_.create();
    return Network(p, [](Norvel::Paradigm* q) { delete q; });
}

std::vector<ConformanceKit::Result> ConformanceKit::Run(const Options& options) const {
    std::vector<Result> results;
    const std::vector<std::string>& names = CheckNames();
    results.push_back(RunCheck(0, options));
    const bool entryPassed = results[0].status == Status::kPassed;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (!entryPassed) {
            // Skipped checks are still listed, so the results have one entry per name, in the
            // order of CheckNames.
            results.push_back({names[i], Status::kSkipped, "the module gives no paradigm to check"});
            continue;
        }
        results.push_back(RunCheck(i, options));
    }
    return results;
}

ConformanceKit::Result ConformanceKit::RunCheck(std::size_t i, const Options& options) const {
    // at() throws for a number beyond the names, so the default case below can only mean the last
    // check.
    Result r{CheckNames().at(i), Status::kPassed, std::string()};
    switch (i) {
        case 0: r.detail = EntryPoints(); break;
        case 1: r.detail = WellFormedCatalogue(); break;
        case 2: r.detail = Enumeration(); break;
        case 3: r.detail = Parameters(); break;
        case 4: r.detail = DocumentRoundTrip(); break;
        case 5:
            if (!copier_) {
                r.status = Status::kSkipped;
                r.detail = "a module's entry points make no copies; the tests check the class's copy";
                // Returns before the status is derived from `detail`, where this explanatory text
                // would count as a failure.
                return r;
            }
            r.detail = Copy();
            break;
        case 6: r.detail = RandomSessions(options); break;
        default: r.detail = HostileDocuments(); break;
    }
    r.status = r.detail.empty() ? Status::kPassed : Status::kFailed;
    return r;
}

// The eight functions, the versions of the interfaces this host was built
// with, texts that exist, and paradigms that are objects of their own.
std::string ConformanceKit::EntryPoints() const {
    // Comes first because the function pointers below are called without a null test.
    if (!missing_.empty()) return "the module does not export " + missing_;
    // Versions are compared before any paradigm is made, since calling an object built for another
    // interface through this host's class would be undefined.
    if (entry_.paradigmsVersion() != Norvel::kParadigmsVersion) {
        return "GetParadigmsVersion gives " + std::to_string(entry_.paradigmsVersion()) + ", this host's is " +
               std::to_string(Norvel::kParadigmsVersion);
    }
    if (entry_.componentsVersion() != Norvel::kComponentsVersion) return "GetComponentsVersion is not this host's";
    if (entry_.norvelCoreVersion() != Norvel::kNorvelCoreVersion) return "GetNorvelCoreVersion is not this host's";
    if (entry_.description() == nullptr || *entry_.description() == '\0') return "GetDescription gives no text";
    if (entry_.reference() == nullptr) return "GetReference gives null, not a text";
    if (entry_.author() == nullptr) return "GetParadigmAuthor gives null, not a text";
    // Both paradigms are alive at once, so equal addresses can only mean one shared object. Had
    // the first been deleted already, the allocator could have handed out its address again.
    Network a = Create();
    Network b = Create();
    if (!a || !b) return "CreateParadigm gives null";
    if (a.get() == b.get()) return "CreateParadigm gives the same object twice";
    return std::string();
}

// What a host and the document reader rely on: a list for every type,
// entries named once, methods on the General object with arguments that
// hold values, one creating method per insertion number, and the arguments
// of a creating method named as the parameters of what it creates.
std::string ConformanceKit::WellFormedCatalogue() const {
    Network p = Create();
    for (ULong type : Catalogue::kTypes) {
        const auto* list = p->GetParameterInfo(type, 0);
        if (list == nullptr) return std::string("no parameter list for the ") + TypeName(type) + " object";
        // Started anew for each type: a name may occur on both a layer and a node, but not twice
        // on one of them.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const ParInfo* e = (*list)[i];
            const std::string where = std::string(TypeName(type)) + " entry " + std::to_string(i);
            if (e == nullptr) return where + " is null";
            if (e->GetName().empty()) return where + " has no name";
            if (!seen.insert(e->GetName()).second) {
                return where + " \"" + e->GetName() + "\" repeats a name: documents name values by it";
            }
            if (e->IsMethod() && type != Norvel::kTypeGeneral) {
                return where + " \"" + e->GetName() + "\" is a method: hosts execute methods on the General object";
            }
            for (const ParInfo* a : *e->GetArguments()) {
                if (a == nullptr || a->IsMethod() || ParInfo::KindOf(a->GetType()) == 0) {
                    return where + " \"" + e->GetName() + "\" has an argument that holds no value";
                }
            }
        }
    }
    // Read only after the loop has ruled out null lists and null entries. An entry's position here
    // is also its position in the paradigm's own list, which the lookup of `method` below depends
    // on.
    const Catalogue c = Catalogue::Of(*p);
    std::map<ULong, std::string> creating;
    for (const Catalogue::Entry& e : c.general) {
        if (!e.method || e.meta < Norvel::kInsertsModel || e.meta > Norvel::kInsertsConnection) continue;
        // emplace keeps the name already stored, so the message gives the earlier method first and
        // the repeating one second.
        if (!creating.emplace(e.meta, e.name).second) {
            return "\"" + creating[e.meta] + "\" and \"" + e.name + "\" both carry insertion number " +
                   std::to_string(e.meta) + ": a document's reader takes the first";
        }
    }
    for (const auto& [insertion, name] : creating) {
        // Only methods that create layers or tracts have their arguments compared with parameters;
        // the other insertion numbers are checked for duplicates alone.
        if (insertion != Norvel::kInsertsLayer && insertion != Norvel::kInsertsTract) continue;
        const std::vector<Catalogue::Entry>& row = c.Row(insertion == Norvel::kInsertsLayer ? Norvel::kTypeLayer
                                                                                             : Norvel::kTypeTract);
        const auto* list = p->GetParameterInfo(Norvel::kTypeGeneral, 0);
        // Number cannot give -1 here, as `name` was taken from c.general, and the names there are
        // already known to be unique.
        const ParInfo* method = (*list)[static_cast<std::size_t>(c.Number(c.general, name))];
        for (const ParInfo* a : *method->GetArguments()) {
            if (c.Number(row, a->GetName()) < 0) {
                return "the argument \"" + a->GetName() + "\" of \"" + name +
                       "\" is no parameter of what it creates: a document cannot give it";
            }
        }
    }
    for (ULong type : Catalogue::kTypes) {
        const std::vector<std::string>* subtypes = p->GetObjectSubtypeInfo(type);
        if (subtypes == nullptr || subtypes->empty() || (*subtypes)[0] != "Normal") {
            return std::string("the ") + TypeName(type) + " object has no subtype 0 \"Normal\" (InitNormal)";
        }
    }
    return std::string();
}

// Every object once, and ExistsObject true exactly for the objects walked,
// over every index near the network's.
std::string ConformanceKit::Enumeration() const {
    Network p = Create();
    const Catalogue c = Catalogue::Of(*p);
    KitNetwork::Build(*p, c);
    std::string failure;
    const std::vector<KitNetwork::Object> objects = KitNetwork::Walk(*p, failure);
    if (!failure.empty()) return failure;
    std::set<std::string> walked;
    ULong slots = 0, nodes = 0;
    for (const KitNetwork::Object& o : objects) {
        if (!walked.insert(o.key).second) return KitNetwork::Name(o.index) + " is walked twice";
        IDX i = o.index;
        if (!p->ExistsObject(i)) return KitNetwork::Name(o.index) + " is walked, but ExistsObject denies it";
        // Slots are counted by highest index, not by number of layers, so gaps are probed too:
        // layers at 0, 2 and 3 give slots = 4, and slot 1 must then be reported as absent.
        if (i.GetType() == Norvel::kTypeLayer) slots = std::max(slots, i.GetIndex() + 1);
        // The largest node count of any layer serves for all of them, so smaller layers are probed
        // further past their end.
        if (i.GetType() == Norvel::kTypeNode) nodes = std::max(nodes, i.GetIndex() + 1);
    }
    IDX none;
    if (!p->IsEndObject(none)) return "IsEndObject of the None index is false";
    IDX general = General();
    if (!p->ExistsObject(general)) return "the General object does not exist";
    // Indices one past every end: layers and nodes, tracts between any two
    // of those slots, connections of every tract walked.
    auto agrees = [&](IDX i) -> std::string {
        const bool exists = p->ExistsObject(i);
        if (exists == (walked.count(KitNetwork::Key(i)) != 0)) return std::string();
        return KitNetwork::Name(i) + (exists ? " exists but is not walked" : " is walked but does not exist");
    };
    // The bounds are inclusive to reach one index past the end. With slots = 4 and nodes = 6 this
    // probes 5 layers, 7 nodes in each and 5 x 5 = 25 tracts.
    for (ULong s = 0; s <= slots; ++s) {
        const IDX layer(Norvel::kTypeLayer, s, General());
        std::string a = agrees(layer);
        if (!a.empty()) return a;
        for (ULong n = 0; n <= nodes; ++n) {
            a = agrees(IDX(Norvel::kTypeNode, n, layer));
            if (!a.empty()) return a;
        }
        // `f` also takes the value of `s`, so tracts from a layer to itself are covered.
        for (ULong f = 0; f <= slots; ++f) {
            a = agrees(IDX(Norvel::kTypeTract, layer, IDX(Norvel::kTypeLayer, f, General())));
            if (!a.empty()) return a;
        }
    }
    for (const KitNetwork::Object& o : objects) {
        if (o.index.GetType() != Norvel::kTypeTract) continue;
        // `r` counts nodes of the receiving layer and `s` those of the sending one. With nodes = 6
        // that is 49 connections for each tract.
        for (ULong r = 0; r <= nodes; ++r) {
            for (ULong s = 0; s <= nodes; ++s) {
                IDX c(Norvel::kTypeConnection, o.index.GetToLayerIndex(), r, o.index.GetFromLayerIndex(), s);
                c.SetParentIndex(o.index);
                const std::string a = agrees(c);
                if (!a.empty()) return a;
            }
        }
    }
    return std::string();
}

// Each value of every object, written with a value of its kind that
// differs: an accepted write reads back (but for a "TSE" the paradigm
// computes alone), and a refused one leaves the value as it was.
std::string ConformanceKit::Parameters() const {
    Network p = Create();
    const Catalogue c = Catalogue::Of(*p);
    KitNetwork::Build(*p, c);
    std::string failure;
    std::vector<KitNetwork::Object> objects = KitNetwork::Walk(*p, failure);
    if (!failure.empty()) return failure;
    // Put in front so that the General object's own values get the same test as those of the
    // walked objects.
    objects.insert(objects.begin(), KitNetwork::Object{General(), "General"});
    for (const KitNetwork::Object& o : objects) {
        const std::vector<Catalogue::Entry>& row = c.Row(o.index.GetType());
        for (std::size_t j = 0; j < row.size(); ++j) {
            // Methods and entries of kind 0 hold no value that could be written and read back.
            if (row[j].method || row[j].kind == 0) continue;
            const std::string what = "\"" + row[j].name + "\" of " + KitNetwork::Name(o.index);
            // Positions in the row serve as parameter numbers, because Catalogue::Of adds an entry
            // for each list element, even a null one.
            const ULong number = static_cast<ULong>(j);
            const ParInfo* got = p->GetParameter(number, o.index);
            if (got == nullptr) return what + " cannot be read";
            // A copy, because the object behind `got` belongs to the paradigm and may change with
            // the write or the next read.
            const ParInfo before = *got;
            ParInfo value;
            KitNetwork::Different(row[j].kind, before, value);
            // Written values are not put back, so later parameters are tested on a network that
            // already holds the earlier changes.
            const bool accepted = p->SetParameter(number, o.index, &value);
            const ParInfo* after = p->GetParameter(number, o.index);
            if (after == nullptr) return what + " cannot be read after a write";
            // Read whether or not the write was accepted, since both outcomes make a promise about
            // the value. Values are compared through their text form.
            const std::string now = KitNetwork::ValueText(*after);
            if (!accepted) {
                if (now == KitNetwork::ValueText(before)) continue;
                return what + ": a refused write changed it from " + KitNetwork::ValueText(before) + " to " + now;
            }
            // A computed result may ignore an accepted write, but may not turn into something
            // else. If it was 0 and 1 is written, reading 0 or 1 passes and reading 2 fails below.
            const bool computed = o.index.GetType() == Norvel::kTypeGeneral && KitNetwork::IsComputedResult(row[j].name);
            if (computed && now == KitNetwork::ValueText(before)) continue;
            if (now != KitNetwork::ValueText(value)) {
                return what + " was written " + KitNetwork::ValueText(value) + " and reads " + now;
            }
        }
    }
    return std::string();
}

}  // namespace NorvelCheck
