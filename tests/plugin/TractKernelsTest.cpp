// Every entry point of the tract kernels against plain loops over a table of
// shapes, bit for bit, with and without the AVX kernel: a wrong kernel names
// the row and column where it differs.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Logistic.h"
#include "TractKernels.h"
#include "TractView.h"

namespace {

using Norvel::LearnTerms;
using Norvel::TractView;
namespace K = Norvel::TractKernels;
using Rows = std::vector<std::vector<double>>;

// None of the three constants is exact in binary, so a kernel that multiplies or adds in another
// order tends to round differently and is caught by the bitwise comparison.
constexpr double kRate = 0.6;
constexpr double kMomentum = 0.1;
constexpr double kAddend = 0.05;

// Values in [-1, 1) (or in (0, 1) for activations), the same on every run.
class Values {
public:
    explicit Values(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    // The top 24 bits of the state give 0 to 2^24 - 1, and dividing by 2^23 and taking away 1 maps
    // them onto the range: 0 gives -1.0 and 8388608 gives 0.0. The low 8 bits are dropped because
    // they repeat after short periods in this kind of generator.
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / 8388608.0 - 1.0;
    }
    // Stays between about 0.01 and 0.99, clear of the ends where a logistic slope vanishes.
    double Activation() { return 0.5 + 0.49 * Next(); }
    std::vector<double> Many(std::size_t n, bool activations = false) {
        std::vector<double> v(n);
        for (double& x : v) x = activations ? Activation() : Next();
        return v;
    }
    Rows Matrix(std::size_t rows, std::size_t cols) {
        Rows m(rows);
        for (auto& row : m) row = Many(cols);
        return m;
    }

private:
    std::uint32_t state_;
};

// Compares bytes, so 0.0 and -0.0 count as different and a NaN equals an identical NaN, both
// unlike the == operator.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A tract laid out as the kernels read it, from plain rows. The second lane
// of an odd last row is padding, set to a value no kernel may change.
constexpr double kPadding = 12345.0;
// Storage is rounded up to an even number of rows: 3 rows of 2 columns take 8 values, the last 2
// of them padding. The vectors are declared before rows and cols, and weights before changes,
// because changes takes its size from weights during construction. The column count is passed in
// since a matrix without rows cannot tell it.
struct Blocks {
    std::vector<double> weights, changes;
    std::size_t rows, cols;
    Blocks(const Rows& w, const Rows& c, std::size_t cols_)
        : weights(((w.size() + 1) / 2) * 2 * cols_, kPadding),
          changes(weights.size(), kPadding),
          rows(w.size()),
          cols(cols_) {
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t s = 0; s < cols; ++s) {
                // The layout comes from TractView::Offset both here and in the comparison, so the
                // tests hold no second description of it.
                weights[TractView::Offset(r, s, cols)] = w[r][s];
                changes[TractView::Offset(r, s, cols)] = c[r][s];
            }
        }
    }
    // The view points into this object's vectors, so kernels change them directly and it must not
    // outlive the object.
    TractView View() { return {weights.data(), changes.data(), rows, cols}; }
};

// The first value where a tract's block differs from the plain rows, or
// where its padding changed.
std::string Differs(const std::vector<double>& block, const Rows& want, std::size_t cols, const char* what) {
    for (std::size_t r = 0; r < want.size(); ++r) {
        for (std::size_t s = 0; s < cols; ++s) {
            if (!Same(block[TractView::Offset(r, s, cols)], want[r][s])) {
                return std::string(what) + " differ at row " + std::to_string(r) + ", column " + std::to_string(s);
            }
        }
    }
    // With an odd number of rows, the row index just past the last one addresses the padding lane.
    // With an even number, zero included, that index would lie outside the storage.
    if (want.size() % 2 == 1) {
        for (std::size_t s = 0; s < cols; ++s) {
            if (!Same(block[TractView::Offset(want.size(), s, cols)], kPadding)) {
                return std::string(what) + ": padding changed at column " + std::to_string(s);
            }
        }
    }
    return "";
}

std::string DiffersAt(const std::vector<double>& got, const std::vector<double>& want, const char* what,
                      const char* index) {
    // The length comes from the expected values, so got must hold at least as many.
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (!Same(got[k], want[k])) return std::string(what) + " differ at " + index + " " + std::to_string(k);
    }
    return "";
}

// The plain loops, from the learning rule.
void PlainLearn(Rows& w, Rows& c, const std::vector<double>& learned, const std::vector<double>& delta) {
    for (std::size_t k = 0; k < w.size(); ++k) {
        for (std::size_t s = 0; s < w[k].size(); ++s) {
            // The change is updated before the weight that uses it. With delta 0.5, learned 1,
            // rate 0.6, momentum 0.1 and an old change of 0.2 it becomes 0.3 + 0.02 = 0.32, and
            // the weight grows by 0.32. The order of the factors matters, since floating-point
            // products round differently when regrouped.
            c[k][s] = delta[k] * learned[s] * kRate + kMomentum * c[k][s];
            w[k][s] += c[k][s];
        }
    }
}
std::vector<double> PlainNet(const Rows& w, const std::vector<double>& a, const std::vector<double>& start,
                             bool activate) {
    std::vector<double> net(w.size());
    for (std::size_t k = 0; k < w.size(); ++k) {
        // The sum begins with the start value and adds the columns in ascending order. Starting
        // from zero and adding it last could change the final bits.
        double sum = start[k];
        for (std::size_t s = 0; s < a.size(); ++s) sum += w[k][s] * a[s];
        net[k] = activate ? Norvel::Logistic(sum) : sum;
    }
    return net;
}

struct Shape {
    std::size_t rows, cols;
};

std::vector<Shape> Shapes() {
    std::vector<Shape> shapes;
    // The counts go through odd and even, and through what is left over after groups of 2, 4 or 8
    // rows. No rows and no columns are included, where a kernel has to leave early or return just
    // the start values.
    for (std::size_t rows : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 17u}) {
        for (std::size_t cols : {0u, 1u, 2u, 3u, 5u}) shapes.push_back({rows, cols});
    }
    return shapes;
}

// One shape's inputs, and where the AVX kernel may run.
struct Case {
    Rows w, c;
    std::vector<double> learned, delta, a, start;
    // Learned and a have one value per column, delta and start one per row. Learned and a are
    // drawn separately, so a kernel that takes the activations for learning where it should take
    // those for the net inputs gives a wrong result.
    explicit Case(const Shape& shape, std::uint32_t seed) {
        Values v(seed);
        w = v.Matrix(shape.rows, shape.cols);
        c = v.Matrix(shape.rows, shape.cols);
        learned = v.Many(shape.cols, true);
        delta = v.Many(shape.rows);
        a = v.Many(shape.cols, true);
        start = v.Many(shape.rows);
    }
};

// The AVX run is listed only where the processor can execute it, since those instructions would
// otherwise stop the program. On other machines the tests still cover the plain path.
std::vector<bool> AvxChoices() {
    if (K::AvxKernelsAvailable()) return {false, true};
    return {false};
}

TEST(TractKernels, AddNetInputs) {
    for (const Shape& shape : Shapes()) {
        for (bool activate : {false, true}) {
            SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols << (activate ? ", activated" : ""));
            Case in(shape, 1);
            Blocks b(in.w, in.c, shape.cols);
            std::vector<double> net(shape.rows);
            if (activate) {
                K::AddNetInputs<true>(b.View(), in.a.data(), in.start.data(), net.data());
            } else {
                K::AddNetInputs<false>(b.View(), in.a.data(), in.start.data(), net.data());
            }
            EXPECT_EQ(DiffersAt(net, PlainNet(in.w, in.a, in.start, activate), "net inputs", "row"), "");
            // Summing only reads the tract, so the weights and their padding must come out as they
            // went in.
            EXPECT_EQ(Differs(b.weights, in.w, shape.cols, "weights"), "");
            // Net inputs added to themselves, as a layer's later tracts add theirs.
            std::vector<double> again = in.start;
            // The same array serves as start and result, so a kernel must read a row's start value
            // before it writes that row. The expected values come from in.start, because again has
            // been overwritten.
            K::AddNetInputs<false>(b.View(), in.a.data(), again.data(), again.data());
            EXPECT_EQ(DiffersAt(again, PlainNet(in.w, in.a, in.start, false), "summed in place", "row"), "");
        }
    }
}

TEST(TractKernels, LearnRows) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols);
        Case in(shape, 2);
        Blocks b(in.w, in.c, shape.cols);
        K::LearnRows(b.View(), LearnTerms{in.learned.data(), in.delta.data(), kRate, kMomentum});
        // Blocks holds its own copy, so the plain loop can now turn the inputs into the expected
        // values. From here on in.w and in.c are the results after learning.
        PlainLearn(in.w, in.c, in.learned, in.delta);
        EXPECT_EQ(Differs(b.changes, in.c, shape.cols, "changes"), "");
        EXPECT_EQ(Differs(b.weights, in.w, shape.cols, "weights"), "");
    }
}

TEST(TractKernels, LearnRowsAndAddNetInputs) {
    for (const Shape& shape : Shapes()) {
        for (bool activate : {false, true}) {
            // Each row's learning and sum depend on that row alone, so going through the rows in
            // reverse, or with the other kernel, must not change a single bit.
            for (bool downwards : {false, true}) {
                for (bool avx : AvxChoices()) {
                    SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols
                                                    << (activate ? ", activated" : "")
                                                    << (downwards ? ", downwards" : "") << (avx ? ", AVX" : ""));
                    Case in(shape, 3);
                    Blocks b(in.w, in.c, shape.cols);
                    std::vector<double> net(shape.rows);
                    const LearnTerms terms{in.learned.data(), in.delta.data(), kRate, kMomentum};
                    if (activate) {
                        K::LearnRowsAndAddNetInputs<true>(b.View(), terms, in.a.data(), in.start.data(), net.data(),
                                                          downwards, avx);
                    } else {
                        K::LearnRowsAndAddNetInputs<false>(b.View(), terms, in.a.data(), in.start.data(),
                                                           net.data(), downwards, avx);
                    }
                    // Has to come before PlainNet below: the kernel sums with the weights it has
                    // just learned, so the expected net inputs need the new ones too.
                    PlainLearn(in.w, in.c, in.learned, in.delta);
                    EXPECT_EQ(Differs(b.changes, in.c, shape.cols, "changes"), "");
                    EXPECT_EQ(Differs(b.weights, in.w, shape.cols, "weights"), "");
                    EXPECT_EQ(DiffersAt(net, PlainNet(in.w, in.a, in.start, activate), "net inputs", "row"), "");
                }
            }
        }
    }
}

TEST(TractKernels, LearnRowsPassingBack) {
    for (const Shape& shape : Shapes()) {
        for (bool before : {true, false}) {
            SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.cols
                                            << (before ? ", from the weights before" : ", from the new weights"));
            Case in(shape, 4);
            Blocks b(in.w, in.c, shape.cols);
            // Without rows nothing is passed back: the sums stay as they were.
            std::vector<double> sum = Values(5).Many(shape.cols);
            // The sums start with arbitrary values instead of zeros, which shows whether the
            // kernel replaces them at the first row or wrongly adds to them.
            std::vector<double> want = sum;
            const LearnTerms terms{in.learned.data(), in.delta.data(), kRate, kMomentum};
            if (before) {
                K::LearnRowsPassingBack<true>(b.View(), terms, sum.data(), kAddend);
            } else {
                K::LearnRowsPassingBack<false>(b.View(), terms, sum.data(), kAddend);
            }
            // Kept before PlainLearn overwrites in.w, as the variant that passes back from the
            // weights before needs the old values.
            const Rows old = in.w;
            PlainLearn(in.w, in.c, in.learned, in.delta);
            const Rows& passed = before ? old : in.w;
            for (std::size_t k = 0; k < shape.rows; ++k) {
                for (std::size_t s = 0; s < shape.cols; ++s) {
                    // The first row starts from 0 and so discards the old sum, later rows add to
                    // it, and the last row scales the total by the slope. Two rows give slope x
                    // (w0 x d0 + w1 x d1), while a single row does both steps at once. Scaling
                    // each row's term separately would round differently.
                    const double total = (k == 0 ? 0.0 : want[s]) + passed[k][s] * in.delta[k];
                    want[s] = k + 1 == shape.rows ? Norvel::LogisticSlope(in.learned[s], kAddend) * total : total;
                }
            }
            EXPECT_EQ(Differs(b.changes, in.c, shape.cols, "changes"), "");
            EXPECT_EQ(Differs(b.weights, in.w, shape.cols, "weights"), "");
            EXPECT_EQ(DiffersAt(sum, want, "error terms", "column"), "");
        }
    }
}

// The kernels over a layer's nodes, n from the same table.
TEST(TractKernels, NodeKernels) {
    for (const Shape& shape : Shapes()) {
        // Each row count occurs once for every column count, so keeping a single column count runs
        // each n just once.
        if (shape.cols != 0) continue;
        const std::size_t n = shape.rows;
        SCOPED_TRACE(testing::Message() << n << " nodes");
        Values v(6);
        const std::vector<double> a = v.Many(n, true), target = v.Many(n), delta = v.Many(n);
        std::vector<double> errors(n), bias = v.Many(n), change = v.Many(n), copy(n);
        // The expected biases and changes are copied here, before the kernels overwrite bias and
        // change in place.
        std::vector<double> wantErrors(n), wantBias = bias, wantChange = change;
        double squares = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double e = target[k] - a[k];
            wantErrors[k] = Norvel::LogisticSlope(a[k], kAddend) * e;
            // Added in node order, because the returned total is compared bit for bit as well.
            // With no nodes it stays 0.0.
            squares += e * e;
            // The rule is the one for weights without an activation factor, and again the bias
            // takes the new change, not the old one.
            wantChange[k] = delta[k] * kRate + kMomentum * wantChange[k];
            wantBias[k] += wantChange[k];
        }
        EXPECT_TRUE(Same(K::OutputErrors(a.data(), target.data(), errors.data(), n, kAddend), squares));
        EXPECT_EQ(DiffersAt(errors, wantErrors, "output errors", "node"), "");
        K::LearnBiases(bias.data(), change.data(), delta.data(), n, kRate, kMomentum);
        EXPECT_EQ(DiffersAt(change, wantChange, "bias changes", "node"), "");
        EXPECT_EQ(DiffersAt(bias, wantBias, "biases", "node"), "");
        K::CopyValues(copy.data(), a.data(), n);
        EXPECT_EQ(DiffersAt(copy, a, "copies", "node"), "");
    }
}

}  // namespace
