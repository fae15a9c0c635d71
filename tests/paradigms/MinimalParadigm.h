/*
 * Gives tests a paradigm with no objects to walk: every index counts as the end, and pattern calls
 * go on to the base class. GetFirstObject keeps its last arguments, so a test can see what was
 * asked.
 */
#ifndef NORVEL_TESTS_MINIMALPARADIGM_H
#define NORVEL_TESTS_MINIMALPARADIGM_H

#include "norvel/Paradigm.h"

namespace Norvel {

// Overrides only the pure operations, with empty answers.
class MinimalParadigm : public Paradigm {
public:
    bool IsEndObject(IDX&) override { return true; }
    void NextObject(IDX&) override {}
    IDX GetFirstObject(ULong type, IDX& parent) override {
        lastFirstType = type;
        lastFirstParent = parent;
        return IDX(kTypeGeneral, 0);
    }
    void GetPattern(IDX& layer, PatternSet& pattern) override { Paradigm::GetPattern(layer, pattern); }
    void SetPattern(IDX& layer, PatternSet& pattern) override { Paradigm::SetPattern(layer, pattern); }

    // Stays 99 until GetFirstObject is called.
    ULong lastFirstType = 99;
    IDX lastFirstParent;
};

}  // namespace Norvel

#endif
