#ifndef TESTS_PLUGIN_RETROVANEINSPECTOR_H
#define TESTS_PLUGIN_RETROVANEINSPECTOR_H

// White-box access to a RetrovaneParadigm's model, for tests and fuzz
// targets; no test framework needed.

#include <cstdint>
#include <vector>

#include "RetrovaneParadigm.h"

namespace Norvel {

struct RetrovaneInspector {
    static std::vector<NetLayer>& Layers(RetrovaneParadigm& p) { return p.layers; }
    // The tracts as the learning rule defines them, with every change made:
    // through the engine's accessors, as the paradigm reaches them.
    static const TractStore& Tracts(RetrovaneParadigm& p) { return p.sweeps.Tracts(p.layers); }
    static TractStore& EditTracts(RetrovaneParadigm& p) { return p.sweeps.EditTracts(p.layers); }
    static std::vector<Long>& Order(RetrovaneParadigm& p) { return p.layerOrder; }
    static bool OrderValid(RetrovaneParadigm& p) { return p.layerOrderValid; }
    static double Tse(RetrovaneParadigm& p) { return p.tse; }
    static std::uint64_t TractValues(RetrovaneParadigm& p) { return p.sweeps.TractValues(); }
    static std::uint64_t CountTractValues(RetrovaneParadigm& p) { return Tracts(p).CountValues(); }
    // Whether the paradigm walks its largest tracts with the AVX kernel; it
    // may be switched off to test the baseline kernels on any processor.
    static bool AvxKernels(RetrovaneParadigm& p) { return p.sweeps.AvxKernels(); }
    static void SetAvxKernels(RetrovaneParadigm& p, bool on) { p.sweeps.UseAvxKernels(on); }

    // Clears the momentum terms, the learning history that a document does
    // not hold: the paradigm then learns on as one loaded from its document.
    static void ForgetMomentum(RetrovaneParadigm& p) {
        for (NetLayer& layer : Layers(p)) {
            for (double& change : layer.biasChanges) change = 0.0;
        }
        TractStore& tracts = EditTracts(p);
        for (ULong t = 0; t < tracts.Slots(); ++t) {
            for (TractStore::Entry& e : tracts.Into(t)) {
                for (ULong r = 0; r < e.tract.Rows(); ++r) {
                    for (ULong s = 0; s < e.tract.Cols(); ++s) e.tract.Change(r, s) = 0.0;
                }
            }
        }
    }
};

}  // namespace Norvel

#endif
