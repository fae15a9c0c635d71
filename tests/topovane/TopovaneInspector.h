#ifndef TESTS_TOPOVANE_TOPOVANEINSPECTOR_H
#define TESTS_TOPOVANE_TOPOVANEINSPECTOR_H

// White-box access to a TopovaneParadigm's model, for tests.

#include <vector>

#include "TopovaneParadigm.h"

namespace Norvel {

struct TopovaneInspector {
    static std::vector<MapLayer>& Layers(TopovaneParadigm& p) { return p.layers; }
    // Whether the learning step runs the AVX kernels; switched off, the
    // baseline kernels run on any processor.
    static bool Avx(const TopovaneParadigm& p) { return p.avx; }
    static void SetAvx(TopovaneParadigm& p, bool on) { p.avx = on; }
};

}  // namespace Norvel

#endif
