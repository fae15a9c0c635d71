// Saving and loading the 1024-1024-16 network as NNML text, beside FANN's
// own file format for the same topology. Reported per weight.
#include <benchmark/benchmark.h>
#include <doublefann.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "RetrovaneNet.h"

namespace {

using namespace Norvel;

const std::vector<int> kSizes = {1024, 1024, 16};
// The weights of the two tracts, 1,048,576 + 16,384 = 1,064,960; biases are not counted. It has to
// follow kSizes by hand.
constexpr double kWeights = 1024.0 * 1024.0 + 1024.0 * 16.0;

// Called after the timing loop, when iterations() has its final count. The table divides by the
// "weights" counter, so a benchmark without this call would be shown per iteration.
void PerWeight(benchmark::State& state) {
    state.counters["weights"] = kWeights;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kWeights));
}

// Built at the first call and shared by the saves and by the documents that the loads read.
Paradigm& Net() {
    static auto net = NorvelBench::BuildChain(kSizes, 1);
    return *net;
}

std::string Document(int precision) {
    std::ostringstream out;
    // 0 leaves the stream at its default of 6 digits.
    if (precision > 0) out.precision(precision);
    Net().SaveNNML(IDX(kTypeGeneral, 0), out);
    return out.str();
}

void RetrovaneSave(benchmark::State& state, int precision) {
    for (auto _ : state) {
        std::ostringstream out;
        if (precision > 0) out.precision(precision);
        benchmark::DoNotOptimize(Net().SaveNNML(IDX(kTypeGeneral, 0), out));
    }
    PerWeight(state);
}

void RetrovaneLoad(benchmark::State& state, int precision) {
    const std::string text = Document(precision);
    for (auto _ : state) {
        // Each load gets a new paradigm, so creating it, copying the text into the stream and
        // destroying it happen with the clock stopped. Without the explicit reset the destructor
        // would run at the end of the scope, inside the timed part.
        state.PauseTiming();
        std::unique_ptr<Paradigm> p(NorvelBench::CreateParadigm());
        std::istringstream in(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(p->LoadNNML(IDX(kTypeGeneral, 0), in));
        state.PauseTiming();
        p.reset();
        state.ResumeTiming();
    }
    PerWeight(state);
}

struct fann* FannNet() {
    static struct fann* ann = [] {
        struct fann* a = fann_create_standard(3, kSizes[0], kSizes[1], kSizes[2]);
        fann_set_activation_function_hidden(a, FANN_SIGMOID);
        fann_set_activation_function_output(a, FANN_SIGMOID);
        fann_randomize_weights(a, -0.5, 0.5);
        return a;
    }();
    return ann;
}

// The process id keeps two runs on one machine from sharing a file. FannSave and FannLoad use the
// same path and remove the file when done.
std::string FannFile() {
    return (std::filesystem::temp_directory_path() / ("norvel_bench_" + std::to_string(getpid()) + ".net")).string();
}

void FannSave(benchmark::State& state) {
    const std::string path = FannFile();
    for (auto _ : state) benchmark::DoNotOptimize(fann_save(FannNet(), path.c_str()));
    std::remove(path.c_str());
    PerWeight(state);
}

void FannLoad(benchmark::State& state) {
    const std::string path = FannFile();
    // Written once before timing, so the loop measures reading alone.
    fann_save(FannNet(), path.c_str());
    for (auto _ : state) {
        struct fann* a = fann_create_from_file(path.c_str());
        state.PauseTiming();
        fann_destroy(a);
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    PerWeight(state);
}

// The fann names carry no variant, so one figure serves as the peer of both precisions.
const bool kRegistered = [] {
    benchmark::RegisterBenchmark("save/retrovane/default", RetrovaneSave, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/retrovane/17", RetrovaneSave, 17)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/fann", FannSave)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/retrovane/default", RetrovaneLoad, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/retrovane/17", RetrovaneLoad, 17)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load/fann", FannLoad)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
