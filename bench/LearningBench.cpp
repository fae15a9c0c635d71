// One learning step, driven as a host drives it, beside FANN's incremental
// training step on the same chain.
#include <benchmark/benchmark.h>
#include <doublefann.h>

#include <vector>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "Logistic.h"
#include "NetworkDriver.h"
#include "RetrovaneNet.h"
#include "Tract.h"
#include "TractKernels.h"

namespace {

using namespace Norvel;
using NorvelBench::Patterns;

// FannStep passes sizes[0] to sizes[2] and RegisterLearning names the same three, so a chain here
// needs exactly three layers.
const std::vector<std::vector<int>> kTopologies = {
    {2, 2, 1}, {64, 32, 8}, {256, 128, 10}, {784, 256, 10}, {1024, 1024, 16}};

// The first two are method numbers for ExecuteMethod; kTarget is the number of a node parameter
// for SetParameter.
enum : ULong { kUpsweep = 5, kDownsweep = 6, kTarget = 2 };

// Network, patterns and target indexes are made before the loop, so the measured step is the
// host's calls: set the input, set each target, then run the two sweeps.
void RetrovaneStep(benchmark::State& state, std::size_t topology) {
    const std::vector<int>& sizes = kTopologies[topology];
    auto net = NorvelBench::BuildChain(sizes, 1);
    const Patterns patterns = NorvelBench::MakePatterns(sizes.front(), sizes.back());
    const ULong out = static_cast<ULong>(sizes.size() - 1);
    IDX input = NorvelBench::LayerIndex(0);
    std::vector<IDX> targets;
    for (int i = 0; i < sizes.back(); ++i) targets.push_back(NorvelBench::NodeIndex(out, i));
    const IDX general(kTypeGeneral, 0);
    ParInfo value;
    std::size_t k = 0;
    for (auto _ : state) {
        PatternSet& in = const_cast<PatternSet&>(patterns.inputs[k]);
        net->SetPattern(input, in);
        for (std::size_t i = 0; i < targets.size(); ++i) {
            value.SetContinuous(patterns.targets[k][i]);
            net->SetParameter(kTarget, targets[i], &value);
        }
        // Upsweep feeds the pattern forward and Downsweep learns from it, so input and targets are
        // both in place before them.
        net->ExecuteMethod(kUpsweep, general);
        net->ExecuteMethod(kDownsweep, general);
        k = (k + 1) % patterns.inputs.size();
    }
    benchmark::DoNotOptimize(net->GetParameter(12, general)->GetContinuous());
}

// The training loop of `norvel train` for one pattern, through the host's
// driver: the inputs through a LayerComponent, the targets through
// "Target", both sweeps and the pattern's "TSE", summed for the epoch.
void HostLoop(benchmark::State& state, std::size_t topology) {
    const std::vector<int>& sizes = kTopologies[topology];
    auto net = NorvelBench::BuildChain(sizes, 1);
    const Patterns patterns = NorvelBench::MakePatterns(sizes.front(), sizes.back());
    std::vector<std::vector<double>> inputs;
    for (const PatternSet& p : patterns.inputs) inputs.push_back(p[0]);
    NorvelHost::NetworkDriver driver(*net);
    NorvelHost::NetworkDriver::Ends ends;
    if (!driver.FindEnds(ends) || !driver.PrepareSweeps()) {
        state.SkipWithError(driver.Error().c_str());
        return;
    }
    double sum = 0.0;
    std::size_t k = 0;
    for (auto _ : state) {
        double error = 0.0;
        if (!driver.TrainPattern(ends, inputs[k], patterns.targets[k], error)) {
            state.SkipWithError(driver.Error().c_str());
            break;
        }
        sum += error;
        k = (k + 1) % inputs.size();
    }
    benchmark::DoNotOptimize(sum);
}

// The 2-2-1 step's arithmetic written out, every loop unrolled, nothing
// called but the logistic: the same operations in the same order as the
// engine's (the input tract's changes made in the next pass forward). What
// is left is the chain of dependent operations from one pattern to the
// next, the floor under any step through the interface.
void HandWrittenStep(benchmark::State& state) {
    const Patterns patterns = NorvelBench::MakePatterns(2, 1);
    double w1[2][2] = {{0.1, -0.2}, {0.3, 0.05}}, c1[2][2] = {};
    double b1[2] = {0.01, -0.02}, cb1[2] = {};
    double w2[2] = {0.2, -0.1}, c2[2] = {};
    double b2 = 0.03, cb2 = 0.0;
    double h[2] = {}, dh[2] = {}, staged[2] = {};
    const double eta = 0.6, alpha = 0.1;
    bool pending = false;
    double tse = 0.0;
    std::size_t k = 0;
    for (auto _ : state) {
        const std::vector<double>& x = patterns.inputs[k][0];
        const double target = patterns.targets[k][0];
        for (int r = 0; r < 2; ++r) {
            double net = b1[r];
            for (int s = 0; s < 2; ++s) {
                if (pending) {
                    c1[r][s] = dh[r] * staged[s] * eta + alpha * c1[r][s];
                    w1[r][s] += c1[r][s];
                }
                net += w1[r][s] * x[s];
            }
            h[r] = Logistic(net);
        }
        double net = b2;
        for (int s = 0; s < 2; ++s) net += w2[s] * h[s];
        const double o = Logistic(net);
        const double d = LogisticSlope(o, 0.0) * (target - o);
        tse = (target - o) * (target - o);
        cb2 = d * eta + alpha * cb2;
        b2 += cb2;
        for (int s = 0; s < 2; ++s) {
            const double old = w2[s];
            c2[s] = d * h[s] * eta + alpha * c2[s];
            w2[s] += c2[s];
            dh[s] = LogisticSlope(h[s], 0.0) * (0.0 + old * d);
        }
        for (int r = 0; r < 2; ++r) {
            cb1[r] = dh[r] * eta + alpha * cb1[r];
            b1[r] += cb1[r];
        }
        staged[0] = x[0];
        staged[1] = x[1];
        pending = true;
        k = (k + 1) % patterns.inputs.size();
    }
    benchmark::DoNotOptimize(tse);
}

// One pair of a row pair's values read and written: c *= m; w += c.
inline void Touch(double* w, double* c, double m) {
#if defined(__SSE2__)
    const __m128d change = _mm_mul_pd(_mm_loadu_pd(c), _mm_set1_pd(m));
    _mm_storeu_pd(c, change);
    _mm_storeu_pd(w, _mm_add_pd(_mm_loadu_pd(w), change));
#else
    for (int j = 0; j < 2; ++j) {
        c[j] *= m;
        w[j] += c[j];
    }
#endif
}

// A whole block's values in one stream, in vectors as wide as the engine's
// widest (it learns with AVX where the processor has it).
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx"))) void TouchAllAvx(double* __restrict w, double* __restrict c, std::size_t n,
                                                  double m) {
    for (std::size_t i = 0; i < n; ++i) {
        const double change = c[i] * m;
        c[i] = change;
        w[i] += change;
    }
}
#endif

// What a step of a large chain cannot go below: every tract's weights and
// changes read and written once, in the engine's own blocks (Tract: the same
// layout, the same places in the block), with one multiply and one add per
// value and nothing else. The step does that much (the input tract's
// changes are made as the next pass forward reads its weights) and its
// arithmetic besides; at these sizes the tracts are larger than a core's
// caches, so both are bound by moving those bytes.
void MemoryFloor(benchmark::State& state, std::size_t topology) {
    const std::vector<int>& sizes = kTopologies[topology];
    std::vector<Tract> tracts(sizes.size() - 1);
    for (std::size_t t = 0; t + 1 < sizes.size(); ++t) {
        tracts[t].Shape(static_cast<ULong>(sizes[t + 1]), static_cast<ULong>(sizes[t]));
        const TractView v = tracts[t].View();
        for (std::size_t r = 0; r < v.rows; ++r) {
            for (std::size_t s = 0; s < v.cols; ++s) v.changes[TractView::Offset(r, s, v.cols)] = 1e-3;
        }
    }
    double given = 1.0;
    benchmark::DoNotOptimize(given);
    // A local whose address is never taken: the stores cannot change it.
    const double momentum = given;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    const bool avx = __builtin_cpu_supports("avx");
#endif
    for (auto _ : state) {
        for (Tract& tract : tracts) {
            const TractView v = tract.View();
            const std::size_t pairs = (v.rows + 1) / 2;
            const std::size_t stride = 2 * v.cols;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
            if (avx) {
                TouchAllAvx(v.weights, v.changes, pairs * stride, momentum);
                continue;
            }
#endif
            // In the kernels' order: four pairs of rows at a time, column by
            // column, a pair of values to a load.
            std::size_t p = 0;
            for (; p + 4 <= pairs; p += 4) {
                double* const w = v.weights + p * stride;
                double* const c = v.changes + p * stride;
                for (std::size_t s = 0; s < v.cols; ++s) {
                    for (std::size_t q = 0; q < 4; ++q) Touch(w + q * stride + 2 * s, c + q * stride + 2 * s, momentum);
                }
            }
            for (; p < pairs; ++p) {
                for (std::size_t s = 0; s < v.cols; ++s) Touch(v.weights + p * stride + 2 * s, v.changes + p * stride + 2 * s, momentum);
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tracts[0].View().weights[0]);
}

#if defined(RETROVANE_AVX_KERNELS)
// The other bound: the step's own arithmetic without its bytes. The
// engine's fused kernel (a pass forward that makes the waiting changes) on
// a block of eight rows small enough to stay in the first-level cache,
// called until it has handled as many weights as the chain's tracts hold.
void ArithmeticFloor(benchmark::State& state, std::size_t topology) {
    const std::vector<int>& sizes = kTopologies[topology];
    if (!TractKernels::AvxKernelsAvailable()) {
        state.SkipWithError("the processor has no AVX");
        return;
    }
    std::size_t values = 0;
    for (std::size_t t = 0; t + 1 < sizes.size(); ++t) values += static_cast<std::size_t>(sizes[t]) * sizes[t + 1];
    constexpr std::size_t kCols = 64;
    Tract block;
    block.Shape(8, kCols);
    const std::size_t calls = values / (8 * kCols);
    std::vector<double> learned(kCols, 0.5), a(kCols, 0.25), delta(8, 1e-6), start(8, 0.0), net(8, 0.0);
    const TractView v = block.View();
    for (auto _ : state) {
        for (std::size_t k = 0; k < calls; ++k) {
            TractKernels::Detail::LearnNetBlockAvx(v.weights, v.changes, kCols, learned.data(), delta.data(), 0.6,
                                                   0.1, a.data(), start.data(), net.data());
        }
        benchmark::DoNotOptimize(net.data());
        benchmark::ClobberMemory();
    }
}
#endif

void FannStep(benchmark::State& state, std::size_t topology) {
    const std::vector<int>& sizes = kTopologies[topology];
    struct fann* ann = fann_create_standard(3, sizes[0], sizes[1], sizes[2]);
    fann_set_activation_function_hidden(ann, FANN_SIGMOID);
    fann_set_activation_function_output(ann, FANN_SIGMOID);
    // FANN's sigmoid is 1/(1+exp(-2sx)) for steepness s; at 0.5 the factor 2s is 1, which gives
    // the plain logistic function.
    fann_set_activation_steepness_hidden(ann, 0.5);
    fann_set_activation_steepness_output(ann, 0.5);
    fann_set_training_algorithm(ann, FANN_TRAIN_INCREMENTAL);
    fann_set_learning_rate(ann, 0.6f);
    fann_set_learning_momentum(ann, 0.1f);
    fann_set_train_error_function(ann, FANN_ERRORFUNC_LINEAR);
    const Patterns patterns = NorvelBench::MakePatterns(sizes.front(), sizes.back());
    std::vector<std::vector<fann_type>> inputs, targets;
    for (std::size_t k = 0; k < patterns.inputs.size(); ++k) {
        // MakePatterns fills one slot per pattern, so [0] is the whole input. The copies give
        // fann_train the mutable fann_type arrays it takes, made before timing starts.
        inputs.emplace_back(patterns.inputs[k][0].begin(), patterns.inputs[k][0].end());
        targets.emplace_back(patterns.targets[k].begin(), patterns.targets[k].end());
    }
    std::size_t k = 0;
    for (auto _ : state) {
        fann_train(ann, inputs[k].data(), targets[k].data());
        k = (k + 1) % inputs.size();
    }
    fann_destroy(ann);
}

// Interleaved: each topology is measured for us and then for the peer.
void RegisterLearning() {
    for (std::size_t t = 0; t < kTopologies.size(); ++t) {
        const auto& s = kTopologies[t];
        const std::string name = std::to_string(s[0]) + "-" + std::to_string(s[1]) + "-" + std::to_string(s[2]);
        benchmark::RegisterBenchmark(("step/retrovane/" + name).c_str(), RetrovaneStep, t);
        benchmark::RegisterBenchmark(("step/fann/" + name).c_str(), FannStep, t);
        benchmark::RegisterBenchmark(("loop/retrovane/" + name).c_str(), HostLoop, t);
        if (s[0] * s[1] >= 784 * 256) {
            benchmark::RegisterBenchmark(("floor/memory/" + name).c_str(), MemoryFloor, t);
#if defined(RETROVANE_AVX_KERNELS)
            benchmark::RegisterBenchmark(("floor/arithmetic/" + name).c_str(), ArithmeticFloor, t);
#endif
        }
    }
}

const bool kRegistered = (RegisterLearning(), benchmark::RegisterBenchmark("floor/retrovane/2-2-1", HandWrittenStep), true);

}  // namespace
