// Runs the benchmarks and prints one table: time per learning step or per
// weight, and the ratio of FANN's time to ours (above 1: we are faster).
// With repetitions, the table shows each benchmark's median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <map>
#include <string>
#include <vector>

namespace {

class TableReporter : public benchmark::ConsoleReporter {
public:
    // With `least`, the table shows each benchmark's fastest repetition
    // instead of the median: on a machine that others load, the repetition
    // they disturbed least.
    explicit TableReporter(bool least) : least_(least) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (!least_ || run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
        }
        ConsoleReporter::ReportRuns(shown);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && (least_ || !median)) continue;
            if (run.run_type == Run::RT_Iteration && run.repetitions > 1 && !least_) continue;
            double ns = run.GetAdjustedRealTime();
            switch (run.time_unit) {
                case benchmark::kMillisecond: ns *= 1e6; break;
                case benchmark::kMicrosecond: ns *= 1e3; break;
                case benchmark::kSecond: ns *= 1e9; break;
                default: break;
            }
            auto w = run.counters.find("weights");
            if (w != run.counters.end() && w->second.value > 0) ns /= w->second.value;
            const std::string name = run.run_name.str();
            const auto known = times.find(name);
            if (known == times.end()) {
                order.push_back(name);
                times[name] = ns;
            } else {
                times[name] = least_ ? std::min(known->second, ns) : ns;
            }
        }
    }

    void PrintTable() const {
        std::printf("\n%-28s %14s %14s %8s\n", "benchmark", "retrovane (ns)", "fann (ns)", "ratio");
        // Repetitions in random order report in random order: the table
        // keeps the order of registration.
        std::vector<std::string> names = order;
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return Rank(a) < Rank(b);
        });
        for (const std::string& name : names) {
            // "kind/retrovane/variant" pairs with "kind/fann/variant", or "kind/fann".
            const auto slash = name.find("/retrovane");
            if (slash == std::string::npos || name.compare(0, 5, "loop/") == 0 || name.compare(0, 6, "floor/") == 0) {
                continue;
            }
            const std::string kind = name.substr(0, slash);
            std::string variant = name.substr(slash + 10);
            std::string peer = kind + "/fann" + variant;
            if (times.find(peer) == times.end()) peer = kind + "/fann";
            const double ours = times.at(name);
            const auto it = times.find(peer);
            const std::string unit = kind == "step" ? " per step" : " per weight";
            if (it == times.end()) {
                std::printf("%-28s %14.2f %14s %8s\n", (name + unit).c_str(), ours, "-", "-");
            } else {
                std::printf("%-28s %14.2f %14.2f %7.2fx\n", (kind + variant + unit).c_str(), ours, it->second,
                            it->second / ours);
            }
        }
        // The host's training loop beside the bare step it drives.
        bool header = false;
        for (const std::string& name : names) {
            if (name.compare(0, 15, "loop/retrovane/") != 0) continue;
            const std::string variant = name.substr(15);
            const auto step = times.find("step/retrovane/" + variant);
            if (step == times.end()) continue;
            if (!header) {
                std::printf("\n%-28s %14s %14s %8s\n", "host loop", "loop (ns)", "step (ns)", "host");
                header = true;
            }
            const double loop = times.at(name);
            std::printf("%-28s %14.2f %14.2f %+7.1f%%\n", ("loop/" + variant + " per pattern").c_str(), loop,
                        step->second, (loop - step->second) / step->second * 100.0);
        }
        const auto floor = times.find("floor/retrovane/2-2-1");
        if (floor != times.end()) {
            std::printf("\n%-28s %14.2f\n", "2-2-1 step by hand", floor->second);
        }
    }

private:
    // Learning steps by size, then saves and loads at the default precision
    // and at 17 digits.
    static std::pair<int, long> Rank(const std::string& name) {
        static const char* const kinds[] = {"step/", "save/", "load/", "loop/", "floor/"};
        int kind = 5;
        for (int k = 0; k < 5; ++k) {
            if (name.compare(0, std::strlen(kinds[k]), kinds[k]) == 0) kind = k;
        }
        const std::size_t last = name.rfind('/');
        const std::string variant = last == std::string::npos ? name : name.substr(last + 1);
        const long size = variant == "default" ? 0 : std::strtol(variant.c_str(), nullptr, 10);
        return {kind, size};
    }

    bool least_;
    std::map<std::string, double> times;
    std::vector<std::string> order;
};

}  // namespace

int main(int argc, char** argv) {
    // --table=least: the table from each benchmark's fastest repetition
    // (needs --benchmark_repetitions and no aggregates-only flag).
    bool least = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--table=least") == 0) {
            least = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter(least);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
