#ifndef TESTS_PLUGIN_RETROVANEROUNDTRIP_H
#define TESTS_PLUGIN_RETROVANEROUNDTRIP_H

// The Retrovane network as the subject of the random round-trip sessions
// (host/check/RoundTripSequence.h). Its document holds everything but two
// things, which the original is made alike in before the two networks go
// on: the momentum terms (the original forgets them), and "Width" and
// "Height" written as parameters where they no longer describe the layer's
// nodes (the document holds the shape of the nodes; the copy is given the
// original's values). "TSE" reads the last learning step's error, which a
// loaded network has not made.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RetrovaneInspector.h"
#include "RetrovaneParadigm.h"
#include "RoundTripSequence.h"

namespace roundtrip {

inline std::string AlignRetrovane(Norvel::Paradigm& originalParadigm, Norvel::Paradigm& copy) {
    using P = Norvel::RetrovaneParadigm;
    auto& original = static_cast<P&>(originalParadigm);
    Norvel::RetrovaneInspector::ForgetMomentum(original);
    std::vector<Norvel::NetLayer>& layers = Norvel::RetrovaneInspector::Layers(original);
    for (Norvel::ULong slot = 0; slot < layers.size(); ++slot) {
        const Norvel::NetLayer& l = layers[slot];
        if (l.activations.empty()) continue;
        const bool describes = l.width >= 0 && l.height >= 0 &&
                               static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height) ==
                                   l.activations.size();
        const Norvel::IDX layer = NorvelCheck::RoundTripSequence::Layer(slot);
        for (Norvel::ULong number : {P::kWidth, P::kHeight}) {
            const Norvel::Long want = number == P::kWidth ? l.width : l.height;
            const Norvel::ParInfo* got = copy.GetParameter(number, layer);
            if (got == nullptr) return "layer " + std::to_string(slot) + " is missing in the copy";
            if (got->GetLong() == want) continue;
            if (describes) {
                return "layer " + std::to_string(slot) + ": parameter " + std::to_string(number) + " is " +
                       std::to_string(got->GetLong()) + " in the copy, " + std::to_string(want) + " in the original";
            }
            Norvel::ParInfo v;
            v.SetLong(want);
            copy.SetParameter(number, layer, &v);
        }
    }
    return std::string();
}

inline NorvelCheck::RoundTripSequence::Subject RetrovaneSubject() {
    NorvelCheck::RoundTripSequence::Subject s;
    s.create = [] {
        return NorvelCheck::RoundTripSequence::Network(new Norvel::RetrovaneParadigm,
                                                       [](Norvel::Paradigm* p) { delete p; });
    };
    s.align = AlignRetrovane;
    s.unsavedResults = {"TSE"};
    return s;
}

}  // namespace roundtrip

#endif
