// One self-organising map trained as a host trains it, through the module's
// entry points: the inputs through SetPattern, then "Sweep", one pattern at
// a time drawn at random from the data. Prints the time per step of the
// training loop alone and the final quantization error (the mean over the
// data of the squared distance to the best-matching unit), so that
// som_compare.py can set it beside R's kohonen::som on the same data.
//
//   topovane_bench DATA WIDTH HEIGHT STEPS RATE RATE_END RADIUS RADIUS_END SEED

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ParadigmModule.h"
#include "norvel/Paradigm.h"

namespace {

using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;

// The numbers of the Topovane catalogue, looked up by name as a host does.
ULong Number(Norvel::Paradigm& p, ULong type, const char* name) {
    const auto* list = p.GetParameterInfo(type, 0);
    for (ULong i = 0; list != nullptr && i < list->size(); ++i) {
        if ((*list)[i]->GetName() == name) return i;
    }
    std::fprintf(stderr, "topovane_bench: the module has no \"%s\"\n", name);
    std::exit(1);
}

std::vector<std::vector<double>> ReadRows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cells(line);
        std::vector<double> row;
        for (double v; cells >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 10) {
        std::fprintf(stderr, "usage: topovane_bench DATA WIDTH HEIGHT STEPS RATE RATE_END RADIUS RADIUS_END SEED\n");
        return 2;
    }
    const auto rows = ReadRows(argv[1]);
    if (rows.empty() || rows[0].size() != 64) {
        std::fprintf(stderr, "topovane_bench: %s holds no patterns of 64 values\n", argv[1]);
        return 1;
    }
    const long width = std::atol(argv[2]), height = std::atol(argv[3]), steps = std::atol(argv[4]);
    NorvelHost::ParadigmModule module;
    if (!module.Open(TOPOVANE_MODULE_PATH)) {
        std::fprintf(stderr, "topovane_bench: %s\n", module.Error().c_str());
        return 1;
    }
    auto net = module.Create();
    Norvel::Paradigm& p = *net;
    p.SetSeed(static_cast<ULong>(std::atol(argv[9])));
    const IDX general(Norvel::kTypeGeneral, 0);
    auto set = [&](const char* name, double v, bool whole) {
        ParInfo value;
        if (whole) {
            value.SetLong(static_cast<Norvel::Long>(v));
        } else {
            value.SetContinuous(v);
        }
        p.SetParameter(Number(p, Norvel::kTypeGeneral, name), general, &value);
    };
    const ULong insertLayer = Number(p, Norvel::kTypeGeneral, "Insert Layer");
    auto insert = [&](long w, long h) {
        ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[insertLayer];
        m->GetArgument(0)->SetLong(static_cast<Norvel::Long>(w));
        m->GetArgument(1)->SetLong(static_cast<Norvel::Long>(h));
        p.SetActiveObject(IDX());
        p.ExecuteMethod(insertLayer, general);
    };
    insert(8, 8);
    insert(width, height);
    const IDX input(Norvel::kTypeLayer, 0, general);
    const IDX map(Norvel::kTypeLayer, 1, general);
    p.SetActiveObject(IDX(Norvel::kTypeTract, map, input));
    p.ExecuteMethod(Number(p, Norvel::kTypeGeneral, "Insert Tract"), general);
    set("Steps", static_cast<double>(steps), true);
    set("Rate", std::atof(argv[5]), false);
    set("RateEnd", std::atof(argv[6]), false);
    set("Radius", std::atof(argv[7]), false);
    set("RadiusEnd", std::atof(argv[8]), false);
    set("Topology", 0, true);
    const ULong sweep = Number(p, Norvel::kTypeGeneral, "Sweep");
    const ULong upsweep = Number(p, Norvel::kTypeGeneral, "Upsweep");
    const ULong tse = Number(p, Norvel::kTypeGeneral, "TSE");

    std::vector<Norvel::PatternSet> patterns;
    for (const auto& row : rows) {
        Norvel::PatternSet pattern(8);
        for (int r = 0; r < 8; ++r) pattern[r].assign(row.begin() + 8 * r, row.begin() + 8 * r + 8);
        patterns.push_back(pattern);
    }
    IDX in = input;
    std::uint64_t state = std::strtoull(argv[9], nullptr, 10);
    auto draw = [&]() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>((z ^ (z >> 31)) % patterns.size());
    };
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < steps; ++k) {
        p.SetPattern(in, patterns[draw()]);
        p.ExecuteMethod(sweep, general);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    double sum = 0.0;
    for (auto& pattern : patterns) {
        p.SetPattern(in, pattern);
        p.ExecuteMethod(upsweep, general);
        sum += p.GetParameter(tse, general)->GetContinuous();
    }
    std::printf("%.4f %.6f\n", seconds / static_cast<double>(steps) * 1e6, sum / static_cast<double>(patterns.size()));
    return 0;
}
