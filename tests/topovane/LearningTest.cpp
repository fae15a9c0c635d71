// The map's learning step against the plain reference model, step by step
// over many steps on random maps of both grids; and the cases of the rule
// that a random map rarely meets: ties, a single unit, σ of 0 and 1e300,
// the schedule's end, the bound of 3σ.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MapSupport.h"
#include "ReferenceMap.h"
#include "TopovaneInspector.h"

namespace topotest {
namespace {

class Draws {
public:
    explicit Draws(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fmax(1.0, std::fabs(b)); }

// The reference model of the paradigm's map in slots 0 (input) and 1 (map),
// its codebook read through the connections.
ReferenceMap ReferenceOf(P& p) {
    ReferenceMap m;
    m.width = Whole(p, P::kWidth, Layer(1));
    m.height = Whole(p, P::kHeight, Layer(1));
    m.inputs = static_cast<std::size_t>(Whole(p, P::kWidth, Layer(0)) * Whole(p, P::kHeight, Layer(0)));
    m.hexagonal = Whole(p, P::kTopology, General()) == P::kHexagonal;
    m.rate = Real(p, P::kRate, General());
    m.rateEnd = Real(p, P::kRateEnd, General());
    m.radius = Real(p, P::kRadius, General());
    m.radiusEnd = Real(p, P::kRadiusEnd, General());
    m.steps = Whole(p, P::kSteps, General());
    m.step = Whole(p, P::kStep, General());
    m.w.assign(m.Units(), std::vector<double>(m.inputs));
    for (std::size_t i = 0; i < m.Units(); ++i) {
        for (std::size_t j = 0; j < m.inputs; ++j) {
            m.w[i][j] = Real(p, P::kWeight, Connection(1, static_cast<ULong>(i), 0, static_cast<ULong>(j)));
        }
    }
    return m;
}

// The first value where paradigm and model part, or empty.
std::string Compare(P& p, const ReferenceMap& m, bool weights) {
    auto at = [](const char* what, std::size_t i, double got, double want) {
        return std::string(what) + " of unit " + std::to_string(i) + ": " + std::to_string(got) + " against " +
               std::to_string(want);
    };
    for (std::size_t i = 0; i < m.Units(); ++i) {
        const double d = Real(p, P::kDistance, Node(1, static_cast<ULong>(i)));
        if (!Near(d, m.distance[i])) return at("Distance", i, d, m.distance[i]);
        const double a = Real(p, P::kAct, Node(1, static_cast<ULong>(i)));
        if (!Near(a, m.act[i])) return at("Act", i, a, m.act[i]);
        if (!weights) continue;
        for (std::size_t j = 0; j < m.inputs; ++j) {
            const double v = Real(p, P::kWeight, Connection(1, static_cast<ULong>(i), 0, static_cast<ULong>(j)));
            if (!Near(v, m.w[i][j])) return at("a weight", i, v, m.w[i][j]);
        }
    }
    if (!Near(Real(p, P::kTSE, General()), m.tse)) return "TSE";
    if (Real(p, P::kTopoError, General()) != m.topoError) return "TopoError";
    if (Whole(p, P::kStep, General()) != m.step) return "Step";
    return std::string();
}

// Learns `count` random patterns on both, comparing after every step.
std::string LearnAlike(P& p, ReferenceMap& m, Draws& draws, int count) {
    std::vector<double> x(m.inputs);
    for (int k = 0; k < count; ++k) {
        for (double& v : x) v = draws.Unit();
        SetInput(p, x);
        if (!p.ExecuteMethod(P::kSweep, General())) return "\"Sweep\" refused";
        m.Upsweep(x);
        m.Downsweep(x);
        // After a Sweep the units show the Upsweep's values, the weights
        // the Downsweep's.
        const std::string differs = Compare(p, m, k % 10 == 9 || k + 1 == count);
        if (!differs.empty()) return "step " + std::to_string(k) + ": " + differs;
    }
    return std::string();
}

TEST(TopovaneLearning, RandomMapsOfBothGridsFollowTheReferenceModel) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        Draws draws(seed);
        P p;
        p.SetSeed(static_cast<Norvel::ULong>(seed));
        const Long inW = 1 + draws.Below(9), inH = 1 + draws.Below(3);
        const Long mapW = 1 + draws.Below(9), mapH = 1 + draws.Below(9);
        BuildMap(p, inW, inH, mapW, mapH);
        SetWhole(p, P::kTopology, General(), static_cast<Long>(seed % 2));
        SetReal(p, P::kRate, General(), 0.05 + 0.9 * draws.Unit());
        SetReal(p, P::kRateEnd, General(), 0.5 * draws.Unit());
        SetReal(p, P::kRadius, General(), 0.2 + 4.0 * draws.Unit());
        SetReal(p, P::kRadiusEnd, General(), 0.5 * draws.Unit());
        SetWhole(p, P::kSteps, General(), draws.Below(300));
        ReferenceMap m = ReferenceOf(p);
        ASSERT_EQ(m.Units(), static_cast<std::size_t>(mapW * mapH));
        // Past the end of the schedule too.
        const std::string differs = LearnAlike(p, m, draws, 400);
        EXPECT_TRUE(differs.empty()) << "seed " << seed << ", " << mapW << "x" << mapH
                                     << (seed % 2 ? " hexagonal" : " rectangular") << ": " << differs;
    }
}

// Radius 0 (and one whose 2σ² underflows) moves the winner alone; 1e300
// makes h 1 everywhere; a schedule
// of length 0 stays at its start values; a σ whose 3σ falls on grid
// distances takes them in.
TEST(TopovaneLearning, HostileAndBoundaryRadiiFollowTheReferenceModel) {
    struct Case {
        const char* name;
        double radius, radiusEnd;
        Long steps, topology;
    };
    const Case cases[] = {
        {"radius 0", 0.0, 0.0, 100, 0},       {"radius 1e300", 1e300, 1e300, 100, 1},
        {"radius 1e-200: 2 sigma^2 underflows", 1e-200, 1e-200, 100, 1},
        {"radius 1e300 to 0", 1e300, 0.0, 50, 0}, {"steps 0", 2.0, 0.1, 0, 1},
        {"3 sigma = 1", 1.0 / 3.0, 1.0 / 3.0, 10, 0}, {"3 sigma = 2, hexagonal", 2.0 / 3.0, 2.0 / 3.0, 10, 1},
        {"3 sigma = 3", 1.0, 1.0, 10, 0},
    };
    for (const Case& c : cases) {
        P p;
        p.SetSeed(7);
        BuildMap(p, 3, 1, 6, 5);
        SetWhole(p, P::kTopology, General(), c.topology);
        ASSERT_TRUE(SetReal(p, P::kRadius, General(), c.radius)) << c.name;
        ASSERT_TRUE(SetReal(p, P::kRadiusEnd, General(), c.radiusEnd)) << c.name;
        SetWhole(p, P::kSteps, General(), c.steps);
        ReferenceMap m = ReferenceOf(p);
        Draws draws(11);
        const std::string differs = LearnAlike(p, m, draws, 120);
        EXPECT_TRUE(differs.empty()) << c.name << ": " << differs;
    }
}

// Units at the same distance: the lowest index wins, and the next of them
// is second. A map of one unit has no second unit and no topographic error.
TEST(TopovaneLearning, TiesGoToTheLowestIndex) {
    P p;
    SetReal(p, P::kInitWts, General(), 0.0);  // every weight 0
    BuildMap(p, 2, 1, 4, 3);
    SetInput(p, {0.5, 0.5});
    ASSERT_TRUE(p.ExecuteMethod(P::kUpsweep, General()));
    EXPECT_EQ(Real(p, P::kAct, Node(1, 0)), 1.0);
    EXPECT_LT(Real(p, P::kAct, Node(1, 1)), 1.0);
    EXPECT_EQ(Real(p, P::kTSE, General()), 0.5);
    EXPECT_EQ(Real(p, P::kTopoError, General()), 0.0);  // unit 1 is next to unit 0

    // Units 2 and 11 nearest: 11 is not next to 2.
    SetReal(p, P::kWeight, Connection(1, 11, 0, 0), 0.5);
    SetReal(p, P::kWeight, Connection(1, 2, 0, 0), 0.5);
    ASSERT_TRUE(p.ExecuteMethod(P::kUpsweep, General()));
    EXPECT_EQ(Real(p, P::kAct, Node(1, 2)), 1.0);
    EXPECT_EQ(Real(p, P::kTopoError, General()), 1.0);

    P one;
    BuildMap(one, 2, 1, 1, 1);
    ASSERT_TRUE(one.ExecuteMethod(P::kSweep, General()));
    EXPECT_EQ(Real(one, P::kTopoError, General()), 0.0);
    EXPECT_EQ(Real(one, P::kAct, Node(1, 0)), 1.0);
}

// The hexagonal grid's six neighbours are its grid neighbours; the
// rectangular grid's eight.
TEST(TopovaneLearning, TopographicErrorKnowsEachGridsNeighbours) {
    struct Case {
        Long topology;
        ULong best, second;
        double error;
    };
    // A 5x5 map; unit 12 is at (2, 2), an even row.
    const Case cases[] = {
        {0, 12, 13, 0}, {0, 12, 6, 0}, {0, 12, 18, 0}, {0, 12, 14, 1}, {0, 12, 2, 1},
        {1, 12, 13, 0}, {1, 12, 7, 0}, {1, 12, 6, 0}, {1, 12, 8, 1},  {1, 12, 16, 0},
        {1, 12, 18, 1}, {1, 7, 13, 0}, {1, 7, 11, 1},
    };
    for (const Case& c : cases) {
        P p;
        SetReal(p, P::kInitWts, General(), 0.0);
        BuildMap(p, 1, 1, 5, 5);
        SetWhole(p, P::kTopology, General(), c.topology);
        for (ULong i = 0; i < 25; ++i) SetReal(p, P::kWeight, Connection(1, i, 0, 0), 10.0);
        SetReal(p, P::kWeight, Connection(1, c.best, 0, 0), 0.0);
        SetReal(p, P::kWeight, Connection(1, c.second, 0, 0), 1.0);
        SetInput(p, {0.0});
        ASSERT_TRUE(p.ExecuteMethod(P::kUpsweep, General()));
        EXPECT_EQ(Real(p, P::kTopoError, General()), c.error)
            << "topology " << c.topology << ", units " << c.best << " and " << c.second;
    }
}

// A Downsweep learns from the winner the units' distances name, as they
// stand: a loaded map, or one whose distances a host wrote, learns as the
// one that computed them.
TEST(TopovaneLearning, DownsweepLearnsFromTheDistancesAsTheyStand) {
    P p;
    p.SetSeed(3);
    BuildMap(p, 2, 1, 3, 3);
    SetReal(p, P::kRadius, General(), 0.0);
    SetInput(p, {1.0, -1.0});
    // An Upsweep's winner is forgotten once a distance is written.
    ASSERT_TRUE(p.ExecuteMethod(P::kUpsweep, General()));
    ULong upsweepWinner = 0;
    while (Real(p, P::kAct, Node(1, upsweepWinner)) != 1.0) ++upsweepWinner;
    const ULong named = (upsweepWinner + 4) % 9;
    for (ULong i = 0; i < 9; ++i) SetReal(p, P::kDistance, Node(1, i), i == named ? 0.25 : 1.0);
    const double before = Real(p, P::kWeight, Connection(1, named, 0, 0));
    const double other = Real(p, P::kWeight, Connection(1, upsweepWinner, 0, 0));
    ASSERT_TRUE(p.ExecuteMethod(P::kDownsweep, General()));
    EXPECT_EQ(Real(p, P::kWeight, Connection(1, named, 0, 0)), before + 0.5 * 1.0 * (1.0 - before));
    EXPECT_EQ(Real(p, P::kWeight, Connection(1, upsweepWinner, 0, 0)), other);
    EXPECT_EQ(Whole(p, P::kStep, General()), 1);
}

// Learning needs an input layer and exactly one map.
TEST(TopovaneLearning, OnlyANetworkWithOneMapLearns) {
    struct Case {
        const char* name;
        std::vector<std::pair<ULong, ULong>> tracts;  // (to, from)
        ULong layers;
        bool learns;
    };
    const Case cases[] = {
        {"no layer", {}, 0, false},
        {"layers without tracts", {}, 2, false},
        {"input and map", {{1, 0}}, 2, true},
        {"two maps of one input", {{1, 0}, {2, 0}}, 3, false},
        {"a chain: the second layer is no map", {{1, 0}, {2, 1}}, 3, true},
        {"a cycle: no input layer", {{0, 1}, {1, 0}}, 2, false},
    };
    for (const Case& c : cases) {
        P p;
        for (ULong i = 0; i < c.layers; ++i) InsertLayer(p, 2, 2);
        for (const auto& [to, from] : c.tracts) Method(p, P::kInsertTract, Tract(to, from));
        for (ULong method : {P::kUpsweep, P::kDownsweep, P::kSweep}) {
            EXPECT_EQ(p.CanExecuteMethod(method, General()), c.learns) << c.name;
            const std::string before = Save(p);
            EXPECT_EQ(p.ExecuteMethod(method, General()), c.learns) << c.name;
            if (!c.learns) {
                EXPECT_EQ(Save(p), before) << c.name << ": a refusal changed the network";
            }
        }
    }
}

// The AVX kernels and the baseline ones train the same map bit for bit.
TEST(TopovaneLearning, AvxAndBaselineKernelsTrainTheSameBits) {
    std::string documents[2];
    for (int avx = 0; avx < 2; ++avx) {
        P p;
        p.SetSeed(5);
        Norvel::TopovaneInspector::SetAvx(p, avx == 1 && Norvel::TopovaneInspector::Avx(P()));
        BuildMap(p, 13, 5, 7, 9);
        SetWhole(p, P::kSteps, General(), 200);
        Draws draws(9);
        std::vector<double> x(65);
        for (int k = 0; k < 300; ++k) {
            for (double& v : x) v = draws.Unit();
            SetInput(p, x);
            p.ExecuteMethod(P::kSweep, General());
        }
        documents[avx] = Save(p);
    }
    EXPECT_EQ(documents[0], documents[1]);
}

}  // namespace
}  // namespace topotest
