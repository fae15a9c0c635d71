/*
 * Finds the module for a document by comparing parameter names. GeneralNames reads them from the
 * document's head, Survey opens each installed module and collects the names in its catalogue, and
 * Choose accepts the one module that has all of the document's names. The results pass between the
 * three steps as plain values; no module stays open after Survey.
 */
#include "ModuleChoice.h"

#include <algorithm>

#include "NnmlGrammar.h"
#include "ParadigmModule.h"
#include "PluginLocator.h"
#include "norvel/IDX.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

namespace {

// The text of the next tag from `p` on, between '<' and '>' as the reader
// takes it (line ends dropped); false when the head ends first or text
// other than blanks comes before it.
bool NextTag(const char*& p, const char* end, std::string& text) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    // On any false return p has already moved, so the caller cannot retry from the same tag.
    if (p == end || *p != '<') return false;
    text.clear();
    for (++p; p < end; ++p) {
        if (*p == '>') {
            ++p;
            return true;
        }
        if (!Norvel::Nnml::DroppedInTag(*p)) text += *p;
        // Bounds the memory a '<' without its '>' can take; dropped characters do not count.
        if (text.size() > Norvel::Nnml::kMaxTextLength) return false;
    }
    return false;
}

std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
    return text;
}

std::string Describe(const ModuleChoice::Candidate& c) {
    const std::string name = PluginLocator::ModuleName(c.path);
    // The name falls back to the module's alone when its catalogue gave no paradigm name.
    return c.paradigmName.empty() ? name : name + " (" + c.paradigmName + ")";
}

}  // namespace

bool ModuleChoice::GeneralNames(const char* data, std::size_t size, std::vector<std::string>& names) {
    // Cleared first, so a false return leaves no names from an earlier call.
    names.clear();
    const char* p = data;
    const char* end = data + size;
    // A UTF-8 byte-order mark, as some editors write one.
    if (size >= 3 && std::equal(p, p + 3, "\xEF\xBB\xBF")) p += 3;
    // Read with the reader's grammar: the outermost tag opens General, then
    // Par lines, each with its end, until any other tag.
    std::string text;
    // Text that is no element tag, another element type, or a list of General elements all mean
    // the head is not a document's.
    Norvel::Nnml::ElementTag tag;
    if (!NextTag(p, end, text) || !Norvel::Nnml::ReadElementTag(text, tag) || tag.type != Norvel::kTypeGeneral ||
        tag.isList) {
        return false;
    }
    // Tells RoleOf whether a Par line still waits for its end, since a tag's role depends on what
    // came before it.
    bool parPending = false;
    Norvel::Nnml::ParLine par;
    // Also ends when the head breaks off inside a tag; the names found so far stand and the result
    // is still true.
    while (NextTag(p, end, text)) {
        const Norvel::Nnml::TagRole role = Norvel::Nnml::RoleOf(text, parPending, par);
        if (role == Norvel::Nnml::TagRole::kPar) {
            // Each name is kept once, in the order of first appearance.
            if (!par.name.empty() && std::find(names.begin(), names.end(), par.name) == names.end()) {
                names.push_back(par.name);
            }
            parPending = true;
        } else if (role == Norvel::Nnml::TagRole::kParEnd) {
            parPending = false;
        } else {
            break;
        }
    }
    return true;
}

std::vector<ModuleChoice::Candidate> ModuleChoice::Survey(const std::vector<std::string>& paths) {
    std::vector<Candidate> result;
    for (const std::string& path : paths) {
        Candidate c;
        c.path = path;
        ParadigmModule module;
        ParadigmModule::ParadigmPtr paradigm;
        // Create runs only after Open succeeded, and module.Error() explains a failure of either.
        // The failed module stays in the result with its error, and the survey goes on.
        if (!module.Open(path) || !(paradigm = module.Create())) {
            c.error = module.Error();
        } else {
            c.paradigmName = paradigm->GetParadigmName();
            if (const auto* list = paradigm->GetParameterInfo(Norvel::kTypeGeneral, 0)) {
                for (const Norvel::ParInfo* p : *list) {
                    // The catalogue's list may hold null entries and methods; only parameters can
                    // match a document's names.
                    if (p != nullptr && p->IsParameter()) c.generalNames.push_back(p->GetName());
                }
            }
        }
        paradigm.reset();  // before its module closes
        result.push_back(std::move(c));
    }
    return result;
}

bool ModuleChoice::Choose(const std::vector<Candidate>& candidates, const std::vector<std::string>& names,
                          const std::string& document, std::string& chosen, std::string& error) {
    // Points into `candidates`, so nothing is copied until the choice is made.
    std::vector<const Candidate*> fitting;
    std::vector<std::string> all;
    for (const Candidate& c : candidates) {
        if (!c.error.empty()) continue;
        all.push_back(Describe(c));
        // Extra names in the catalogue do no harm: a document with A and B fits a module with A, B
        // and C, but not one with A and C. With no names at all, every module that opened fits.
        const bool fits = std::all_of(names.begin(), names.end(), [&c](const std::string& n) {
            return std::find(c.generalNames.begin(), c.generalNames.end(), n) != c.generalNames.end();
        });
        if (fits) fitting.push_back(&c);
    }
    if (fitting.size() == 1) {
        chosen = fitting[0]->path;
        return true;
    }
    const std::string named = "the General parameters of " + document + " (" + List(names) + ")";
    if (fitting.empty()) {
        error = "no installed paradigm has " + named + "; installed: " + (all.empty() ? "none" : List(all)) +
                "; name the module with --plugin";
    } else {
        // An ambiguous document is left to the user rather than given to the first fitting module.
        std::vector<std::string> several;
        for (const Candidate* c : fitting) several.push_back(Describe(*c));
        error = "several installed paradigms have " + named + ": " + List(several) + "; name one with --plugin";
    }
    return false;
}

}  // namespace NorvelHost
