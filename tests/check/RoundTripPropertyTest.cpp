// Random host sessions with a network of each paradigm, drawn from its
// catalogue: whatever the editing methods, the parameters and learning make,
// the network saved at 17 digits comes back as itself and goes on as the
// original does. A failure names the paradigm and the seed of its sequence
// and prints the smallest sequence that still fails;
// NORVEL_ROUNDTRIP_SEED=n runs that one alone, and
// NORVEL_ROUNDTRIP_SEQUENCES=n runs the first n, a quarter in each shard.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "RetrovaneRoundTrip.h"
#include "TopovaneRoundTrip.h"

namespace roundtrip {
namespace {

using NorvelCheck::RoundTripSequence;

// splitmix64: every seed its own stream, cheap to start.
class SeededChoices : public RoundTripSequence::Choices {
public:
    explicit SeededChoices(std::uint64_t seed) : state_(seed) {}
    Norvel::ULong Below(Norvel::ULong n) override { return static_cast<Norvel::ULong>(Next() % n); }

private:
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// The sanitizer build runs more of them: it finds what the release build
// would only get wrong quietly. Four shards per paradigm, so that CTest runs
// them side by side.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSequencesPerShard = 2500;
#else
constexpr std::uint64_t kSequencesPerShard = 1000;
#endif
constexpr std::size_t kMostOperations = 60;

struct Paradigm {
    const char* name;
    RoundTripSequence::Subject (*subject)();
};
const Paradigm kParadigms[] = {{"Retrovane", RetrovaneSubject}, {"Topovane", TopovaneSubject}};

bool Holds(const RoundTripSequence::Subject& subject, const NorvelCheck::Catalogue& catalogue, std::uint64_t seed) {
    SeededChoices choices(seed);
    const RoundTripSequence s = RoundTripSequence::Generate(choices, kMostOperations, catalogue);
    const std::string failure = s.Check(subject);
    if (failure.empty()) return true;
    const RoundTripSequence small = s.Shrunk(subject);
    ADD_FAILURE() << "seed " << seed << " fails; the smallest sequence that fails:\n"
                  << small.Text() << small.Check(subject);
    return false;
}

class RoundTripProperty : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(RoundTripProperty, RandomSessionsComeBackAsSaved) {
    const Paradigm& paradigm = kParadigms[std::get<0>(GetParam())];
    const int shard = std::get<1>(GetParam());
    const RoundTripSequence::Subject subject = paradigm.subject();
    const NorvelCheck::Catalogue catalogue = NorvelCheck::Catalogue::Of(*subject.create());
    SCOPED_TRACE(paradigm.name);
    std::uint64_t count = kSequencesPerShard;
    std::uint64_t first = 1 + static_cast<std::uint64_t>(shard) * count;
    if (const char* one = std::getenv("NORVEL_ROUNDTRIP_SEED")) {
        if (shard == 0) Holds(subject, catalogue, std::strtoull(one, nullptr, 10));
        return;
    }
    if (const char* all = std::getenv("NORVEL_ROUNDTRIP_SEQUENCES")) {
        count = std::strtoull(all, nullptr, 10) / 4;
        first = 1 + static_cast<std::uint64_t>(shard) * count;
    }
    int failures = 0;
    for (std::uint64_t seed = first; seed < first + count && failures < 3; ++seed) {
        if (!Holds(subject, catalogue, seed)) ++failures;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RoundTripProperty, testing::Combine(testing::Range(0, 2), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(kParadigms[std::get<0>(info.param)].name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace roundtrip
