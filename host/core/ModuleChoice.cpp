#include "ModuleChoice.h"

#include <algorithm>

#include "ParadigmModule.h"
#include "PluginLocator.h"
#include "norvel/IDX.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A cursor over the head of a document that may end anywhere.
struct Head {
    const char* p;
    const char* end;

    void SkipBlanks() {
        while (p < end && IsBlank(*p)) ++p;
    }
    bool Starts(const char* word) const {
        const std::size_t n = std::char_traits<char>::length(word);
        return static_cast<std::size_t>(end - p) >= n && std::equal(word, word + n, p);
    }
    // After `<Name`: the name ends at a blank, '/' or '>'.
    bool StartsTag(const char* name) const {
        const std::size_t n = std::char_traits<char>::length(name);
        if (!Starts(name) || static_cast<std::size_t>(end - p) <= n) return false;
        const char c = p[n];
        return IsBlank(c) || c == '>' || c == '/';
    }
    // The rest of a tag, from after its name to after its '>', quoted values
    // skipped whole; the attribute `Name`'s value into `name`. False when
    // the head ends first.
    bool Attributes(std::string& name) {
        name.clear();
        while (p < end) {
            SkipBlanks();
            if (p == end) return false;
            if (*p == '>') {
                ++p;
                return true;
            }
            if (*p == '/') {
                ++p;
                continue;
            }
            const char* key = p;
            while (p < end && !IsBlank(*p) && *p != '=' && *p != '>' && *p != '/') ++p;
            const std::string attribute(key, p);
            SkipBlanks();
            if (p == end) return false;
            if (*p != '=') continue;
            ++p;
            SkipBlanks();
            if (p == end) return false;
            if (*p != '"' && *p != '\'') continue;
            const char quote = *p++;
            const char* value = p;
            while (p < end && *p != quote) ++p;
            if (p == end) return false;
            if (attribute == "Name") name.assign(value, p);
            ++p;
        }
        return false;
    }
};

std::string List(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& i : items) text += (text.empty() ? "" : ", ") + i;
    return text;
}

std::string Describe(const ModuleChoice::Candidate& c) {
    const std::string name = PluginLocator::ModuleName(c.path);
    return c.paradigmName.empty() ? name : name + " (" + c.paradigmName + ")";
}

}  // namespace

bool ModuleChoice::GeneralNames(const char* data, std::size_t size, std::vector<std::string>& names) {
    names.clear();
    Head head{data, data + size};
    // A UTF-8 byte-order mark, as some editors write one.
    if (head.Starts("\xEF\xBB\xBF")) head.p += 3;
    head.SkipBlanks();
    if (!head.Starts("<") ) return false;
    ++head.p;
    if (!head.StartsTag("General")) return false;
    head.p += 7;
    std::string name;
    if (!head.Attributes(name)) return false;
    // Par elements, each with its end tag, until any other element.
    while (true) {
        head.SkipBlanks();
        if (head.Starts("</Par>")) {
            head.p += 6;
            continue;
        }
        if (!head.Starts("<")) return true;
        ++head.p;
        if (!head.StartsTag("Par")) return true;
        head.p += 3;
        if (!head.Attributes(name)) return true;
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
}

std::vector<ModuleChoice::Candidate> ModuleChoice::Survey(const std::vector<std::string>& paths) {
    std::vector<Candidate> result;
    for (const std::string& path : paths) {
        Candidate c;
        c.path = path;
        ParadigmModule module;
        ParadigmModule::ParadigmPtr paradigm;
        if (!module.Open(path) || !(paradigm = module.Create())) {
            c.error = module.Error();
        } else {
            c.paradigmName = paradigm->GetParadigmName();
            if (const auto* list = paradigm->GetParameterInfo(Norvel::kTypeGeneral, 0)) {
                for (const Norvel::ParInfo* p : *list) {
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
    std::vector<const Candidate*> fitting;
    std::vector<std::string> all;
    for (const Candidate& c : candidates) {
        if (!c.error.empty()) continue;
        all.push_back(Describe(c));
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
        std::vector<std::string> several;
        for (const Candidate* c : fitting) several.push_back(Describe(*c));
        error = "several installed paradigms have " + named + ": " + List(several) + "; name one with --plugin";
    }
    return false;
}

}  // namespace NorvelHost
