/*
 * Keeps patterns in one growing array of doubles plus a short list of line runs, and counts both
 * against a byte bound. Add asks Grow for all the room a pattern needs before it writes anything,
 * so a refusal leaves the patterns held untouched. Sizes are computed with arithmetic that sticks
 * at the largest value, so an overflow fails the bound instead of wrapping to a small number.
 */
#include "PatternStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace NorvelHost {

namespace {

using Run = std::pair<std::size_t, std::uint64_t>;

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// a × b, or kMax when it would overflow.
std::size_t Times(std::size_t a, std::size_t b) { return a != 0 && b > kMax / a ? kMax : a * b; }

std::size_t Plus(std::size_t a, std::size_t b) { return b > kMax - a ? kMax : a + b; }

}  // namespace

PatternStore::PatternStore(std::size_t inputs, std::size_t targets, std::size_t bound) : bound_(bound) {
    Reset(inputs, targets);
}

// The copy reserves exactly the values in use, not the other set's spare room. count_ is set last,
// once the values are there to back it.
PatternStore::PatternStore(const PatternStore& other)
    : inputs_(other.inputs_),
      targets_(other.targets_),
      stride_(other.stride_),
      bound_(other.bound_),
      runs_(other.runs_) {
    const std::size_t n = other.count_ * other.stride_;
    if (n == 0) {
        count_ = other.count_;
        return;
    }
    values_ = static_cast<double*>(std::malloc(n * sizeof(double)));
    if (values_ == nullptr) throw std::bad_alloc();
    std::memcpy(values_, other.values_, n * sizeof(double));
    capacity_ = n;
    count_ = other.count_;
}

PatternStore& PatternStore::operator=(const PatternStore& other) {
    if (this != &other) {
        // The copy is made in full first: if it throws, this set still has its old patterns.
        PatternStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PatternStore::PatternStore(PatternStore&& other) noexcept { *this = std::move(other); }

PatternStore& PatternStore::operator=(PatternStore&& other) noexcept {
    if (this == &other) return *this;
    Release();
    inputs_ = other.inputs_;
    targets_ = other.targets_;
    stride_ = other.stride_;
    count_ = other.count_;
    bound_ = other.bound_;
    values_ = other.values_;
    capacity_ = other.capacity_;
    runs_ = std::move(other.runs_);
    // The array now has one owner; left in place, the pointer would be freed by both destructors.
    other.values_ = nullptr;
    other.capacity_ = 0;
    other.count_ = 0;
    other.runs_.clear();
    return *this;
}

PatternStore::~PatternStore() { Release(); }

void PatternStore::Release() {
    std::free(values_);
    values_ = nullptr;
    capacity_ = 0;
}

void PatternStore::Reset(std::size_t inputs, std::size_t targets) {
    inputs_ = inputs;
    targets_ = targets;
    stride_ = inputs + targets;
    count_ = 0;
    Release();
    runs_.clear();
    runs_.shrink_to_fit();
}

std::size_t PatternStore::Bytes() const {
    return Plus(Times(capacity_, sizeof(double)), Times(runs_.capacity(), sizeof(Run)));
}

std::uint64_t PatternStore::Line(std::size_t i) const {
    // The last run that starts at or before i.
    auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                  [](std::size_t index, const Run& run) { return index < run.first; });
    if (after == runs_.begin()) return 0;
    --after;
    return after->second + (i - after->first);
}

PatternStore::Added PatternStore::Grow(std::size_t more, bool newRun) {
    const std::size_t used = count_ * stride_;
    const std::size_t needed = Plus(used, more);
    const bool valuesFull = needed > capacity_;
    const bool runsFull = newRun && runs_.size() == runs_.capacity();
    if (!valuesFull && !runsFull) return Added::Yes;
    // Geometric growth, capped by the bound: what is held is what the
    // bound is compared with, reserved or filled.
    std::size_t values = capacity_;
    // Half as much again, at least 1024: with room for 1024 values, 1023 used and 3 more needed,
    // 1536 are asked for.
    if (valuesFull) values = std::max(needed, std::max<std::size_t>(1024, Plus(values, values / 2)));
    std::size_t runs = runs_.capacity();
    if (runsFull) runs = std::max<std::size_t>(16, Plus(runs, runs / 2));
    auto bytes = [](std::size_t v, std::size_t r) { return Plus(Times(v, sizeof(double)), Times(r, sizeof(Run))); };
    if (bound_ != 0 && bytes(values, runs) > bound_) {
        // As much as the bound allows, if that is enough for this pattern.
        if (runsFull) runs = std::max(runs_.size() + 1, std::min(runs, Plus(runs_.size(), runs_.size() / 8 + 1)));
        if (valuesFull) {
            // The runs are paid for first and the values get the rest. With a bound of 10000 bytes
            // and 256 for runs, 9744 / 8 = 1218 values fit.
            const std::size_t left = bound_ > bytes(0, runs) ? bound_ - bytes(0, runs) : 0;
            values = std::max(needed, left / sizeof(double));
        }
        if (bytes(values, runs) > bound_) return Added::OverBound;
    }
    if (valuesFull) {
        if (values > kMax / sizeof(double)) return Added::NoMemory;
        // A failed realloc leaves the old block valid, so its result goes to a separate pointer
        // and values_ is replaced only on success.
        void* grown = std::realloc(values_, values * sizeof(double));
        if (grown == nullptr) return Added::NoMemory;
        values_ = static_cast<double*>(grown);
        capacity_ = values;
    }
    try {
        if (runsFull) runs_.reserve(runs);
    } catch (const std::bad_alloc&) {
        return Added::NoMemory;
    } catch (const std::length_error&) {
        return Added::NoMemory;
    }
    return Added::Yes;
}

PatternStore::Added PatternStore::Add(Values inputs, Values targets, std::uint64_t line) {
    const bool newRun = count_ == 0 || line != Line(count_ - 1) + 1;
    const Added room = Grow(stride_, newRun);
    if (room != Added::Yes) return room;
    // Room is reserved: nothing below allocates or throws.
    double* to = values_ + count_ * stride_;
    // Missing values become 0 and surplus ones are dropped, so every pattern fills exactly stride_
    // places.
    for (std::size_t k = 0; k < inputs_; ++k) *to++ = k < inputs.size ? inputs[k] : 0.0;
    for (std::size_t k = 0; k < targets_; ++k) *to++ = k < targets.size ? targets[k] : 0.0;
    if (newRun) runs_.emplace_back(count_, line);
    ++count_;
    return Added::Yes;
}

}  // namespace NorvelHost
