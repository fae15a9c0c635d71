// Random host sessions with a Retrovane network: whatever the editing
// methods, the parameters and learning make, the network saved at 17 digits
// comes back as itself and goes on as the original does. A failure names
// the seed of its sequence and prints the smallest sequence that still
// fails; NORVEL_ROUNDTRIP_SEED=n runs that one alone, and
// NORVEL_ROUNDTRIP_SEQUENCES=n runs the first n, a quarter in each shard.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "RoundTripSequence.h"

namespace roundtrip {
namespace {

// splitmix64: every seed its own stream, cheap to start.
class SeededChoices : public RoundTripSequence::Choices {
public:
    explicit SeededChoices(std::uint64_t seed) : state_(seed) {}
    ULong Below(ULong n) override { return static_cast<ULong>(Next() % n); }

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
// would only get wrong quietly. Four shards, so that CTest runs them side by
// side.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kSequencesPerShard = 2500;
#else
constexpr std::uint64_t kSequencesPerShard = 1000;
#endif
constexpr std::size_t kMostOperations = 60;

bool Holds(std::uint64_t seed) {
    SeededChoices choices(seed);
    const RoundTripSequence s = RoundTripSequence::Generate(choices, kMostOperations);
    const std::string failure = s.Check();
    if (failure.empty()) return true;
    const RoundTripSequence small = s.Shrunk();
    ADD_FAILURE() << "seed " << seed << " fails; the smallest sequence that fails:\n"
                  << small.Text() << small.Check();
    return false;
}

class RoundTripProperty : public testing::TestWithParam<int> {};

TEST_P(RoundTripProperty, RandomSessionsComeBackAsSaved) {
    std::uint64_t count = kSequencesPerShard;
    std::uint64_t first = 1 + static_cast<std::uint64_t>(GetParam()) * count;
    if (const char* one = std::getenv("NORVEL_ROUNDTRIP_SEED")) {
        if (GetParam() == 0) Holds(std::strtoull(one, nullptr, 10));
        return;
    }
    if (const char* all = std::getenv("NORVEL_ROUNDTRIP_SEQUENCES")) {
        count = std::strtoull(all, nullptr, 10) / 4;
        first = 1 + static_cast<std::uint64_t>(GetParam()) * count;
    }
    int failures = 0;
    for (std::uint64_t seed = first; seed < first + count && failures < 3; ++seed) {
        if (!Holds(seed)) ++failures;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RoundTripProperty, testing::Range(0, 4));

}  // namespace
}  // namespace roundtrip
