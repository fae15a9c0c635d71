#ifndef TESTS_PLUGIN_NETSUPPORT_H
#define TESTS_PLUGIN_NETSUPPORT_H

// Drives a RetrovaneParadigm the way a host does (active object, argument
// descriptors, method numbers) and reads its model for white-box checks.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "ReferenceNet.h"
#include "RetrovaneInspector.h"
#include "RetrovaneParadigm.h"

namespace Norvel {

// Readable test messages: type(index) with to/from parts where they are set.
inline void PrintTo(const IDX& i, std::ostream* os) {
    *os << "IDX(" << i.GetType() << ", " << i.GetIndex();
    if (i.GetType() == kTypeTract || i.GetType() == kTypeConnection) {
        *os << ", to " << i.GetToLayerIndex().GetIndex() << "." << i.GetToNodeIndex() << ", from "
            << i.GetFromLayerIndex().GetIndex() << "." << i.GetFromNodeIndex();
    }
    if (!i.GetParentIndex().IsNone()) *os << ", parent " << i.GetParentIndex().GetType();
    *os << ")";
}

}  // namespace Norvel

namespace nettest {

using Norvel::IDX;
using Norvel::Long;
using Norvel::NetLayer;
using Norvel::ParInfo;
using Norvel::RetrovaneInspector;
using Norvel::RetrovaneParadigm;
using Norvel::TractStore;
using Norvel::ULong;
using P = RetrovaneParadigm;

inline IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
inline IDX Layer(ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }
inline IDX Tract(ULong to, ULong from) { return IDX(Norvel::kTypeTract, Layer(to), Layer(from)); }
inline IDX Node(ULong layer, ULong node) { return IDX(Norvel::kTypeNode, node, Layer(layer)); }
// A connection names its tract as parent, as the walk and the reader make it.
inline IDX Connection(ULong to, ULong toNode, ULong from, ULong fromNode) {
    IDX c(Norvel::kTypeConnection, Layer(to), toNode, Layer(from), fromNode);
    c.SetParentIndex(Tract(to, from));
    return c;
}

// A paradigm with a fixed seed and the host's way of running methods.
class Net {
public:
    explicit Net(ULong seed = 1) : p_(new RetrovaneParadigm) { p_->SetSeed(seed); }

    RetrovaneParadigm& operator*() { return *p_; }
    RetrovaneParadigm* operator->() { return p_.get(); }
    RetrovaneParadigm* get() { return p_.get(); }

    bool Run(ULong method) { return p_->ExecuteMethod(method, General()); }
    bool RunOn(ULong method, const IDX& active) {
        p_->SetActiveObject(active);
        return Run(method);
    }
    void SetSize(ULong method, Long width, Long height) {
        ParInfo* m = (*p_->GetParameterInfo(Norvel::kTypeGeneral, 0))[method];
        m->GetArgument(0)->SetLong(width);
        m->GetArgument(1)->SetLong(height);
    }
    bool InsertLayer(Long width, Long height) {
        SetSize(P::kInsertLayer, width, height);
        return Run(P::kInsertLayer);
    }
    bool ResizeLayer(ULong slot, Long width, Long height) {
        SetSize(P::kResizeLayer, width, height);
        return RunOn(P::kResizeLayer, Layer(slot));
    }
    bool InsertTract(ULong to, ULong from) { return RunOn(P::kInsertTract, Tract(to, from)); }
    bool DeleteTract(ULong to, ULong from) { return RunOn(P::kDeleteTract, Tract(to, from)); }
    bool DeleteLayer(ULong slot) { return RunOn(P::kDeleteLayer, Layer(slot)); }

    double Get(ULong number, const IDX& object) {
        ParInfo* v = p_->GetParameter(number, object);
        EXPECT_NE(v, nullptr) << "parameter " << number;
        return v == nullptr ? -1e300 : v->GetContinuous();
    }
    bool Set(ULong number, const IDX& object, double value) {
        ParInfo v;
        v.SetContinuous(value);
        return p_->SetParameter(number, object, &v);
    }
    double Bias(ULong layer, ULong node) { return Get(P::kBias, Node(layer, node)); }
    double Act(ULong layer, ULong node) { return Get(P::kAct, Node(layer, node)); }
    double Weight(ULong to, ULong toNode, ULong from, ULong fromNode) {
        return Get(P::kWeight, Connection(to, toNode, from, fromNode));
    }

    std::vector<NetLayer>& Layers() { return RetrovaneInspector::Layers(*p_); }
    // The tract (to, from), or null where there is none.
    const Norvel::Tract* TractAt(ULong to, ULong from) {
        const Norvel::TractStore& tracts = RetrovaneInspector::Tracts(*p_);
        return to < tracts.Slots() && from < tracts.Slots() ? tracts.Find(to, from) : nullptr;
    }
    // An existing tract, to change values in place.
    Norvel::Tract& EditTract(ULong to, ULong from) { return *RetrovaneInspector::EditTracts(*p_).Find(to, from); }
    std::vector<Long>& Order() { return RetrovaneInspector::Order(*p_); }
    double Tse() { return RetrovaneInspector::Tse(*p_); }

private:
    std::unique_ptr<RetrovaneParadigm> p_;
};

// A tract's weights (or their changes) as rows; none where there is no tract.
inline std::vector<std::vector<double>> RowsOf(const Norvel::Tract* t, bool changes = false) {
    std::vector<std::vector<double>> rows;
    if (t == nullptr) return rows;
    for (ULong r = 0; r < t->Rows(); ++r) {
        rows.emplace_back();
        for (ULong s = 0; s < t->Cols(); ++s) rows.back().push_back(changes ? t->Change(r, s) : t->Weight(r, s));
    }
    return rows;
}
inline std::vector<std::vector<double>> ChangeRowsOf(const Norvel::Tract* t) { return RowsOf(t, true); }

// The fields of a layer record beside its tracts, named, each with whether
// an NNML document holds it: visit(name, saved, field of a, field of b). The
// one list through which the tests compare and copy layer records.
template <typename A, typename B, typename Visit>
void ForEachLayerField(A& a, B& b, Visit&& visit) {
    visit("activations", true, a.activations, b.activations);
    visit("targets", true, a.targets, b.targets);
    visit("biases", true, a.biases, b.biases);
    visit("biasChanges", false, a.biasChanges, b.biasChanges);
    visit("deltas", false, a.deltas, b.deltas);
    visit("clamped", true, a.clamped, b.clamped);
    visit("deactivated", true, a.deactivated, b.deactivated);
    visit("width", true, a.width, b.width);
    visit("height", true, a.height, b.height);
    visit("nodeCount", true, a.nodeCount, b.nodeCount);
    visit("depth", false, a.depth, b.depth);
    visit("role", false, a.role, b.role);
}

// The whole model of the paradigm equals the reference's, value for value.
inline void ExpectSameModel(Net& net, const ref::Net& expected) {
    std::vector<NetLayer>& layers = net.Layers();
    ASSERT_EQ(layers.size(), expected.S());
    EXPECT_EQ(net.Order(), std::vector<Long>(expected.layerOrder.begin(), expected.layerOrder.end()));
    EXPECT_EQ(net.Tse(), expected.tse);
    EXPECT_EQ(RetrovaneInspector::OrderValid(*net), expected.valid);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "slot " << i);
        const NetLayer& got = layers[i];
        const ref::Layer& want = expected.layers[i];
        ForEachLayerField(got, want, [&](const std::string& name, bool, const auto& g, const auto& w) {
            // Nothing reads an input layer's error terms, and learning leaves
            // them unspecified.
            if (name == "deltas" && want.role == ref::kInput) return;
            EXPECT_EQ(g, w) << name;
        });
        ASSERT_EQ(RetrovaneInspector::Tracts(*net).Slots(), expected.S());
        for (std::size_t f = 0; f < expected.S(); ++f) {
            SCOPED_TRACE(testing::Message() << "tract from " << f);
            const Norvel::Tract* tract = net.TractAt(static_cast<ULong>(i), static_cast<ULong>(f));
            EXPECT_EQ(RowsOf(tract), want.weights[f]);
            EXPECT_EQ(ChangeRowsOf(tract), want.weightChanges[f]);
        }
    }
    EXPECT_EQ(RetrovaneInspector::TractValues(*net), RetrovaneInspector::CountTractValues(*net));
}

// The paradigm's model as a reference model, to compare a later state with.
inline ref::Net Snapshot(Net& net) {
    ref::Net r(0);
    const std::size_t slots = net.Layers().size();
    for (std::size_t i = 0; i < slots; ++i) {
        const NetLayer& l = net.Layers()[i];
        ref::Layer c;
        for (std::size_t f = 0; f < slots; ++f) {
            const Norvel::Tract* tract = net.TractAt(static_cast<ULong>(i), static_cast<ULong>(f));
            c.weights.push_back(RowsOf(tract));
            c.weightChanges.push_back(ChangeRowsOf(tract));
        }
        ForEachLayerField(c, l, [](const char*, bool, auto& to, const auto& from) { to = from; });
        r.layers.push_back(c);
    }
    r.layerOrder.assign(net.Order().begin(), net.Order().end());
    r.valid = RetrovaneInspector::OrderValid(*net);
    r.tse = net.Tse();
    return r;
}

}  // namespace nettest

#endif
