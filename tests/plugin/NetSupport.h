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

struct RetrovaneInspector {
    // The model as the learning rule defines it: with every change made.
    static std::vector<NetLayer>& Layers(RetrovaneParadigm& p) {
        p.SettleLearning();
        return p.layers;
    }
    static std::vector<Long>& Order(RetrovaneParadigm& p) { return p.layerOrder; }
    static bool OrderValid(RetrovaneParadigm& p) { return p.layerOrderValid; }
    static double Tse(RetrovaneParadigm& p) { return p.tse; }
    static std::uint64_t TractValues(RetrovaneParadigm& p) { return p.tractValues; }
    static std::uint64_t CountTractValues(RetrovaneParadigm& p) { return p.CountTractValues(); }
    // Whether the paradigm walks its largest tracts with the AVX kernel; it
    // may be switched off to test the baseline kernels on any processor.
    static bool AvxKernels(RetrovaneParadigm& p) { return p.avxKernels; }
    static void SetAvxKernels(RetrovaneParadigm& p, bool on) { p.avxKernels = on; }
};

}  // namespace Norvel

namespace nettest {

using Norvel::IDX;
using Norvel::Long;
using Norvel::NetLayer;
using Norvel::ParInfo;
using Norvel::RetrovaneInspector;
using Norvel::RetrovaneParadigm;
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
    std::vector<Long>& Order() { return RetrovaneInspector::Order(*p_); }
    double Tse() { return RetrovaneInspector::Tse(*p_); }

private:
    std::unique_ptr<RetrovaneParadigm> p_;
};

inline std::vector<std::vector<double>> RowsOf(const Norvel::Matrix& m) {
    std::vector<std::vector<double>> rows;
    for (ULong r = 0; r < m.Rows(); ++r) {
        rows.emplace_back();
        for (ULong s = 0; s < m.Cols(); ++s) rows.back().push_back(m.At(r, s));
    }
    return rows;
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
        EXPECT_EQ(got.activations, want.activations);
        EXPECT_EQ(got.targets, want.targets);
        EXPECT_EQ(got.biases, want.biases);
        EXPECT_EQ(got.biasChanges, want.biasChanges);
        // Nothing reads an input layer's error terms, and learning leaves
        // them unspecified.
        if (want.role != ref::kInput) {
            EXPECT_EQ(got.deltas, want.deltas);
        }
        EXPECT_EQ(got.clamped, want.clamped);
        EXPECT_EQ(got.deactivated, want.deactivated);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.nodeCount, want.nodeCount);
        EXPECT_EQ(got.depth, want.depth);
        EXPECT_EQ(got.role, want.role);
        ASSERT_EQ(got.weights.size(), expected.S());
        ASSERT_EQ(got.weightChanges.size(), expected.S());
        for (std::size_t f = 0; f < expected.S(); ++f) {
            SCOPED_TRACE(testing::Message() << "tract from " << f);
            EXPECT_EQ(RowsOf(got.weights[f]), want.weights[f]);
            EXPECT_EQ(RowsOf(got.weightChanges[f]), want.weightChanges[f]);
        }
    }
    EXPECT_EQ(RetrovaneInspector::TractValues(*net), RetrovaneInspector::CountTractValues(*net));
}

// The paradigm's model as a reference model, to compare a later state with.
inline ref::Net Snapshot(Net& net) {
    ref::Net r(0);
    for (const NetLayer& l : net.Layers()) {
        ref::Layer c;
        for (const Norvel::Matrix& m : l.weights) c.weights.push_back(RowsOf(m));
        for (const Norvel::Matrix& m : l.weightChanges) c.weightChanges.push_back(RowsOf(m));
        c.activations = l.activations;
        c.targets = l.targets;
        c.biases = l.biases;
        c.biasChanges = l.biasChanges;
        c.deltas = l.deltas;
        c.clamped = l.clamped;
        c.deactivated = l.deactivated;
        c.width = l.width;
        c.height = l.height;
        c.nodeCount = l.nodeCount;
        c.depth = l.depth;
        c.role = l.role;
        r.layers.push_back(c);
    }
    r.layerOrder.assign(net.Order().begin(), net.Order().end());
    r.valid = RetrovaneInspector::OrderValid(*net);
    r.tse = net.Tse();
    return r;
}

}  // namespace nettest

#endif
