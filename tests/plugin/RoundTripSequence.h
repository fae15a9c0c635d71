#ifndef TESTS_PLUGIN_ROUNDTRIPSEQUENCE_H
#define TESTS_PLUGIN_ROUNDTRIPSEQUENCE_H

// A random session of a host with a Retrovane network, and the property that
// a network saved at 17 digits comes back as itself. The session runs on an
// original network; its document is loaded into a new paradigm and saved
// again, and the two documents must be the same but for the "TSE" line (a
// loaded network has not learnt yet). Then both networks go on with the same
// further operations and three learning steps, from the same generator state,
// and must answer every one alike and end with the same document.
//
// What a document does not hold is made alike first, as the format
// defines it: the momentum terms (the original forgets them), and "Width"
// and "Height" written as parameters where they no longer describe the
// layer's nodes (the document holds the shape of the nodes; the copy is
// given the original's values).
//
// The choices come from a seeded generator in the test suite and from the
// fuzzer's bytes in the fuzz target; no test framework is needed.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RetrovaneInspector.h"
#include "RetrovaneParadigm.h"

namespace roundtrip {

using Norvel::IDX;
using Norvel::Long;
using Norvel::ParInfo;
using Norvel::RetrovaneParadigm;
using Norvel::ULong;

class RoundTripSequence {
public:
    using P = RetrovaneParadigm;

    // Where the choices come from.
    class Choices {
    public:
        virtual ~Choices() = default;
        // A number in [0, n), n > 0.
        virtual ULong Below(ULong n) = 0;
        // True once a finite source has given all it has; ends a sequence.
        virtual bool Exhausted() const { return false; }
    };

    // One thing a host does.
    struct Operation {
        enum Kind : std::uint8_t { kExecute, kCanExecute, kSet, kGet };
        Kind kind = kExecute;
        ULong number = 0;  // method or parameter
        IDX active;        // made the active object before a method
        IDX object;        // a method's object, or the object of a parameter
        Long width = 0;    // the arguments of a sizing method
        Long height = 0;
        Long whole = 0;     // the value of a long or boolean parameter
        double real = 0.0;  // the value of a real parameter
    };

    // Slots and nodes that operations name: a few more than sequences make,
    // so that objects that do not exist are named as well.
    static constexpr ULong kSlots = 6;
    static constexpr ULong kNodes = 5;

    std::vector<Operation> before;  // on the original, before it is saved
    std::vector<Operation> after;   // on both, after the load

    // A sequence of up to `most` operations in all.
    static RoundTripSequence Generate(Choices& c, std::size_t most) {
        RoundTripSequence s;
        const std::size_t total = c.Below(static_cast<ULong>(most) + 1);
        const std::size_t split = c.Below(static_cast<ULong>(total) + 1);
        for (std::size_t i = 0; i < total && !c.Exhausted(); ++i) {
            (i < split ? s.before : s.after).push_back(Draw(c));
        }
        return s;
    }

    // The first way in which the property fails, or empty.
    std::string Check() const {
        RetrovaneParadigm original;
        original.SetSeed(1);
        for (const Operation& op : before) Apply(original, op);
        std::string saved;
        if (!Save(original, saved)) return "the original does not save";

        RetrovaneParadigm copy;
        copy.SetSeed(2);
        std::istringstream in(saved);
        const Long end = copy.LoadNNML(General(), in);
        const Long whole = static_cast<Long>(saved.rfind('>') + 1);
        if (end != whole) {
            return "the load stops at " + std::to_string(end) + " of " + std::to_string(whole) + " bytes\n" + saved;
        }
        std::string again;
        if (!Save(copy, again)) return "the copy does not save";
        if (WithoutTse(again) != WithoutTse(saved)) return "the copy's document differs\n" + Difference(saved, again);

        Norvel::RetrovaneInspector::ForgetMomentum(original);
        const std::string shapes = AlignShapes(original, copy);
        if (!shapes.empty()) return shapes;
        original.SetSeed(3);
        copy.SetSeed(3);
        // The operations drawn, then a few learning steps in any case.
        std::vector<Operation> further = after;
        for (int step = 0; step < 3; ++step) {
            for (ULong method : {P::kUpsweep, P::kDownsweep}) {
                Operation op;
                op.number = method;
                op.object = General();
                further.push_back(op);
            }
        }
        bool learnt = false;
        for (std::size_t i = 0; i < further.size(); ++i) {
            const Operation& op = further[i];
            const Outcome a = Apply(original, op);
            Outcome b = Apply(copy, op);
            // "TSE" reads the last learning step's error, which a loaded
            // network has not made.
            if (!learnt && op.kind == Operation::kGet && op.object.GetType() == Norvel::kTypeGeneral &&
                op.number == P::kTSE) {
                b.value = a.value;
            }
            if (!(a == b)) {
                return "operation " + std::to_string(i) + " after the load (" + Text(op) + "): the original gives " +
                       a.Text() + ", the copy " + b.Text();
            }
            learnt = learnt || Learns(original, op, a);
        }
        std::string first, second;
        if (!Save(original, first) || !Save(copy, second)) return "a network does not save after the load";
        if (learnt ? first != second : WithoutTse(first) != WithoutTse(second)) {
            return "the documents differ after the load\n" + Difference(first, second);
        }
        return std::string();
    }

    // The smallest sequence found, by removing operations, that still fails.
    RoundTripSequence Shrunk() const {
        RoundTripSequence s = *this;
        for (std::size_t chunk = std::max<std::size_t>(1, (before.size() + after.size()) / 2);;) {
            bool removed = false;
            for (int part = 0; part < 2; ++part) {
                for (std::size_t at = 0;;) {
                    std::vector<Operation>& ops = part == 0 ? s.before : s.after;
                    if (at >= ops.size()) break;
                    RoundTripSequence t = s;
                    std::vector<Operation>& cut = part == 0 ? t.before : t.after;
                    cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(at),
                              cut.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, cut.size())));
                    if (!t.Check().empty()) {
                        s = t;
                        removed = true;
                    } else {
                        at += chunk;
                    }
                }
            }
            if (!removed) {
                if (chunk == 1) return s;
                chunk /= 2;
            }
        }
    }

    std::string Text() const {
        std::string text;
        for (const Operation& op : before) text += "  " + Text(op) + "\n";
        text += "  -- saved, loaded into a new paradigm; then on both:\n";
        for (const Operation& op : after) text += "  " + Text(op) + "\n";
        return text + "  (and three times \"Upsweep\", \"Downsweep\")\n";
    }

private:
    static IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
    static IDX Layer(ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }
    static IDX Tract(ULong to, ULong from) { return IDX(Norvel::kTypeTract, Layer(to), Layer(from)); }
    static IDX Node(ULong layer, ULong node) { return IDX(Norvel::kTypeNode, node, Layer(layer)); }
    static IDX Connection(ULong to, ULong toNode, ULong from, ULong fromNode) {
        IDX c(Norvel::kTypeConnection, Layer(to), toNode, Layer(from), fromNode);
        c.SetParentIndex(Tract(to, from));
        return c;
    }

    // --- Drawing operations ---------------------------------------------------

    static bool Chance(Choices& c, ULong percent) { return c.Below(100) < percent; }

    // Mostly the slots a sequence uses, now and then one just past them, one
    // that makes many slots, or one no network can have.
    static ULong DrawSlot(Choices& c) {
        const ULong k = c.Below(40);
        if (k < 37) return k % kSlots;
        if (k == 37) return kSlots + 1;
        if (k == 38) return 24;
        return 0xFFFFFFFFu;
    }
    static ULong DrawNode(Choices& c) { return Chance(c, 97) ? c.Below(kNodes) : 0xFFFFFFFFu; }

    static Long DrawSide(Choices& c) {
        const ULong k = c.Below(10);
        return k == 0 ? 0 : static_cast<Long>(1 + k % 3);
    }

    static Long DrawWhole(Choices& c) {
        static constexpr Long kWholes[] = {0, 1, 2, 3, 4, 6, 9, -1, -100, 1000, 65536,
                                           std::numeric_limits<Long>::max(), std::numeric_limits<Long>::min()};
        return kWholes[c.Below(sizeof kWholes / sizeof kWholes[0])];
    }

    static double DrawReal(Choices& c) {
        const ULong k = c.Below(100);
        if (k < 75) return (static_cast<double>(c.Below(4001)) - 2000.0) / 1000.0;
        static constexpr double kInf = std::numeric_limits<double>::infinity();
        static constexpr double kReals[] = {0.0,    -0.0,     1.0,     0.5,  1e6,
                                            -1e6,   1e-300,   std::numeric_limits<double>::denorm_min(),
                                            1e300,  -1e300,   kInf,    -kInf, std::numeric_limits<double>::quiet_NaN(),
                                            0.1,    1.0 / 3.0};
        return kReals[c.Below(sizeof kReals / sizeof kReals[0])];
    }

    // The object of a method: a layer or a tract mostly.
    static IDX DrawActive(Choices& c) {
        const ULong k = c.Below(100);
        if (k < 55) return Layer(DrawSlot(c));
        if (k < 88) {
            const ULong to = DrawSlot(c);
            return Tract(to, DrawSlot(c));
        }
        if (k < 93) return IDX();
        if (k < 97) return Node(DrawSlot(c), DrawNode(c));
        return General();
    }

    // An object whose parameters are set or read, and a parameter number
    // that is mostly one of its own.
    static void DrawParameter(Choices& c, Operation& op) {
        const ULong k = c.Below(100);
        if (k < 12) {
            op.object = General();
            op.number = c.Below(18);  // methods, parameters and one past them
        } else if (k < 27) {
            op.object = Layer(DrawSlot(c));
            op.number = c.Below(3);
        } else if (k < 62) {
            op.object = Node(DrawSlot(c), DrawNode(c));
            op.number = c.Below(7);
        } else if (k < 97) {
            const ULong to = DrawSlot(c);
            const ULong toNode = DrawNode(c);
            const ULong from = DrawSlot(c);
            op.object = Connection(to, toNode, from, DrawNode(c));
            op.number = c.Below(50) == 0 ? 1 : 0;
        } else {
            const ULong to = DrawSlot(c);
            op.object = k == 97 ? Tract(to, DrawSlot(c)) : IDX(Norvel::kTypeModel, 0);
            op.number = 0;
        }
        if (op.object.GetType() == Norvel::kTypeGeneral && op.number == P::kEpochs) {
            // "Sweep" makes this many passes; a few keep a sequence quick.
            op.whole = c.Below(10) == 0 ? std::numeric_limits<Long>::min() : static_cast<Long>(c.Below(7)) - 2;
        } else {
            op.whole = c.Below(4) == 0 ? DrawWhole(c) : static_cast<Long>(c.Below(2));
        }
        op.real = DrawReal(c);
    }

    static Operation Draw(Choices& c) {
        Operation op;
        const ULong k = c.Below(100);
        if (k < 30) {
            op.kind = c.Below(2) == 0 ? Operation::kSet : Operation::kGet;
            DrawParameter(c, op);
            return op;
        }
        // Methods, the structural ones most often.
        static constexpr ULong kMethods[] = {
            P::kInsertLayer,  P::kInsertLayer, P::kInsertLayer,  P::kInsertLayer,    P::kInsertTract, P::kInsertTract,
            P::kInsertTract,  P::kInsertTract, P::kResizeLayer,  P::kResizeLayer,    P::kDeleteLayer, P::kDeleteLayer,
            P::kDeleteTract,  P::kUpsweep,     P::kUpsweep,      P::kDownsweep,      P::kDownsweep,   P::kSweep,
            P::kResetLayerNodes, P::kResetTractConn, P::kResetAll, 11, 0xFFFFFFFFu};
        op.kind = c.Below(30) == 0 ? Operation::kCanExecute : Operation::kExecute;
        op.number = kMethods[c.Below(sizeof kMethods / sizeof kMethods[0])];
        op.active = DrawActive(c);
        op.object = c.Below(40) == 0 ? Layer(0) : General();
        if (c.Below(8) == 0) {
            // Sizes no layer can have: negative, overflowing, beyond the bound.
            static constexpr Long kMax = std::numeric_limits<Long>::max();
            static constexpr Long kSizes[][2] = {{-1, 3}, {3, -2}, {70000, 70000}, {kMax, 2}, {2, -kMax - 1}, {0, 7}};
            const auto& size = kSizes[c.Below(sizeof kSizes / sizeof kSizes[0])];
            op.width = size[0];
            op.height = size[1];
        } else {
            op.width = DrawSide(c);
            op.height = DrawSide(c);
        }
        return op;
    }

    // --- Running them -----------------------------------------------------------

    // What an operation gives back, to compare the two networks with.
    struct Outcome {
        bool ok = false;
        bool hasValue = false;
        double value = 0.0;
        IDX active;

        bool operator==(const Outcome& o) const {
            const bool sameValue = !hasValue || (std::isnan(value) ? std::isnan(o.value) : Bits(value) == Bits(o.value));
            return ok == o.ok && hasValue == o.hasValue && sameValue && active == o.active;
        }
        std::string Text() const {
            std::string t = ok ? "true" : "false";
            if (hasValue) t += " holding " + Real(value);
            return t + ", active " + RoundTripSequence::Text(active);
        }
    };

    static std::uint64_t Bits(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    // The kind a parameter's value has, as the value map reads it.
    static bool IsLong(const IDX& object, ULong number) {
        return object.GetType() == Norvel::kTypeLayer ||
               (object.GetType() == Norvel::kTypeGeneral && number == P::kEpochs);
    }
    static bool IsFlag(const IDX& object, ULong number) {
        return object.GetType() == Norvel::kTypeNode && (number == P::kClamped || number == P::kDeactivated);
    }

    static Outcome Apply(RetrovaneParadigm& p, const Operation& op) {
        Outcome r;
        switch (op.kind) {
            case Operation::kExecute:
            case Operation::kCanExecute: {
                const auto* list = p.GetParameterInfo(Norvel::kTypeGeneral, 0);
                if (op.number == P::kInsertLayer || op.number == P::kResizeLayer) {
                    ParInfo* m = (*list)[op.number];
                    m->GetArgument(0)->SetLong(op.width);
                    m->GetArgument(1)->SetLong(op.height);
                }
                p.SetActiveObject(op.active);
                r.ok = op.kind == Operation::kExecute ? p.ExecuteMethod(op.number, op.object)
                                                      : p.CanExecuteMethod(op.number, op.object);
                r.active = p.GetActiveObject();
                return r;
            }
            case Operation::kSet: {
                ParInfo v;
                if (IsLong(op.object, op.number)) {
                    v.SetLong(op.whole);
                } else if (IsFlag(op.object, op.number)) {
                    v.SetBoolean(op.whole != 0);
                } else {
                    v.SetContinuous(op.real);
                }
                r.ok = p.SetParameter(op.number, op.object, &v);
                return r;
            }
            case Operation::kGet: {
                const ParInfo* v = p.GetParameter(op.number, op.object);
                r.ok = v != nullptr;
                if (v != nullptr) {
                    r.hasValue = true;
                    const ULong kind = ParInfo::KindOf(v->GetType());
                    r.value = kind == ParInfo::kLong      ? v->GetLong()
                              : kind == ParInfo::kBoolean ? (v->GetBoolean() ? 1.0 : 0.0)
                                                          : v->GetContinuous();
                }
                return r;
            }
        }
        return r;
    }

    // Whether a method just made a learning step, after which "TSE" reads
    // the same on both networks.
    static bool Learns(RetrovaneParadigm& p, const Operation& op, const Outcome& r) {
        if (op.kind != Operation::kExecute || !r.ok || op.object.GetType() != Norvel::kTypeGeneral) return false;
        if (op.number == P::kDownsweep) return true;
        if (op.number != P::kSweep) return false;
        const ParInfo* epochs = p.GetParameter(P::kEpochs, General());
        return epochs != nullptr && epochs->GetLong() > 0;
    }

    // "Width" and "Height" of each layer: where the original's no longer
    // describe its nodes, its document holds the shape of the nodes, and the
    // copy is given the original's values. Everywhere else they must agree.
    static std::string AlignShapes(RetrovaneParadigm& original, RetrovaneParadigm& copy) {
        std::vector<Norvel::NetLayer>& layers = Norvel::RetrovaneInspector::Layers(original);
        for (ULong slot = 0; slot < layers.size(); ++slot) {
            const Norvel::NetLayer& l = layers[slot];
            if (l.activations.empty()) continue;
            const bool describes = l.width >= 0 && l.height >= 0 &&
                                   static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(l.height) ==
                                       l.activations.size();
            for (ULong number : {P::kWidth, P::kHeight}) {
                const Long want = number == P::kWidth ? l.width : l.height;
                const ParInfo* got = copy.GetParameter(number, Layer(slot));
                if (got == nullptr) return "layer " + std::to_string(slot) + " is missing in the copy";
                if (got->GetLong() == want) continue;
                if (describes) {
                    return "layer " + std::to_string(slot) + ": parameter " + std::to_string(number) + " is " +
                           std::to_string(got->GetLong()) + " in the copy, " + std::to_string(want) +
                           " in the original";
                }
                ParInfo v;
                v.SetLong(want);
                copy.SetParameter(number, Layer(slot), &v);
            }
        }
        return std::string();
    }

    static bool Save(RetrovaneParadigm& p, std::string& text) {
        std::ostringstream out;
        out.precision(17);
        const bool ok = p.SaveNNML(General(), out);
        text = out.str();
        return ok;
    }

    static std::string WithoutTse(const std::string& document) {
        const std::size_t at = document.find("<Par Name = \"TSE\"");
        if (at == std::string::npos) return document;
        return document.substr(0, at) + document.substr(document.find('\n', at) + 1);
    }

    // The first line where two documents differ, with its neighbours.
    static std::string Difference(const std::string& a, const std::string& b) {
        std::size_t line = 0, at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) {
            if (a[at] == '\n') ++line;
            ++at;
        }
        auto around = [&](const std::string& s) {
            std::size_t begin = s.rfind('\n', at == 0 ? 0 : at - 1);
            for (int n = 0; n < 3 && begin != std::string::npos && begin > 0; ++n) begin = s.rfind('\n', begin - 1);
            begin = begin == std::string::npos ? 0 : begin + 1;
            std::size_t end = at;
            for (int n = 0; n < 3 && end != std::string::npos; ++n) end = s.find('\n', end + 1);
            return s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        };
        return "at line " + std::to_string(line + 1) + ", the original's:\n" + around(a) + "\nthe copy's:\n" +
               around(b);
    }

    // --- Text ------------------------------------------------------------------

    static std::string Real(double v) {
        std::ostringstream s;
        s.precision(17);
        s << v;
        return s.str();
    }

    static std::string Number(ULong n) { return n == 0xFFFFFFFFu ? "max" : std::to_string(n); }

    static std::string Text(const IDX& i) {
        switch (i.GetType()) {
            case Norvel::kTypeNone: return "none";
            case Norvel::kTypeGeneral: return "General";
            case Norvel::kTypeLayer: return "Layer(" + Number(i.GetIndex()) + ")";
            case Norvel::kTypeTract:
                return "Tract(" + Number(i.GetFromLayerIndex().GetIndex()) + "->" +
                       Number(i.GetToLayerIndex().GetIndex()) + ")";
            case Norvel::kTypeNode:
                return "Node(" + Number(i.GetParentIndex().GetIndex()) + "." + Number(i.GetIndex()) + ")";
            case Norvel::kTypeConnection:
                return "Connection(" + Number(i.GetFromLayerIndex().GetIndex()) + "." +
                       Number(i.GetFromNodeIndex()) + "->" + Number(i.GetToLayerIndex().GetIndex()) + "." +
                       Number(i.GetToNodeIndex()) + ")";
            default: return "type " + std::to_string(i.GetType());
        }
    }

    static std::string Text(const Operation& op) {
        static const char* const kNames[] = {"Insert Layer", "Resize Layer", "Reset Layer Nodes", "Reset Tract Conn",
                                             "Sweep",        "Upsweep",      "Downsweep",         "Insert Tract",
                                             "Delete Tract", "Delete Layer", "Reset All"};
        switch (op.kind) {
            case Operation::kExecute:
            case Operation::kCanExecute: {
                std::string t = op.kind == Operation::kCanExecute ? "can execute " : "";
                t += op.number < 11 ? std::string("\"") + kNames[op.number] + "\"" : "method " + Number(op.number);
                if (op.number == P::kInsertLayer || op.number == P::kResizeLayer) {
                    t += " " + std::to_string(op.width) + "x" + std::to_string(op.height);
                }
                t += ", active " + Text(op.active);
                if (op.object.GetType() != Norvel::kTypeGeneral) t += ", on " + Text(op.object);
                return t;
            }
            case Operation::kSet: {
                std::string value = IsLong(op.object, op.number) || IsFlag(op.object, op.number)
                                        ? std::to_string(IsFlag(op.object, op.number) ? op.whole != 0 : op.whole)
                                        : Real(op.real);
                return "set " + std::to_string(op.number) + " of " + Text(op.object) + " to " + value;
            }
            case Operation::kGet: return "get " + std::to_string(op.number) + " of " + Text(op.object);
        }
        return std::string();
    }
};

}  // namespace roundtrip

#endif
