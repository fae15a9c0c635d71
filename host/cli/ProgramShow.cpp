// show: a network's objects and values as text.
#include "Document.h"
#include "NetworkDriver.h"
#include "NetworkView.h"
#include "Program.h"

namespace NorvelHost {

// Summary and matrices can be asked for together and are printed in that order; the listing
// appears only when neither is wanted.
int Program::Show(const CommandLine& line) {
    std::string error;
    directOutput_ = true;  // listed as it goes
    ParadigmModule::ParadigmPtr paradigm = LoadNetwork(line.net, line.lenient, error);
    if (!paradigm) return Fail(error);
    NetworkDriver driver(*paradigm);
    NetworkView view(*paradigm);
    const int digits = line.precisionGiven ? line.precision : kListingDigits;
    Norvel::IDX object(Norvel::kTypeGeneral, 0);
    // object starts as the whole network and stays so when no object is named; otherwise Find
    // fills it in.
    if (!line.object.empty() && !view.Find(line.object, object)) {
        return Fail(Document::DisplayName(line.net) + ": " + view.Error());
    }
    const bool whole = object.GetType() == Norvel::kTypeGeneral;
    if (line.summary) NetworkView::WriteSummary(out_, view.Summarize(&object), digits);
    if (line.weights && !ShowMatrices(view, driver, object, digits)) return Fail(view.Error());
    if (!line.summary && !line.weights) {
        // Only a listing of the whole network without --all is counted. A single object or --all
        // leaves 0, which cannot exceed the limit, so it is listed in full.
        const std::uint64_t values = whole && !line.all ? view.CountValues() : 0;
        if (values > NetworkView::kListingLimit) {
            // A listing of every value would bury what people look for first.
            driver.ListObject(out_, object, digits, 0, 0);
            NetworkView::WriteSummary(out_, view.Summarize(), digits);
            out_ << values << " nodes and weights, more than " << NetworkView::kListingLimit
                 << " to list. To see more: norvel show NET 'Layer(i)' or 'Tract(to,from)'\n"
                    "(one object), --weights (tracts as matrices), --all (every value).\n";
        } else {
            driver.ListObject(out_, object, digits);
        }
    }
    out_ << std::flush;
    // Asked before the stream state, so an interrupted listing is reported as interrupted and not
    // as an output error.
    if (Signalled()) return Interrupted(NothingWritten());
    return out_ ? kSuccess : Fail(StandardOutputErrorText());
}

// Collects the tracts first, then prints them. Returns false at the first matrix that cannot be
// written; the caller takes the reason from view.Error().
bool Program::ShowMatrices(NetworkView& view, NetworkDriver& driver, const Norvel::IDX& object, int digits) {
    // A tract alone; a layer: the tracts into it; the network: every tract.
    std::vector<Norvel::IDX> tracts;
    if (object.GetType() == Norvel::kTypeTract) tracts.push_back(object);
    // For a single tract this list is empty, so the loop below adds nothing to it. An object of
    // any other type leaves both lists empty: nothing is printed and the result is true.
    const std::vector<Norvel::IDX> layers = object.GetType() == Norvel::kTypeLayer
                                                ? std::vector<Norvel::IDX>{object}
                                            : object.GetType() == Norvel::kTypeGeneral
                                                ? driver.Children(Norvel::kTypeLayer, object)
                                                : std::vector<Norvel::IDX>{};
    for (const Norvel::IDX& layer : layers) {
        for (const Norvel::IDX& tract : driver.Children(Norvel::kTypeTract, layer)) tracts.push_back(tract);
    }
    for (std::size_t i = 0; i < tracts.size(); ++i) {
        // A blank line goes between matrices, not before the first or after the last.
        if (i > 0) out_ << '\n';
        if (!view.WriteMatrix(out_, tracts[i], digits)) return false;
    }
    return true;
}

}  // namespace NorvelHost
