/*
 * Sets up a new network, asking once whether the AVX kernels can run, and turns steps and node
 * indexes into schedule fractions and grid positions.
 */
#include "TopovaneParadigm.h"

#include "MapKernels.h"

namespace Norvel {

TopovaneParadigm::TopovaneParadigm() {
    InitNormal();
    avx = MapKernels::AvxAvailable();
    RegisterCatalogue();
}

std::string TopovaneParadigm::GetParadigmName() { return "Topovane Map"; }

ULong TopovaneParadigm::ImplementsWhichObject() {
    return kTypeLayer | kTypeTract | kTypeNode | kTypeConnection | kTypeComponent;
}

double TopovaneParadigm::ScheduleFraction(Long t, Long T) noexcept {
    if (T <= 0) return 0.0;
    const double f = static_cast<double>(t) / static_cast<double>(T);
    return f < 1.0 ? f : 1.0;
}

void TopovaneParadigm::GridPosition(ULong i, Long width, Long topology, double& x, double& y) noexcept {
    // A width below 1 counts as 1, which keeps the division defined. Node 7 at width 3 is row 2,
    // column 1.
    const ULong w = width > 0 ? static_cast<ULong>(width) : 1u;
    CellPosition(i / w, i % w, topology, x, y);
}

}  // namespace Norvel
