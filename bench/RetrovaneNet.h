#ifndef NORVEL_BENCH_RETROVANENET_H
#define NORVEL_BENCH_RETROVANENET_H

#include <memory>
#include <vector>

#include "PluginModule.h"
#include "norvel/Paradigm.h"

namespace NorvelBench {

// The module, loaded once for the whole run, as a host loads it.
Norvel::Paradigm* CreateParadigm();

// A chain of layers built through the methods, as a host builds it.
std::unique_ptr<Norvel::Paradigm> BuildChain(const std::vector<int>& sizes, Norvel::ULong seed);

// 16 fixed input and target patterns for a chain.
struct Patterns {
    std::vector<Norvel::PatternSet> inputs;
    std::vector<std::vector<double>> targets;
};
Patterns MakePatterns(int inputs, int outputs, int count = 16);

Norvel::IDX LayerIndex(Norvel::ULong layer);
Norvel::IDX NodeIndex(Norvel::ULong layer, Norvel::ULong node);

}  // namespace NorvelBench

#endif
