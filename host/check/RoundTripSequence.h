#ifndef NORVEL_CHECK_ROUNDTRIPSEQUENCE_H
#define NORVEL_CHECK_ROUNDTRIPSEQUENCE_H

// A random session of a host with a network of any paradigm, drawn from its
// catalogue, and the property that a network saved at 17 digits comes back
// as itself. The session runs on an original network; its document is
// loaded into a new paradigm and saved again, and the two documents must be
// the same (but for the lines of results a loaded network has not computed
// yet). Then both networks go on with the same further operations and three
// learning steps, from the same generator state, and must answer every one
// alike and end with the same document.
//
// What a document does not hold is the paradigm's to say (Subject): a hook
// makes the original alike to its copy (the back-propagation network's
// momentum, say), or, where nothing is known of the paradigm, the original
// is replaced by a second load of its document before the two go on.
//
// Operations name methods and parameters by their numbers in the
// catalogue; objects are drawn among the first few layer slots and nodes,
// so that objects that do not exist are named as well. The choices come
// from a seeded generator in the tests and the check, and from a fuzzer's
// bytes in the fuzz target; no test framework is needed.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "norvel/Paradigm.h"

namespace NorvelCheck {

using Norvel::IDX;
using Norvel::Long;
using Norvel::ParInfo;
using Norvel::Paradigm;
using Norvel::ULong;

class RoundTripSequence {
public:
    // Where the choices come from.
    class Choices {
    public:
        virtual ~Choices() = default;
        // A number in [0, n), n > 0.
        virtual ULong Below(ULong n) = 0;
        // True once a finite source has given all it has; ends a sequence.
        virtual bool Exhausted() const { return false; }
    };

    // The paradigm under test.
    struct Subject {
        std::function<std::unique_ptr<Paradigm, std::function<void(Paradigm*)>>()> create;
        // Makes the original what its document describes, given the copy
        // loaded from it; an answer that is not empty is a failure. Without
        // it the original is replaced by a second load of its document.
        std::function<std::string(Paradigm& original, Paradigm& copy)> align;
        // General parameters that read results a loaded network has not
        // computed yet: neither their values nor their document lines are
        // compared.
        std::vector<std::string> unsavedResults;
    };
    using Network = std::unique_ptr<Paradigm, std::function<void(Paradigm*)>>;

    // One thing a host does.
    struct Operation {
        enum Kind : std::uint8_t { kExecute, kCanExecute, kSet, kGet };
        Kind kind = kExecute;
        ULong number = 0;             // method or parameter
        IDX active;                   // made the active object before a method
        IDX object;                   // a method's object, or the object of a parameter
        std::vector<Long> arguments;  // a method's whole arguments
        Long whole = 0;               // the value of a long or boolean parameter
        double real = 0.0;            // the value of a real parameter
    };

    static constexpr ULong kSlots = 6;
    static constexpr ULong kNodes = 5;

    Catalogue catalogue;
    std::vector<Operation> before;  // on the original, before it is saved
    std::vector<Operation> after;   // on both, after the load

    // A sequence of up to `most` operations in all, over `catalogue`.
    static RoundTripSequence Generate(Choices& c, std::size_t most, const Catalogue& catalogue) {
        RoundTripSequence s;
        s.catalogue = catalogue;
        const std::size_t total = c.Below(static_cast<ULong>(most) + 1);
        const std::size_t split = c.Below(static_cast<ULong>(total) + 1);
        for (std::size_t i = 0; i < total && !c.Exhausted(); ++i) {
            (i < split ? s.before : s.after).push_back(s.Draw(c));
        }
        return s;
    }

    // The first way in which the property fails, or empty.
    std::string Check(const Subject& subject) const {
        Network original = subject.create();
        if (!original) return "no paradigm to test";
        original->SetSeed(1);
        for (const Operation& op : before) Apply(*original, op);
        std::string saved;
        if (!Save(*original, saved)) return "the original does not save";

        Network copy = subject.create();
        copy->SetSeed(2);
        std::string failure = Load(*copy, saved);
        if (!failure.empty()) return failure;
        std::string again;
        if (!Save(*copy, again)) return "the copy does not save";
        if (Masked(again, subject) != Masked(saved, subject)) {
            return "the copy's document differs\n" + Difference(saved, again);
        }

        if (subject.align) {
            failure = subject.align(*original, *copy);
            if (!failure.empty()) return failure;
        } else {
            original = subject.create();
            failure = Load(*original, saved);
            if (!failure.empty()) return failure;
        }
        original->SetSeed(3);
        copy->SetSeed(3);
        // The operations drawn, then a few learning steps in any case.
        std::vector<Operation> further = after;
        const long up = catalogue.Number(catalogue.general, "Upsweep");
        const long down = catalogue.Number(catalogue.general, "Downsweep");
        for (int step = 0; step < 3 && up >= 0 && down >= 0; ++step) {
            for (long method : {up, down}) {
                Operation op;
                op.number = static_cast<ULong>(method);
                op.object = General();
                further.push_back(op);
            }
        }
        for (std::size_t i = 0; i < further.size(); ++i) {
            const Operation& op = further[i];
            const Outcome a = Apply(*original, op);
            Outcome b = Apply(*copy, op);
            if (op.kind == Operation::kGet && op.object.GetType() == Norvel::kTypeGeneral && Unsaved(subject, op)) {
                b.value = a.value;
            }
            if (!(a == b)) {
                return "operation " + std::to_string(i) + " after the load (" + Text(op) + "): the original gives " +
                       a.Text() + ", the copy " + b.Text();
            }
        }
        std::string first, second;
        if (!Save(*original, first) || !Save(*copy, second)) return "a network does not save after the load";
        if (Masked(first, subject) != Masked(second, subject)) {
            return "the documents differ after the load\n" + Difference(first, second);
        }
        return std::string();
    }

    // The smallest sequence found, by removing operations, that still fails.
    RoundTripSequence Shrunk(const Subject& subject) const {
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
                    if (!t.Check(subject).empty()) {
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

    // Indices by their parts.
    static IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
    static IDX Layer(ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }
    static IDX Tract(ULong to, ULong from) { return IDX(Norvel::kTypeTract, Layer(to), Layer(from)); }
    static IDX Node(ULong layer, ULong node) { return IDX(Norvel::kTypeNode, node, Layer(layer)); }
    static IDX Connection(ULong to, ULong toNode, ULong from, ULong fromNode) {
        IDX c(Norvel::kTypeConnection, Layer(to), toNode, Layer(from), fromNode);
        c.SetParentIndex(Tract(to, from));
        return c;
    }

    static bool Save(Paradigm& p, std::string& text) {
        std::ostringstream out;
        out.precision(17);
        const bool ok = p.SaveNNML(General(), out);
        text = out.str();
        return ok;
    }

    // Loads a whole document; the failure, or empty.
    static std::string Load(Paradigm& p, const std::string& document) {
        std::istringstream in(document);
        const Long end = p.LoadNNML(General(), in);
        const Long whole = static_cast<Long>(document.rfind('>') + 1);
        if (end == whole) return std::string();
        return "the load stops at " + std::to_string(end) + " of " + std::to_string(whole) + " bytes\n" + document;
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
        return "at line " + std::to_string(line + 1) + ", the first:\n" + around(a) + "\nthe second:\n" + around(b);
    }

private:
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

    // The kind of a parameter's value, as the catalogue gives it; real for a
    // number it does not list.
    ULong KindOf(const IDX& object, ULong number) const {
        const std::vector<Catalogue::Entry>& row = catalogue.Row(object.GetType());
        const bool listed = object.GetType() != Norvel::kTypeNone && object.GetType() != Norvel::kTypeModel &&
                            number < row.size() && !row[number].method;
        return listed ? row[number].kind : ParInfo::kContinuous;
    }

    // An object whose parameters are set or read, and a parameter number
    // that is mostly one of its own.
    void DrawParameter(Choices& c, Operation& op) const {
        const ULong k = c.Below(100);
        auto number = [&](Norvel::ULong type) {
            return c.Below(static_cast<ULong>(catalogue.Row(type).size()) + 1);  // and one past them
        };
        if (k < 12) {
            op.object = General();
            op.number = number(Norvel::kTypeGeneral);
        } else if (k < 27) {
            op.object = Layer(DrawSlot(c));
            op.number = number(Norvel::kTypeLayer);
        } else if (k < 62) {
            op.object = Node(DrawSlot(c), DrawNode(c));
            op.number = number(Norvel::kTypeNode);
        } else if (k < 97) {
            const ULong to = DrawSlot(c);
            const ULong toNode = DrawNode(c);
            const ULong from = DrawSlot(c);
            op.object = Connection(to, toNode, from, DrawNode(c));
            op.number = c.Below(50) == 0 ? number(Norvel::kTypeConnection) : 0;
        } else {
            const ULong to = DrawSlot(c);
            op.object = k == 97 ? Tract(to, DrawSlot(c)) : IDX(Norvel::kTypeModel, 0);
            op.number = 0;
        }
        if (op.object.GetType() == Norvel::kTypeGeneral) {
            // A General whole number may count passes of a method (the
            // back-propagation network's "Epochs"): a few keep a sequence quick.
            op.whole = c.Below(10) == 0 ? std::numeric_limits<Long>::min() : static_cast<Long>(c.Below(7)) - 2;
        } else {
            op.whole = c.Below(4) == 0 ? DrawWhole(c) : static_cast<Long>(c.Below(2));
        }
        op.real = DrawReal(c);
    }

    Operation Draw(Choices& c) const {
        Operation op;
        const ULong k = c.Below(100);
        if (k < 30 || catalogue.general.empty()) {
            op.kind = c.Below(2) == 0 ? Operation::kSet : Operation::kGet;
            DrawParameter(c, op);
            return op;
        }
        // Methods: the ones that make objects four times as often as others,
        // now and then a number past the list or a parameter's.
        std::vector<ULong> methods;
        for (ULong i = 0; i < catalogue.general.size(); ++i) {
            if (!catalogue.general[i].method) continue;
            const int weight = catalogue.general[i].meta == Norvel::kInsertsLayer ||
                                       catalogue.general[i].meta == Norvel::kInsertsTract
                                   ? 4
                                   : catalogue.general[i].arguments.empty() ? 1 : 2;
            for (int w = 0; w < weight; ++w) methods.push_back(i);
        }
        methods.push_back(static_cast<ULong>(catalogue.general.size()));
        methods.push_back(0xFFFFFFFFu);
        op.kind = c.Below(30) == 0 ? Operation::kCanExecute : Operation::kExecute;
        op.number = methods[c.Below(static_cast<ULong>(methods.size()))];
        op.active = DrawActive(c);
        op.object = c.Below(40) == 0 ? Layer(0) : General();
        if (op.number < catalogue.general.size()) {
            const std::vector<ULong>& kinds = catalogue.general[op.number].arguments;
            const bool hostile = c.Below(8) == 0;
            // Sizes no layer can have: negative, overflowing, beyond any bound.
            static constexpr Long kMax = std::numeric_limits<Long>::max();
            static constexpr Long kSizes[][2] = {{-1, 3}, {3, -2}, {70000, 70000}, {kMax, 2}, {2, -kMax - 1}, {0, 7}};
            const auto& size = kSizes[c.Below(sizeof kSizes / sizeof kSizes[0])];
            for (std::size_t a = 0; a < kinds.size(); ++a) {
                op.arguments.push_back(hostile ? size[a % 2] : DrawSide(c));
            }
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

    bool Unsaved(const Subject& subject, const Operation& op) const {
        if (op.number >= catalogue.general.size()) return false;
        const std::string& name = catalogue.general[op.number].name;
        return std::find(subject.unsavedResults.begin(), subject.unsavedResults.end(), name) !=
               subject.unsavedResults.end();
    }

    Outcome Apply(Paradigm& p, const Operation& op) const {
        Outcome r;
        switch (op.kind) {
            case Operation::kExecute:
            case Operation::kCanExecute: {
                auto* list = p.GetParameterInfo(Norvel::kTypeGeneral, 0);
                if (list != nullptr && op.number < list->size()) {
                    ParInfo* m = (*list)[op.number];
                    for (std::size_t a = 0; a < op.arguments.size(); ++a) {
                        ParInfo* argument = m->GetArgument(static_cast<ULong>(a));
                        if (argument != nullptr) argument->SetLong(op.arguments[a]);
                    }
                }
                p.SetActiveObject(op.active);
                r.ok = op.kind == Operation::kExecute ? p.ExecuteMethod(op.number, op.object)
                                                      : p.CanExecuteMethod(op.number, op.object);
                r.active = p.GetActiveObject();
                return r;
            }
            case Operation::kSet: {
                ParInfo v;
                const ULong kind = KindOf(op.object, op.number);
                if (kind == ParInfo::kLong) {
                    v.SetLong(op.whole);
                } else if (kind == ParInfo::kBoolean) {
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

    // A document without the lines of the subject's unsaved results.
    static std::string Masked(const std::string& document, const Subject& subject) {
        std::string text = document;
        for (const std::string& name : subject.unsavedResults) {
            const std::size_t at = text.find("<Par Name = \"" + name + "\"");
            if (at == std::string::npos) continue;
            text = text.substr(0, at) + text.substr(text.find('\n', at) + 1);
        }
        return text;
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

    std::string Name(const IDX& object, ULong number) const {
        const std::vector<Catalogue::Entry>& row = catalogue.Row(object.GetType());
        if (object.GetType() != Norvel::kTypeNone && object.GetType() != Norvel::kTypeModel && number < row.size()) {
            return "\"" + row[number].name + "\"";
        }
        return "number " + Number(number);
    }

    std::string Text(const Operation& op) const {
        switch (op.kind) {
            case Operation::kExecute:
            case Operation::kCanExecute: {
                std::string t = op.kind == Operation::kCanExecute ? "can execute " : "";
                t += op.number < catalogue.general.size() ? "\"" + catalogue.general[op.number].name + "\""
                                                          : "method " + Number(op.number);
                for (std::size_t a = 0; a < op.arguments.size(); ++a) {
                    t += (a == 0 ? " " : "x") + std::to_string(op.arguments[a]);
                }
                t += ", active " + Text(op.active);
                if (op.object.GetType() != Norvel::kTypeGeneral) t += ", on " + Text(op.object);
                return t;
            }
            case Operation::kSet: {
                const ULong kind = KindOf(op.object, op.number);
                const std::string value = kind == ParInfo::kLong      ? std::to_string(op.whole)
                                          : kind == ParInfo::kBoolean ? std::to_string(op.whole != 0)
                                                                      : Real(op.real);
                return "set " + Name(op.object, op.number) + " of " + Text(op.object) + " to " + value;
            }
            case Operation::kGet: return "get " + Name(op.object, op.number) + " of " + Text(op.object);
        }
        return std::string();
    }
};

}  // namespace NorvelCheck

#endif
