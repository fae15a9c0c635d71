/*
 * Keeps a network as numbered layer slots joined by tracts and trains it by back-propagation.
 * Inserting or deleting a layer or tract changes the matrices, may draw new values from the one
 * generator, and discards the layer order. Prepare rebuilds that order from the tracts and must
 * succeed before a sweep. Upsweep then computes activations from the deepest layer to the output,
 * and Downsweep turns them into deltas and weight changes. Since all draws share one generator,
 * one extra or reordered draw shifts every later random value.
 */
#ifndef TESTS_PLUGIN_REFERENCENET_H
#define TESTS_PLUGIN_REFERENCENET_H

// A deliberately plain model of the network and its learning rule, written
// straight from the rules, with matrices as arrays of rows and every loop in
// its literal order. Tests run it beside the paradigm and demand identical
// values, draw for draw and bit for bit.

#include <cstddef>
#include <vector>

#include "Logistic.h"
#include "norvel/Random.h"

namespace ref {

using Rows = std::vector<std::vector<double>>;

// weights[f] holds the tract arriving from slot f, with a row per node of this layer and a column
// per node of f. An empty matrix means there is no such tract. The size of activations is the node
// count the model works with.
struct Layer {
    std::vector<Rows> weights;
    std::vector<Rows> weightChanges;
    std::vector<double> activations, targets, biases, biasChanges, deltas;
    std::vector<bool> clamped, deactivated;
    long width = 10, height = 1, nodeCount = 10, depth = -1, role = 2;
};

enum { kInput = 0, kHidden = 1, kOutput = 2 };

// layerOrder[d] is the slot of the layer at depth d, or -1 for none. It has the same length as
// layers, and its contents count only while valid is true.
struct Net {
    Norvel::Random rng{false};
    std::vector<Layer> layers;
    std::vector<long> layerOrder;
    bool valid = false;
    double eta = 0.6, alpha = 0.1, initWeights = 0.5, addend = 0.0, tse = 0.0;

    explicit Net(Norvel::ULong seed) { rng.SetSeed(seed); }

    // Takes one number from the generator per call. A number of 1.5 with initWeights 0.5 gives
    // 0.25.
    double Draw() { return (rng.Number(2) - 1.0) * initWeights; }
    std::size_t S() const { return layers.size(); }
    std::size_t Nodes(std::size_t L) const { return layers[L].activations.size(); }
    // Looks at rows only. A tract from a layer without nodes still counts, as its rows exist with
    // no columns, while one into a layer without nodes does not.
    bool Has(std::size_t t, std::size_t f) const { return !layers[t].weights[f].empty(); }

    // `active` is the slot of an active layer object, or -1 for none.
    std::size_t InsertLayer(long w, long h, long active = -1) {
        std::size_t k = S();
        // An active slot is used if it is empty or past the end. Otherwise the first empty slot is
        // reused, and failing that a new one is appended.
        if (active >= 0 && (static_cast<std::size_t>(active) >= S() || Nodes(active) == 0)) {
            k = static_cast<std::size_t>(active);
        } else {
            for (std::size_t i = 0; i < S(); ++i) {
                if (Nodes(i) == 0) {
                    k = i;
                    break;
                }
            }
        }
        while (S() <= k) {
            layers.emplace_back();
            layerOrder.push_back(0);
            if (S() - 1 != k) {  // passed over: an empty slot
                layers.back().width = layers.back().height = layers.back().nodeCount = 0;
            }
        }
        // Every layer needs an entry per slot before ResizeLayer runs, because that calls Has for
        // all slot pairs.
        for (Layer& l : layers) {
            l.weights.resize(S());
            l.weightChanges.resize(S());
        }
        layers[k].depth = -1;
        layerOrder[k] = -1;
        ResizeLayer(k, w, h);
        Invalidate();
        return k;
    }

    void ResizeLayer(std::size_t L, long w, long h) {
        const std::size_t n = static_cast<std::size_t>(w * h);
        Layer& l = layers[L];
        l.width = w;
        l.height = h;
        l.nodeCount = static_cast<long>(n);
        l.activations.resize(n, 0.0);
        l.targets.resize(n, 0.0);
        l.biases.resize(n, 0.0);
        l.biasChanges.resize(n, 0.0);
        l.deltas.resize(n, 0.0);
        l.clamped.resize(n, false);
        l.deactivated.resize(n, false);
        // Redraws biases and zeroes activations, targets and deltas, even for nodes that existed
        // before. Bias changes and flags of surviving nodes are kept.
        ResetLayerNodes(L, false);
        for (std::size_t f = 0; f < S(); ++f) {
            if (!Has(L, f)) continue;
            // Has guarantees a first row to take the column count from. When n is 0 the matrix
            // ends up empty and the incoming tract is gone, yet ResetTract still redraws the
            // sender's biases.
            const std::size_t q = layers[L].weights[f][0].size();
            layers[L].weights[f].resize(n, std::vector<double>(q, 0.0));
            layers[L].weightChanges[f].resize(n, std::vector<double>(q, 0.0));
            ResetTract(L, f);
        }
        for (std::size_t t = 0; t < S(); ++t) {
            if (!Has(t, L)) continue;
            for (auto& row : layers[t].weights[L]) row.resize(n, 0.0);
            for (auto& row : layers[t].weightChanges[L]) row.resize(n, 0.0);
            ResetTract(t, L);
        }
    }

    void ResetLayerNodes(std::size_t L, bool biasesOnly) {
        Layer& l = layers[L];
        for (std::size_t k = 0; k < Nodes(L); ++k) {
            if (biasesOnly) {
                l.biases[k] = Draw();
            } else {
                l.activations[k] = 0.0;
                l.targets[k] = 0.0;
                l.biases[k] = Draw();
                l.deltas[k] = 0.0;
            }
        }
    }

    void DrawWeights(std::size_t t, std::size_t f) {
        Rows& w = layers[t].weights[f];
        for (std::size_t r = 0; r < w.size(); ++r) {
            for (std::size_t s = 0; s < w[r].size(); ++s) {
                w[r][s] = Draw();
                layers[t].weightChanges[f][r][s] = 0.0;
            }
        }
    }

    // Draw order is weights, receiver's biases, sender's biases. A tract from a layer to itself
    // draws those biases twice.
    void ResetTract(std::size_t t, std::size_t f) {
        DrawWeights(t, f);
        ResetLayerNodes(t, true);
        ResetLayerNodes(f, true);
        tse = 0.0;
    }

    // Draws the new tract's weights only.
    void InsertTract(std::size_t t, std::size_t f) {
        Invalidate();
        // An existing tract keeps its weights and draws nothing, though the order has already been
        // discarded.
        if (Has(t, f)) return;
        layers[t].weights[f].assign(Nodes(t), std::vector<double>(Nodes(f), 0.0));
        layers[t].weightChanges[f].assign(Nodes(t), std::vector<double>(Nodes(f), 0.0));
        if (Nodes(t) != 0) DrawWeights(t, f);
    }

    void DeleteTract(std::size_t t, std::size_t f) {
        Invalidate();
        if (!Has(t, f)) return;
        if (Nodes(t) != 0) {
            // Emptying the rows first means ResetTract draws no weights here, only the biases of
            // both layers.
            for (auto& row : layers[t].weights[f]) row.clear();
            for (auto& row : layers[t].weightChanges[f]) row.clear();
            ResetTract(t, f);
        }
        layers[t].weights[f].clear();
        layers[t].weightChanges[f].clear();
    }

    void DeleteLayer(std::size_t L) {
        layers[L].depth = -1;
        layerOrder[L] = -1;
        ResizeLayer(L, 0, 0);
        Invalidate();
    }

    void ResetAll() {
        for (std::size_t t = 0; t < S(); ++t) {
            for (std::size_t f = 0; f < S(); ++f) {
                if (!Has(t, f)) continue;
                ResetTract(t, f);
                // Runs once per incoming tract, so a layer with two of them draws its biases again
                // each time. Layers without incoming tracts keep their activations.
                ResetLayerNodes(t, false);
            }
        }
    }

    void Invalidate() {
        for (std::size_t i = 0; i < S(); ++i) {
            layers[i].depth = -1;
            layerOrder[i] = -1;
        }
        valid = false;
    }

    // Learning.

    bool Prepare() {
        if (valid) return true;
        if (S() == 0) return false;
        bool in = false, out = false;
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < S(); ++i) {
            bool incoming = false, outgoing = false;
            for (std::size_t f = 0; f < S(); ++f) incoming = incoming || Has(i, f);
            for (std::size_t k = 0; k < S(); ++k) outgoing = outgoing || Has(k, i);
            // A slot with no tracts at all, even an emptied one, also counts as input.
            if (!incoming) {
                layers[i].role = kInput;
                in = true;
            } else if (outgoing) {
                layers[i].role = kHidden;
            } else {
                layers[i].role = kOutput;
                out = true;
                // The last output layer wins. A second one is never reached by AssignDepths, keeps
                // depth -1 and makes the check below fail.
                chosen = i;
            }
        }
        if (!in || !out) return false;
        AssignDepths(chosen, 0);
        for (std::size_t i = 0; i < S(); ++i) {
            // Layers of equal depth overwrite each other here. Losing an input is harmless, since
            // Upsweep skips inputs, but a lost hidden layer is caught by the next loop.
            if (layers[i].depth >= 0) layerOrder[layers[i].depth] = static_cast<long>(i);
        }
        for (std::size_t i = 0; i < S(); ++i) {
            if (layers[i].role == kInput) continue;
            if (layers[i].depth < 0 || layerOrder[layers[i].depth] != static_cast<long>(i)) {
                Invalidate();
                return false;
            }
        }
        valid = true;
        return true;
    }

    // Inputs take the greatest depth found, hidden layers the first. With tracts 0 to 1, 1 to 2
    // and 0 to 2, input 0 first gets 1, then 2 by way of hidden layer 1, so the order is 2, 1, 0.
    void AssignDepths(std::size_t L, long d) {
        if (layers[L].role == kOutput) layers[L].depth = 0;
        const long d1 = d + 1;
        for (std::size_t f = 0; f < S(); ++f) {
            if (!Has(L, f)) continue;
            if (layers[f].role == kInput) {
                if (layers[f].depth < d1) layers[f].depth = d1;
            } else if (layers[f].depth == -1) {
                layers[f].depth = d1;
                AssignDepths(f, d1);
            }
        }
    }

    // The activation function itself is checked on its own (LogisticTest).
    static double F(double x) { return Norvel::Logistic(x); }
    // Takes the activation, not the net input: the logistic slope is a(1 - a), so 0.5 gives 0.25
    // plus addend.
    double G(double a) const { return (1.0 - a) * a + addend; }

    void Upsweep() {
        // Runs from the deepest position down to the output at 0, so senders are computed before
        // their receivers.
        for (std::size_t p = S(); p-- > 0;) {
            if (layerOrder[p] < 0) continue;
            Layer& l = layers[layerOrder[p]];
            if (l.role == kInput) continue;
            for (std::size_t k = 0; k < l.activations.size(); ++k) {
                // The sum starts with the bias and adds tracts in slot order. Another order could
                // round differently and break the bit-for-bit comparison.
                double net = l.biases[k];
                for (std::size_t f = 0; f < S(); ++f) {
                    if (l.weights[f].empty()) continue;
                    for (std::size_t s = 0; s < l.weights[f][k].size(); ++s) {
                        net += l.weights[f][k][s] * layers[f].activations[s];
                    }
                }
                l.activations[k] = F(net);
            }
        }
    }

    void Downsweep() {
        tse = 0.0;
        // Needs a successful Prepare: an order entry of -1 would become a huge index.
        const std::size_t O = static_cast<std::size_t>(layerOrder[0]);
        Layer& o = layers[O];
        for (std::size_t k = 0; k < o.activations.size(); ++k) {
            const double e = o.targets[k] - o.activations[k];
            o.deltas[k] = G(o.activations[k]) * e;
            tse += e * e;
        }
        // Hidden deltas must be taken before the output weights change below, because they use the
        // old weights.
        for (std::size_t f = 0; f < S(); ++f) {
            if (!Has(O, f) || layers[f].role == kInput) continue;
            for (std::size_t s = 0; s < Nodes(f); ++s) {
                double sum = 0.0;
                for (std::size_t k = 0; k < Nodes(O); ++k) sum += o.weights[f][k][s] * o.deltas[k];
                layers[f].deltas[s] = G(layers[f].activations[s]) * sum;
            }
        }
        for (std::size_t k = 0; k < Nodes(O); ++k) {
            // A delta of 0.1, eta 0.6, alpha 0.1 and a previous change of 0.5 give 0.06 + 0.05 =
            // 0.11.
            o.biasChanges[k] = o.deltas[k] * eta + alpha * o.biasChanges[k];
            o.biases[k] += o.biasChanges[k];
        }
        for (std::size_t f = 0; f < S(); ++f) {
            if (!Has(O, f)) continue;
            for (std::size_t k = 0; k < Nodes(O); ++k) {
                for (std::size_t s = 0; s < Nodes(f); ++s) {
                    double& c = o.weightChanges[f][k][s];
                    c = o.deltas[k] * layers[f].activations[s] * eta + alpha * c;
                    o.weights[f][k][s] += c;
                }
            }
        }
        // With one slot, S() - 2 would wrap around to a huge unsigned bound.
        if (S() < 3) return;
        for (std::size_t p = 1; p <= S() - 2; ++p) {
            if (layerOrder[p] < 0) continue;
            Layer& h = layers[layerOrder[p]];
            for (std::size_t f = 0; f < S(); ++f) {
                if (h.weights[f].empty()) continue;
                for (std::size_t k = 0; k < h.activations.size(); ++k) {
                    for (std::size_t s = 0; s < Nodes(f); ++s) {
                        double& c = h.weightChanges[f][k][s];
                        c = h.deltas[k] * layers[f].activations[s] * eta + alpha * c;
                        h.weights[f][k][s] += c;
                    }
                    // Sits inside the loop over tracts, so the bias moves once per incoming tract.
                    // With two tracts, delta 0.1, the default rates and no earlier change, it
                    // moves by 0.06 and then 0.066.
                    h.biasChanges[k] = h.deltas[k] * eta + alpha * h.biasChanges[k];
                    h.biases[k] += h.biasChanges[k];
                }
                // Unlike the output step, this uses weights already updated above. The result is
                // assigned, not added, so a sender feeding several layers keeps the delta computed
                // last.
                for (std::size_t s = 0; s < Nodes(f); ++s) {
                    double sum = 0.0;
                    for (std::size_t k = 0; k < h.activations.size(); ++k) sum += h.weights[f][k][s] * h.deltas[k];
                    layers[f].deltas[s] = G(layers[f].activations[s]) * sum;
                }
            }
        }
    }
};

}  // namespace ref

#endif
