/*
 * Builds, trains, walks and saves small networks in whatever paradigm it is given, finding methods
 * and parameters through the catalogue instead of fixed numbers. Build comes first, since Learn
 * sets inputs on the nodes that Walk finds and Save writes out the result for the checks to
 * compare as text. The functions keep no state between calls: whatever they change is in the
 * paradigm passed in. ComputedResults and Without work as a pair, one naming the parameters that
 * ignore a write, the other cutting them from a document before a comparison.
 */
#include "KitNetwork.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace NorvelCheck {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

namespace {

IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
IDX Layer(ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }

// The number of the first method with this insertion number, or -1; callers must test for -1
// before casting to ULong.
long Inserting(const Catalogue& c, ULong insertion) {
    for (std::size_t i = 0; i < c.general.size(); ++i) {
        if (c.general[i].method && c.general[i].meta == insertion) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

// Returns how many of the three layers went in, so 0 also covers a catalogue with no layer method.
// Tracts that fail are not counted.
int KitNetwork::Build(Norvel::Paradigm& p, const Catalogue& c) {
    const long insertLayer = Inserting(c, Norvel::kInsertsLayer);
    if (insertLayer < 0) return 0;
    static const Norvel::Long kSizes[][2] = {{3, 2}, {2, 2}, {4, 1}};
    int made = 0;
    for (const auto& size : kSizes) {
        // The sizes are written into the method's own argument objects, which must happen before
        // ExecuteMethod. Arguments that are absent or not of kind Long are left as they are.
        ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[static_cast<std::size_t>(insertLayer)];
        for (ULong a = 0; a < 2; ++a) {
            ParInfo* argument = m->GetArgument(a);
            if (argument != nullptr && ParInfo::KindOf(argument->GetType()) == ParInfo::kLong) {
                argument->SetLong(size[a]);
            }
        }
        p.SetActiveObject(IDX());
        if (p.ExecuteMethod(static_cast<ULong>(insertLayer), General())) ++made;
    }
    const long insertTract = Inserting(c, Norvel::kInsertsTract);
    if (insertTract >= 0) {
        // The pair of layers reaches the method through the active object, so it is set before
        // each call. The slots 0 to 2 assume that the three insertions above filled them.
        for (const auto& t : {std::pair<ULong, ULong>{1, 0}, {2, 1}, {2, 0}}) {
            p.SetActiveObject(IDX(Norvel::kTypeTract, Layer(t.first), Layer(t.second)));
            p.ExecuteMethod(static_cast<ULong>(insertTract), General());
        }
    }
    // Leaves no tract selected for whatever the caller executes next.
    p.SetActiveObject(IDX());
    return made;
}

// False when a sweep is missing from the catalogue, cannot run or fails. The generator starts from
// the same constant on each call, so two networks with the same objects get the same inputs; Copy
// relies on this when it trains source and copy separately and compares them.
bool KitNetwork::Learn(Norvel::Paradigm& p, const Catalogue& c, int steps) {
    const long up = c.Number(c.general, "Upsweep");
    const long down = c.Number(c.general, "Downsweep");
    if (up < 0 || down < 0 || !p.CanExecuteMethod(static_cast<ULong>(up), General())) return false;
    std::uint32_t s = 2463534242u;
    std::string failure;
    // Walked once and reused for all steps, which holds as long as the sweeps add or remove no
    // objects.
    const std::vector<Object> objects = Walk(p, failure, 100000);
    for (int k = 0; k < steps; ++k) {
        // Every node's first real parameter (its activation, as a rule) at
        // random: the inputs of some layer among them.
        for (const Object& o : objects) {
            if (o.index.GetType() != Norvel::kTypeNode) continue;
            for (std::size_t j = 0; j < c.node.size(); ++j) {
                if (c.node[j].method || c.node[j].kind != ParInfo::kContinuous) continue;
                s ^= s << 13;
                s ^= s >> 17;
                s ^= s << 5;
                ParInfo v;
                // The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but
                // not including 1: s = 0x80000000 gives 8388608 / 16777216 = 0.5.
                v.SetContinuous(static_cast<double>(s >> 8) / 16777216.0);
                p.SetParameter(static_cast<ULong>(j), o.index, &v);
                break;
            }
        }
        if (!p.ExecuteMethod(static_cast<ULong>(up), General()) ||
            !p.ExecuteMethod(static_cast<ULong>(down), General())) {
            return false;
        }
    }
    return true;
}

// Lists each layer before its nodes, then its tracts, each followed by its connections. Pass
// `failure` in empty: any text in it ends the walk and empties the result.
std::vector<KitNetwork::Object> KitNetwork::Walk(Norvel::Paradigm& p, std::string& failure, std::size_t most) {
    std::vector<Object> objects;
    auto children = [&](IDX parent, ULong type) {
        std::vector<IDX> found;
        std::size_t steps = 0;
        for (IDX i = p.GetFirstObject(type, parent); !p.IsEndObject(i); p.NextObject(i)) {
            // The limit applies to the children of one type under one parent, not to the whole
            // network; it stops an iteration that never reaches its end object.
            if (++steps > most) {
                failure = "the walk of type " + std::to_string(type) + " under " + Name(parent) + " does not end";
                return found;
            }
            found.push_back(i);
        }
        return found;
    };
    for (const IDX& layer : children(General(), Norvel::kTypeLayer)) {
        if (!failure.empty()) break;
        objects.push_back({layer, Key(layer)});
        for (const IDX& node : children(layer, Norvel::kTypeNode)) objects.push_back({node, Key(node)});
        for (const IDX& tract : children(layer, Norvel::kTypeTract)) {
            objects.push_back({tract, Key(tract)});
            for (const IDX& c : children(tract, Norvel::kTypeConnection)) objects.push_back({c, Key(c)});
        }
    }
    // Also catches a failure under the last layer, which the test at the top of the loop no longer
    // sees; a partial list is never returned.
    if (!failure.empty()) objects.clear();
    return objects;
}

// An index alone repeats from layer to layer, so the key adds the parent or both ends: node 2 of
// layer 1 ends in ":2/1", a connection to node 1 of layer 2 from node 0 of layer 1 in "/2.1<1.0".
std::string KitNetwork::Key(const IDX& i) {
    std::string key = std::to_string(i.GetType()) + ":" + std::to_string(i.GetIndex());
    switch (i.GetType()) {
        case Norvel::kTypeNode: key += "/" + std::to_string(i.GetParentIndex().GetIndex()); break;
        case Norvel::kTypeTract:
        case Norvel::kTypeConnection:
            key += "/" + std::to_string(i.GetToLayerIndex().GetIndex()) + "." + std::to_string(i.GetToNodeIndex()) +
                   "<" + std::to_string(i.GetFromLayerIndex().GetIndex()) + "." +
                   std::to_string(i.GetFromNodeIndex());
            break;
        default: break;
    }
    return key;
}

std::string KitNetwork::Name(const IDX& i) {
    switch (i.GetType()) {
        case Norvel::kTypeGeneral: return "General";
        case Norvel::kTypeLayer: return "Layer(" + std::to_string(i.GetIndex()) + ")";
        case Norvel::kTypeNode:
            return "Node(" + std::to_string(i.GetIndex()) + ") of Layer(" +
                   std::to_string(i.GetParentIndex().GetIndex()) + ")";
        case Norvel::kTypeTract:
            return "Tract(" + std::to_string(i.GetToLayerIndex().GetIndex()) + "," +
                   std::to_string(i.GetFromLayerIndex().GetIndex()) + ")";
        case Norvel::kTypeConnection:
            return "Weight(" + std::to_string(i.GetToNodeIndex()) + "," + std::to_string(i.GetFromNodeIndex()) +
                   ") of Tract(" + std::to_string(i.GetToLayerIndex().GetIndex()) + "," +
                   std::to_string(i.GetFromLayerIndex().GetIndex()) + ")";
        default: return "an object of type " + std::to_string(i.GetType());
    }
}

// Seventeen digits tell any two different doubles apart, so equal text means equal values.
std::string KitNetwork::ValueText(const ParInfo& v) {
    switch (ParInfo::KindOf(v.GetType())) {
        case ParInfo::kLong: return std::to_string(v.GetLong());
        case ParInfo::kDiscrete: {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g level %u", v.GetDiscrete(), v.GetDiscreteLevel());
            return text;
        }
        case ParInfo::kContinuous: {
            const double x = v.GetContinuous();
            // One fixed spelling, so that two NaNs compare equal as text.
            if (std::isnan(x)) return "nan";
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", x);
            return text;
        }
        case ParInfo::kBoolean: return v.GetBoolean() ? "true" : "false";
        case ParInfo::kString: return "\"" + v.GetString() + "\"";
        default: return "(no value)";
    }
}

// Sets `value` to something other than `current` of the same kind; for a kind not listed it stays
// untouched.
void KitNetwork::Different(ULong kind, const ParInfo& current, ParInfo& value) {
    switch (kind) {
        case ParInfo::kLong: {
            const Norvel::Long x = current.GetLong();
            // Steps down at the maximum, where adding 1 would leave the range.
            value.SetLong(x == std::numeric_limits<Norvel::Long>::max() ? x - 1 : x + 1);
            return;
        }
        case ParInfo::kDiscrete:
            value.SetDiscrete(current.GetDiscrete() + 1.0, current.GetDiscreteLevel());
            return;
        case ParInfo::kContinuous: {
            const double x = current.GetContinuous();
            // 0.5 becomes 0.875. At 1e300 adding 0.375 would round back to the same number, and
            // NaN or infinity would not change either, so these become plain 0.375.
            value.SetContinuous(std::isfinite(x) && std::fabs(x) < 1e6 ? x + 0.375 : 0.375);
            return;
        }
        case ParInfo::kBoolean: value.SetBoolean(!current.GetBoolean()); return;
        case ParInfo::kString: value.SetString(current.GetString() + "k"); return;
        default: return;
    }
}

// With 17 digits a double survives the trip through text, so a difference between documents is not
// mere rounding.
std::string KitNetwork::Save(Norvel::Paradigm& p) {
    std::ostringstream out;
    out.precision(17);
    p.SaveNNML(General(), out);
    return out.str();
}

// A parameter counts when it accepts a write yet still reads as before. The writes stay in `p`, so
// callers pass a network they do not go on to compare.
std::vector<std::string> KitNetwork::ComputedResults(Norvel::Paradigm& p, const Catalogue& c) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < c.general.size(); ++j) {
        if (c.general[j].method || c.general[j].kind == 0 || !IsComputedResult(c.general[j].name)) continue;
        const ParInfo* v = p.GetParameter(static_cast<ULong>(j), General());
        if (v == nullptr) continue;
        // Kept as text, so the comparison does not depend on what `v` points to after the write.
        const std::string before = ValueText(*v);
        ParInfo other;
        Different(c.general[j].kind, *v, other);
        const bool accepted = p.SetParameter(static_cast<ULong>(j), General(), &other);
        const ParInfo* after = p.GetParameter(static_cast<ULong>(j), General());
        if (accepted && after != nullptr && ValueText(*after) == before) names.push_back(c.general[j].name);
    }
    return names;
}

// Removes the first element of each name through the end of its line; a name that does not occur
// changes nothing.
std::string KitNetwork::Without(const std::string& document, const std::vector<std::string>& names) {
    std::string text = document;
    for (const std::string& name : names) {
        const std::size_t at = text.find("<Par Name = \"" + name + "\"");
        if (at == std::string::npos) continue;
        text = text.substr(0, at) + text.substr(text.find('\n', at) + 1);
    }
    return text;
}

}  // namespace NorvelCheck
