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
    // Half the square root of 3: the rows of a hexagonal grid lie this far
    // apart, so that all six neighbours of a unit are at distance 1.
    constexpr double kRowPitch = 0.86602540378443864676;
    const ULong w = width > 0 ? static_cast<ULong>(width) : 1u;
    const ULong r = i / w;
    const ULong c = i % w;
    if (topology == kHexagonal) {
        x = static_cast<double>(c) + ((r & 1u) != 0 ? 0.5 : 0.0);
        y = static_cast<double>(r) * kRowPitch;
    } else {
        x = static_cast<double>(c);
        y = static_cast<double>(r);
    }
}

}  // namespace Norvel
