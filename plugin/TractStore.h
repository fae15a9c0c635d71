#ifndef RETROVANE_TRACTSTORE_H
#define RETROVANE_TRACTSTORE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Tract.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// The tracts of a network: for every layer slot the tracts into it that
// exist, in ascending order of the slots they come from. Storage follows the
// slots and the tracts, not the pairs of slots.
class TractStore {
public:
    struct Entry {
        ULong from;
        Tract tract;
    };
    using Incoming = std::vector<Entry>;

private:
    template <typename List>
    static auto Lower(List& list, ULong from) noexcept -> decltype(list.begin()) {
        // A layer has few tracts in: a walk, until a search is shorter.
        if (list.size() <= 8) {
            auto it = list.begin();
            while (it != list.end() && it->from < from) ++it;
            return it;
        }
        return std::lower_bound(list.begin(), list.end(), from,
                                [](const Entry& e, ULong f) noexcept { return e.from < f; });
    }

public:

    ULong Slots() const noexcept { return static_cast<ULong>(into_.size()); }
    // Both slots below Slots().
    const Tract* Find(ULong to, ULong from) const noexcept {
        const Incoming& list = into_[to];
        const auto it = Lower(list, from);
        return it != list.end() && it->from == from ? &it->tract : nullptr;
    }
    Tract* Find(ULong to, ULong from) noexcept {
        return const_cast<Tract*>(static_cast<const TractStore*>(this)->Find(to, from));
    }
    const Incoming& Into(ULong to) const noexcept { return into_[to]; }
    Incoming& Into(ULong to) noexcept { return into_[to]; }
    // The first tract into `to` from a slot at or after `from`, or null.
    const Entry* FirstFrom(ULong to, ULong from) const noexcept {
        const Incoming& list = into_[to];
        const auto it = Lower(list, from);
        return it == list.end() ? nullptr : &*it;
    }

    // Values all blocks hold, and the tracts: kept up by every change, so
    // that the storage bound costs no walk.
    std::uint64_t Values() const noexcept { return values_; }
    std::uint64_t Count() const noexcept { return count_; }
    std::uint64_t CountValues() const noexcept {
        std::uint64_t total = 0;
        for (const Incoming& list : into_) {
            for (const Entry& e : list) total += e.tract.Footprint();
        }
        return total;
    }

    // Room for `slots` slots, so that AddSlots cannot fail; may throw
    // std::bad_alloc, changing nothing.
    void ReserveSlots(std::size_t slots) { into_.reserve(slots); }
    void AddSlots(std::size_t slots) noexcept { into_.resize(slots); }
    // Room for one more tract into `to`, so that Insert cannot fail.
    void ReserveInto(ULong to) { into_[to].reserve(into_[to].size() + 1); }

    // A new tract, after ReserveInto(to); it has rows.
    void Insert(ULong to, ULong from, Tract&& tract) noexcept {
        Incoming& list = into_[to];
        values_ += tract.Footprint();
        ++count_;
        list.insert(Lower(list, from), Entry{from, std::move(tract)});
    }
    // An existing tract takes the shape and values of `tract`; one without
    // rows ceases to exist.
    void Replace(ULong to, ULong from, Tract&& tract) noexcept {
        Incoming& list = into_[to];
        const auto it = Lower(list, from);
        values_ -= it->tract.Footprint();
        if (tract.Rows() == 0) {
            --count_;
            list.erase(it);
            return;
        }
        values_ += tract.Footprint();
        it->tract = std::move(tract);
    }
    void Erase(ULong to, ULong from) noexcept { Replace(to, from, Tract()); }

private:
    std::vector<Incoming> into_;
    std::uint64_t values_ = 0;
    std::uint64_t count_ = 0;
};

}  // namespace Norvel

#endif
