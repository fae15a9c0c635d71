/*
 * Turns a plan into a network and a network back into a plan. Both directions translate between
 * the plan's layer numbers, which count from 0 in order, and the indices the paradigm gives its
 * layers. Build inserts all layers before the first tract, since a tract needs both its ends, and
 * stops at the first refusal without removing what it has inserted.
 */
#include "NetworkBuilder.h"

#include <map>

#include "SweepRule.h"
#include "NetworkDriver.h"
#include "norvel/ParInfo.h"

namespace NorvelHost {

bool NetworkBuilder::Build(Norvel::Paradigm& paradigm, const Plan& plan, std::string& error) {
    NetworkDriver driver(paradigm);
    // Tested before the paradigm is touched.
    if (plan.layers.size() < 2) {
        error = "a network needs at least two layers";
        return false;
    }
    if (plan.hasSeed) paradigm.SetSeed(plan.seed);
    if (plan.hasInitWts && !driver.SetGeneralReal("InitWts", plan.initWts)) {
        error = driver.Error();
        return false;
    }
    // Position is the plan's layer number, content the paradigm's index for that layer.
    std::vector<Norvel::ULong> slots;
    for (const Layer& shape : plan.layers) {
        Norvel::IDX layer;
        if (!driver.InsertLayer(shape.width, shape.height, layer)) {
            // The layer is appended only after success, so the size is the number of the one that
            // failed.
            error = "layer " + std::to_string(slots.size()) + ": " + driver.Error();
            return false;
        }
        slots.push_back(layer.GetIndex());
    }
    std::vector<Tract> tracts = plan.tracts;
    if (tracts.empty()) {
        // Three layers give the tracts 0:1 and 1:2.
        for (std::size_t i = 0; i + 1 < slots.size(); ++i) {
            tracts.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)});
        }
    }
    for (const Tract& t : tracts) {
        // Checked before the numbers serve as subscripts into slots.
        if (t.from >= slots.size() || t.to >= slots.size()) {
            error = "the tract " + std::to_string(t.from) + ":" + std::to_string(t.to) + " names a layer beyond " +
                    std::to_string(slots.size() - 1);
            return false;
        }
        if (!driver.InsertTract(slots[t.from], slots[t.to])) {
            error = driver.Error();
            return false;
        }
    }
    // Comes last because the rule is put to the finished network.
    return SweepRule::Check(paradigm, error);
}

bool NetworkBuilder::Describe(Norvel::Paradigm& paradigm, Plan& plan, std::string& error) {
    plan = Plan();
    NetworkDriver driver(paradigm);
    Norvel::ULong width = 0, height = 0;
    if (!driver.FindParameter(Norvel::kTypeLayer, "Width", width) ||
        !driver.FindParameter(Norvel::kTypeLayer, "Height", height)) {
        error = driver.Error();
        return false;
    }
    std::map<Norvel::ULong, std::uint32_t> number;  // slot -> layer number
    const std::vector<Norvel::IDX> layers = driver.Children(Norvel::kTypeLayer, NetworkDriver::General());
    for (const Norvel::IDX& layer : layers) {
        // A missing value counts as 0 and is then refused as a layer without nodes.
        const Norvel::ParInfo* w = paradigm.GetParameter(width, layer);
        const Norvel::Long wv = w != nullptr ? w->GetLong() : 0;
        const Norvel::ParInfo* h = paradigm.GetParameter(height, layer);
        const Norvel::Long hv = h != nullptr ? h->GetLong() : 0;
        if (wv <= 0 || hv <= 0) {
            error = driver.Name(layer) + " has no nodes";
            return false;
        }
        // Taken before the layer is appended, so indices 4 and 7 become numbers 0 and 1.
        number[layer.GetIndex()] = static_cast<std::uint32_t>(plan.layers.size());
        plan.layers.push_back({static_cast<std::uint32_t>(wv), static_cast<std::uint32_t>(hv)});
    }
    // A second pass, because a tract may join layers in either order, and looking up a layer not
    // yet numbered would silently give 0.
    for (const Norvel::IDX& layer : layers) {
        for (const Norvel::IDX& tract : driver.Children(Norvel::kTypeTract, layer)) {
            plan.tracts.push_back(
                {number[tract.GetFromLayerIndex().GetIndex()], number[tract.GetToLayerIndex().GetIndex()]});
        }
    }
    return true;
}

}  // namespace NorvelHost
