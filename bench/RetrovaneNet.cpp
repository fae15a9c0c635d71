/*
 * Builds layered networks through the plugin module's interface and generates the patterns they
 * run on. CreateParadigm takes its factory function from the module that Module() holds, and
 * BuildChain owns the new paradigm, adds the layers and then links neighbours. The patterns need
 * no module and come from a fixed seed.
 */
#include "RetrovaneNet.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "norvel/ModuleEntryPoints.h"

namespace NorvelBench {

using namespace Norvel;

namespace {

enum : ULong { kInsertLayer = 0, kInsertTract = 7 };

// Opens the module on the first call and ends the process on failure, so callers need not check
// the result.
NorvelHost::PluginModule& Module() {
    static NorvelHost::PluginModule module;
    if (!module.IsOpen() && !module.Open(RETROVANE_MODULE_PATH)) {
        std::fprintf(stderr, "cannot load %s: %s\n", RETROVANE_MODULE_PATH, module.Error().c_str());
        std::exit(1);
    }
    return module;
}

}  // namespace

Paradigm* CreateParadigm() {
    auto create = Module().Function<ModuleEntryPoints::CreateFunction>(ModuleEntryPoints::kCreateParadigm);
    if (create == nullptr) {
        std::fprintf(stderr, "CreateParadigm missing: %s\n", Module().Error().c_str());
        std::exit(1);
    }
    return create();
}

IDX LayerIndex(ULong layer) { return IDX(kTypeLayer, layer, IDX(kTypeGeneral, 0)); }
IDX NodeIndex(ULong layer, ULong node) { return IDX(kTypeNode, node, LayerIndex(layer)); }

std::unique_ptr<Paradigm> BuildChain(const std::vector<int>& sizes, ULong seed) {
    std::unique_ptr<Paradigm> p(CreateParadigm());
    p->SetSeed(seed);
    const IDX general(kTypeGeneral, 0);
    ParInfo* insert = (*p->GetParameterInfo(kTypeGeneral, 0))[kInsertLayer];
    for (int n : sizes) {
        insert->GetArgument(0)->SetLong(n);
        insert->GetArgument(1)->SetLong(1);
        p->ExecuteMethod(kInsertLayer, general);
    }
    // A tract refers to two existing layers, so this follows the layer loop. The index names the
    // receiving layer first: sizes 2, 2, 1 give tracts 0 to 1 and 1 to 2.
    for (ULong to = 1; to < sizes.size(); ++to) {
        p->SetActiveObject(IDX(kTypeTract, LayerIndex(to), LayerIndex(to - 1)));
        p->ExecuteMethod(kInsertTract, general);
    }
    return p;
}

Patterns MakePatterns(int inputs, int outputs, int count) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Patterns set;
    for (int k = 0; k < count; ++k) {
        PatternSet in(1);
        for (int i = 0; i < inputs; ++i) in[0].push_back(u(rng));
        std::vector<double> target;
        // A draw of 0.3 gives 0.1 and a draw of 0.5 gives 0.9, both inside the logistic's open
        // range.
        for (int i = 0; i < outputs; ++i) target.push_back(u(rng) < 0.5 ? 0.1 : 0.9);
        set.inputs.push_back(std::move(in));
        set.targets.push_back(std::move(target));
    }
    return set;
}

}  // namespace NorvelBench
