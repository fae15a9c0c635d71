#ifndef TESTS_TOPOVANE_TOPOVANEROUNDTRIP_H
#define TESTS_TOPOVANE_TOPOVANEROUNDTRIP_H

// The Topovane map as the subject of the random round-trip sessions
// (host/check/RoundTripSequence.h). Its document holds everything it learns
// from, the results of the last Upsweep and the schedule's step included:
// the original goes on as it is, nothing made alike, nothing left out.

#include "RoundTripSequence.h"
#include "TopovaneParadigm.h"

namespace roundtrip {

inline NorvelCheck::RoundTripSequence::Subject TopovaneSubject() {
    NorvelCheck::RoundTripSequence::Subject s;
    s.create = [] {
        return NorvelCheck::RoundTripSequence::Network(new Norvel::TopovaneParadigm,
                                                       [](Norvel::Paradigm* p) { delete p; });
    };
    s.align = [](Norvel::Paradigm&, Norvel::Paradigm&) { return std::string(); };
    return s;
}

}  // namespace roundtrip

#endif
