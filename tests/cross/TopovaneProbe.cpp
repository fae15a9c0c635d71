// Trains seeded Topovane maps on generated patterns and prints their
// documents at 17 digits: the Windows build must print the same bytes as
// the native one.
//
//   topovane_probe rectangular|hexagonal|radii FILE
//
// FILE is written in binary mode, so that its line ends are the document's.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "TopovaneParadigm.h"

namespace {

using Norvel::IDX;
using Norvel::ParInfo;
using P = Norvel::TopovaneParadigm;

IDX General() { return IDX(Norvel::kTypeGeneral, 0); }
IDX Layer(Norvel::ULong slot) { return IDX(Norvel::kTypeLayer, slot, General()); }

void Set(P& p, Norvel::ULong number, double value, bool whole) {
    ParInfo v;
    if (whole) {
        v.SetLong(static_cast<Norvel::Long>(value));
    } else {
        v.SetContinuous(value);
    }
    p.SetParameter(number, General(), &v);
}

void Insert(P& p, Norvel::Long width, Norvel::Long height) {
    ParInfo* m = (*p.GetParameterInfo(Norvel::kTypeGeneral, 0))[P::kInsertLayer];
    m->GetArgument(0)->SetLong(width);
    m->GetArgument(1)->SetLong(height);
    p.SetActiveObject(IDX());
    p.ExecuteMethod(P::kInsertLayer, General());
}

// An 8x8 input, a map, `count` patterns of exactly representable values.
void Train(P& p, Norvel::Long width, Norvel::Long height, int count) {
    Insert(p, 8, 8);
    Insert(p, width, height);
    p.SetActiveObject(IDX(Norvel::kTypeTract, Layer(1), Layer(0)));
    p.ExecuteMethod(P::kInsertTract, General());
    std::uint32_t s = 12345;
    Norvel::PatternSet pattern(8, std::vector<double>(8));
    IDX input = Layer(0);
    for (int k = 0; k < count; ++k) {
        for (auto& row : pattern) {
            for (double& v : row) {
                s = s * 1664525u + 1013904223u;
                v = static_cast<double>(s >> 16) / 65536.0;
            }
        }
        p.SetPattern(input, pattern);
        p.ExecuteMethod(P::kSweep, General());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[1] : "";
    P p;
    p.SetSeed(7);
    if (what == "rectangular" || what == "hexagonal") {
        Set(p, P::kTopology, what == "hexagonal" ? 1 : 0, true);
        Set(p, P::kSteps, 1500, true);
        Train(p, 10, 10, 2000);
    } else if (what == "radii") {
        Set(p, P::kRadius, 1e300, false);
        Set(p, P::kRadiusEnd, 0.0, false);
        Set(p, P::kSteps, 300, true);
        Train(p, 7, 5, 400);
    } else {
        std::cerr << "usage: topovane_probe rectangular|hexagonal|radii FILE\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.precision(17);
    return p.SaveNNML(General(), out) && out.flush() ? 0 : 1;
}
