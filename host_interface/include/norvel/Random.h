#ifndef NORVEL_RANDOM_H
#define NORVEL_RANDOM_H

#include <cstdint>

#include "norvel/NorvelCoreExport.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// Kinds of generator. The one kind is a uniform xoshiro256** generator.
enum RANDOM_TYPE : ULong {
    RANDOM_UNIFORM = 1,
};

// Deterministic generator (xoshiro256**, its state expanded from the 32-bit
// seed by SplitMix64). The whole state is held by value, so a copy continues
// exactly where its source was.
class NORVEL_CORE_API Random {
public:
    // `randomize` true seeds from a nondeterministic source, as SetSeed()
    // does; false seeds with 0, as SetSeed(0) does.
    explicit Random(bool randomize = true, RANDOM_TYPE type = RANDOM_UNIFORM) noexcept;

    ULong GetSeed() const noexcept { return seed_; }
    // Every later draw follows from `seed` alone.
    void SetSeed(ULong seed) noexcept;
    // Seeds from a nondeterministic source; GetSeed then reports the seed used,
    // so that the sequence can be replayed.
    void SetSeed() noexcept;

    // Unknown kinds are refused: the kind stays as it was.
    void SetType(RANDOM_TYPE type) noexcept;
    RANDOM_TYPE GetType() const noexcept { return type_; }

    // A double drawn uniformly from [0, n); 0 for n = 0.
    double Number(ULong n) noexcept;

private:
    std::uint64_t Next() noexcept;

    std::uint64_t state_[4] = {0, 0, 0, 0};
    ULong seed_ = 0;
    RANDOM_TYPE type_ = RANDOM_UNIFORM;
};

}  // namespace Norvel

#endif
