#ifndef NORVEL_HOST_MODULECHOICE_H
#define NORVEL_HOST_MODULECHOICE_H

#include <cstddef>
#include <string>
#include <vector>

namespace NorvelHost {

// Which installed module a document belongs to. A document does not name its
// paradigm; its General element names the paradigm's General parameters, and
// the document belongs to the module whose catalogue has every one of them.
class ModuleChoice {
public:
    // How much of a document's beginning is read to find its General
    // parameters (they come before any other element).
    static constexpr std::size_t kHeadBytes = 64 * 1024;

    // The names of the General parameters that the document beginning with
    // `data` gives before its first other element. False when the text does
    // not begin with a General element (it is not a document, or a damaged
    // one, which the loader then describes).
    static bool GeneralNames(const char* data, std::size_t size, std::vector<std::string>& names);

    // One installed module as the choice sees it.
    struct Candidate {
        std::string path;
        std::string paradigmName;                // "" when the module could not be opened
        std::vector<std::string> generalNames;  // its catalogue's General parameters
        std::string error;                       // why it could not be opened
    };
    // Opens every module of `paths` and reads its catalogue.
    static std::vector<Candidate> Survey(const std::vector<std::string>& paths);

    // The module among `candidates` whose catalogue has every name of
    // `names`. False, with `error` naming the candidates, when none or
    // several have them; `document` names the document in the message.
    static bool Choose(const std::vector<Candidate>& candidates, const std::vector<std::string>& names,
                       const std::string& document, std::string& chosen, std::string& error);
};

}  // namespace NorvelHost

#endif
