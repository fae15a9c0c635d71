/*
 * Produces repeatable uniform numbers from a seed. Every seeding path ends in SetSeed(seed), which
 * records the seed and refills all four state words; Next advances that state one step and Number
 * scales the result. Nothing is locked, so threads sharing one object must synchronise their
 * draws.
 */
#include "norvel/Random.h"

#include <chrono>
#include <cmath>
#include <random>

namespace Norvel {

namespace {

std::uint64_t SplitMix64(std::uint64_t& x) noexcept {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// k must lie between 1 and 63, because a shift by 64 is undefined.
std::uint64_t Rotl(std::uint64_t x, int k) noexcept { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(bool randomize, RANDOM_TYPE type) noexcept {
    SetType(type);
    if (randomize) {
        SetSeed();
    } else {
        SetSeed(0);
    }
}

void Random::SetSeed(ULong seed) noexcept {
    seed_ = seed;
    std::uint64_t x = seed;
    for (auto& word : state_) word = SplitMix64(x);
}

void Random::SetSeed() noexcept {
    std::uint64_t entropy = 0;
    try {
        std::random_device device;
        entropy = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No device on this platform: the clock and this object's address still differ per call.
    }
    entropy ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    entropy ^= reinterpret_cast<std::uintptr_t>(this);
    // The mixed entropy is cut to a ULong before seeding, so GetSeed reports all that is needed
    // for a replay.
    SetSeed(static_cast<ULong>(SplitMix64(entropy)));
}

void Random::SetType(RANDOM_TYPE type) noexcept {
    if (type == RANDOM_UNIFORM) type_ = type;
}

std::uint64_t Random::Next() noexcept {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    // Saved now because state_[1] is overwritten before t is used.
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

double Random::Number(ULong n) noexcept {
    // Dropping 11 bits leaves the 53 a double holds exactly. Number(0) also consumes a draw.
    const double unit = static_cast<double>(Next() >> 11) * 0x1.0p-53;  // [0, 1), exact
    const double range = static_cast<double>(n);
    const double v = unit * range;
    // The product can round up to n itself; keep the interval half-open.
    return v < range || n == 0 ? v : std::nextafter(range, 0.0);
}

}  // namespace Norvel
