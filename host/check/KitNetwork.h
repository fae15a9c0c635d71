#ifndef NORVEL_CHECK_KITNETWORK_H
#define NORVEL_CHECK_KITNETWORK_H

// What the conformance kit's checks share: a small network built through
// the catalogue's own methods, the objects its walk gives, and values to
// write that differ from a parameter's current one.

#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "norvel/Paradigm.h"

namespace NorvelCheck {

struct KitNetwork {
    // An object as the walk gave it, and its key: all parts of its index.
    struct Object {
        Norvel::IDX index;
        std::string key;
    };

    // Builds up to three layers (3x2, 2x2, 4x1 where the inserting method
    // takes whole arguments, else its defaults) and the tracts 0->1, 1->2
    // and 0->2 where a tract-inserting method exists. The layers made.
    static int Build(Norvel::Paradigm& p, const Catalogue& c);

    // A few learning steps from random inputs, where the catalogue has
    // "Upsweep" and "Downsweep" and the network can run them; whether it did.
    static bool Learn(Norvel::Paradigm& p, const Catalogue& c, int steps);

    // Every object of the walk from the General object down, in walk order;
    // empty with `failure` set when a walk does not end within `most`.
    static std::vector<Object> Walk(Norvel::Paradigm& p, std::string& failure, std::size_t most = 1000000);

    static std::string Key(const Norvel::IDX& i);
    static std::string Name(const Norvel::IDX& i);

    // The value of a descriptor as text, kind by kind, to compare and show.
    static std::string ValueText(const Norvel::ParInfo& v);
    // A value of `kind` that differs from `current`'s.
    static void Different(Norvel::ULong kind, const Norvel::ParInfo& current, Norvel::ParInfo& value);

    static std::string Save(Norvel::Paradigm& p);

    // "TSE", the host's name for the last pattern's error, where the
    // paradigm computes it alone: a write is accepted and does not set it.
    // No load can set it either, so that the documents of a network and of
    // its loaded copy differ in it once the network learnt. Every other
    // value must read back what was written.
    static std::vector<std::string> ComputedResults(Norvel::Paradigm& fresh, const Catalogue& c);
    static bool IsComputedResult(const std::string& name) { return name == "TSE"; }
    // The document without the lines of the General values named.
    static std::string Without(const std::string& document, const std::vector<std::string>& names);
};

}  // namespace NorvelCheck

#endif
