#include <cmath>
#include <cstring>
#include <limits>

#include "Logistic.h"
#include "MapKernels.h"
#include "TopovaneParadigm.h"

namespace Norvel {

namespace {

// Distances in order, NaN after every number: a unit whose distance is not a
// number never wins over one whose distance is.
bool Nearer(double a, double b) noexcept { return a < b || (b != b && a == a); }

// The neighbourhood's value for a squared grid distance q along one axis of
// the grid, e^(-q / 2σ²), with 1 at distance 0 whatever σ is; a σ that is
// not positive leaves the winner alone.
double Factor(double q, double sigma) noexcept {
    if (q == 0.0) return 1.0;
    if (!(sigma > 0.0)) return 0.0;
    return PortableExp(-q / (2.0 * sigma * sigma));
}

constexpr ULong kNone = 0xFFFFFFFFu;

// The unit of least distance and the next, ties to the lower index; with
// plain comparisons first, and in NaN's order when a NaN took a place.
void BestTwo(const double* d, std::size_t n, ULong& best, ULong& second) noexcept {
    best = 0;
    second = kNone;
    for (ULong i = 1; i < n; ++i) {
        if (d[i] < d[best]) {
            second = best;
            best = i;
        } else if (second == kNone || d[i] < d[second]) {
            second = i;
        }
    }
    if (d[best] == d[best] && (second == kNone || d[second] == d[second])) return;
    best = 0;
    second = kNone;
    for (ULong i = 1; i < n; ++i) {
        if (Nearer(d[i], d[best])) {
            second = best;
            best = i;
        } else if (second == kNone || Nearer(d[i], d[second])) {
            second = i;
        }
    }
}

}  // namespace

bool TopovaneParadigm::CanExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method >= kMethodCount) return false;
    if (method == kUpsweep || method == kDownsweep || method == kSweep) {
        ULong map = 0, input = 0;
        return FindMap(map, input);
    }
    return true;
}

bool TopovaneParadigm::ExecuteMethod(ULong method, const IDX& object) {
    if (object.GetType() != kTypeGeneral || method >= kMethodCount) return false;
    if (method != kUpsweep && method != kDownsweep && method != kSweep) return Edit(method);
    ULong map = 0, input = 0;
    if (!FindMap(map, input)) return false;
    if (method != kDownsweep) Upsweep(map, input);
    if (method != kUpsweep) Downsweep(map, input);
    return true;
}

// A network learns when exactly one layer is a map: a layer whose tract
// comes from an input layer, one with no tract into it. (The map's input
// is then the input layer the issue asks for.)
bool TopovaneParadigm::FindMap(ULong& map, ULong& input) const noexcept {
    ULong found = 0;
    const ULong S = Slots();
    for (ULong t = 0; t < S; ++t) {
        const MapLayer& layer = layers[t];
        if (!layer.InUse() || !layer.HasTract() || layers[layer.source].HasTract()) continue;
        if (++found > 1) return false;
        map = t;
        input = layer.source;
    }
    return found == 1;
}

double TopovaneParadigm::Sigma() const noexcept {
    const double f = ScheduleFraction(step, steps);
    return radius + (radiusEnd - radius) * f;
}

// factors[0, W): the column factors for rows of the winner's parity;
// [W, 2W): for rows of the other parity (the same on a rectangular grid);
// [2W, 2W + H): the row factors. A unit's neighbourhood value is its
// column factor times its row factor: e^(-(dx² + dy²) / 2σ²).
void TopovaneParadigm::FillFactors(MapLayer& map, ULong winner, double sigma) const noexcept {
    if (map.factorsKnown && map.factorsWinner == winner && map.factorsTopology == topology &&
        std::memcmp(&map.factorsSigma, &sigma, sizeof sigma) == 0) {
        return;
    }
    const ULong W = static_cast<ULong>(map.width);
    const ULong H = static_cast<ULong>(map.height);
    double wx = 0.0, wy = 0.0;
    GridPosition(winner, map.width, topology, wx, wy);
    const ULong winnerRow = winner / W;
    double* same = map.factors.data();
    double* other = same + W;
    double* rows = other + W;
    for (ULong r = 0; r < H; ++r) {
        double x = 0.0, y = 0.0;
        CellPosition(r, 0, topology, x, y);
        const double dy = y - wy;
        rows[r] = Factor(dy * dy, sigma);
    }
    for (int parity = 0; parity < 2; ++parity) {
        // A row of the winner's parity, or of the other one.
        const ULong row = parity == 0 ? winnerRow : winnerRow + 1;
        double* to = parity == 0 ? same : other;
        for (ULong c = 0; c < W; ++c) {
            double x = 0.0, y = 0.0;
            CellPosition(row, c, topology, x, y);
            const double dx = x - wx;
            to[c] = Factor(dx * dx, sigma);
        }
    }
    map.factorsKnown = true;
    map.factorsWinner = winner;
    map.factorsSigma = sigma;
    map.factorsTopology = topology;
}

void TopovaneParadigm::Upsweep(ULong m, ULong in) noexcept {
    MapLayer& map = layers[m];
    const double* x = layers[in].act.data();
    const std::size_t n = map.Nodes();
    const std::size_t cols = layers[in].Nodes();
    double* d = map.distance.data();
    MapKernels::Distances(map.codebook.data(), n, cols, x, d, avx);

    ULong best = 0, second = kNoSlot;
    BestTwo(d, n, best, second);
    map.winnerKnown = true;
    map.winner = best;
    tse = d[best];
    topoError = 0.0;
    if (second != kNoSlot) {
        // Grid neighbours stand at distance 1 (and √2 diagonally on the
        // rectangular grid); the next units stand at √3 or 2. The margin
        // covers the rounding of the hexagonal rows' positions.
        double bx = 0.0, by = 0.0, sx = 0.0, sy = 0.0;
        GridPosition(best, map.width, topology, bx, by);
        GridPosition(second, map.width, topology, sx, sy);
        const double q = (sx - bx) * (sx - bx) + (sy - by) * (sy - by);
        const double limit = topology == kHexagonal ? 1.0 : 2.0;
        if (!(q <= limit * (1.0 + 1e-9))) topoError = 1.0;
    }

    FillFactors(map, best, Sigma());
    const std::size_t W = static_cast<std::size_t>(map.width);
    const std::size_t H = static_cast<std::size_t>(map.height);
    const ULong bestRow = best / static_cast<ULong>(W);
    const double* rows = map.factors.data() + 2 * W;
    double* act = map.act.data();
    for (std::size_t r = 0; r < H; ++r) {
        const double* columns = map.factors.data() + (((r ^ bestRow) & 1u) == 0 ? 0 : W);
        for (std::size_t c = 0; c < W; ++c) act[r * W + c] = columns[c] * rows[r];
    }
}

// One step from the winner that the units' distances name (those of the
// last Upsweep, or as written): every unit within 3σ of it on the grid,
// the bound included, moves toward the input. Units farther away keep
// their weights bit for bit.
void TopovaneParadigm::Downsweep(ULong m, ULong in) noexcept {
    MapLayer& map = layers[m];
    const double* x = layers[in].act.data();
    const std::size_t n = map.Nodes();
    const std::size_t cols = layers[in].Nodes();
    ULong best = map.winner;
    if (!map.winnerKnown) {
        ULong second = kNoSlot;
        BestTwo(map.distance.data(), n, best, second);
    }

    const double f = ScheduleFraction(step, steps);
    const double stepRate = rate + (rateEnd - rate) * f;
    const double sigma = radius + (radiusEnd - radius) * f;
    const double reach = sigma > 0.0 ? 3.0 * sigma : 0.0;
    FillFactors(map, best, sigma);

    const Long W = map.width;
    const Long H = map.height;
    double bx = 0.0, by = 0.0;
    GridPosition(best, W, topology, bx, by);
    const ULong bestRow = best / static_cast<ULong>(W);
    const double* rowFactors = map.factors.data() + 2 * static_cast<std::size_t>(W);
    double* codebook = map.codebook.data();
    auto within = [&](Long r, Long c) {
        double px = 0.0, py = 0.0;
        CellPosition(static_cast<ULong>(r), static_cast<ULong>(c), topology, px, py);
        const double dx = px - bx;
        const double dy = py - by;
        return std::sqrt(dx * dx + dy * dy) <= reach;
    };
    for (Long r = 0; r < H; ++r) {
        double px = 0.0, py = 0.0;
        CellPosition(static_cast<ULong>(r), 0, topology, px, py);
        const double dy = py - by;
        // No unit of a row is nearer than the row itself.
        if (!(std::sqrt(dy * dy) <= reach)) continue;
        // The units within reach in a row are the ones between the first and
        // the last within reach: the distance falls toward the winner's
        // column and rises after it. Both ends are found from an estimate,
        // then settled unit by unit with the exact test.
        const double offset = topology == kHexagonal && (r & 1) != 0 ? 0.5 : 0.0;
        const double half = std::sqrt(std::fmax(0.0, reach * reach - dy * dy));
        auto column = [&](double v) {
            const double clamped = std::fmin(std::fmax(v, 0.0), static_cast<double>(W - 1));
            return static_cast<Long>(clamped == clamped ? clamped : 0.0);
        };
        Long first = column(std::floor(bx - offset - half));
        if (within(r, first)) {
            while (first > 0 && within(r, first - 1)) --first;
        } else {
            while (first < W && !within(r, first)) ++first;
            if (first == W) continue;
        }
        Long last = column(std::ceil(bx - offset + half));
        if (last < first) last = first;
        if (within(r, last)) {
            while (last + 1 < W && within(r, last + 1)) ++last;
        } else {
            while (!within(r, last)) --last;
        }
        const double* columns =
            map.factors.data() + ((((static_cast<ULong>(r) ^ bestRow) & 1u) == 0) ? 0 : static_cast<std::size_t>(W));
        // Each unit's h is its column factor times its row factor.
        const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + static_cast<std::size_t>(first);
        MapKernels::LearnRows(codebook + i * cols, static_cast<std::size_t>(last - first + 1), cols, x, stepRate,
                              columns + first, rowFactors[r], avx);
    }
    if (step < std::numeric_limits<Long>::max()) ++step;
}

}  // namespace Norvel
