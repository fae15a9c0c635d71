#ifndef NORVEL_HOST_PATTERNSTORE_H
#define NORVEL_HOST_PATTERNSTORE_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "Values.h"

namespace NorvelHost {

// Patterns held in memory, compactly: every pattern has the same number of
// inputs and of targets (none for patterns without targets), and their
// values lie in one array, pattern after pattern, inputs before targets, so
// that a value costs its 8 bytes and a pattern nothing more. The line each
// pattern came from is kept as runs of consecutive lines, so a file without
// blank or comment lines between its patterns costs one entry.
//
// What the set may hold is bounded: Add refuses a pattern that would take
// the memory held past the bound, and the set stays as it was.
class PatternStore {
public:
    // One pattern, as views into the set: valid until the set changes.
    struct Pattern {
        Values inputs;
        Values targets;      // empty for patterns without targets
        std::uint64_t line;  // where it came from (1-based; 0 when unknown)
    };

    // The bound a set has unless told otherwise: what a training run may
    // hold without asking, well within what a 32-bit process can address.
    static constexpr std::size_t kDefaultBound =
        sizeof(void*) >= 8 ? std::size_t{2048} << 20 : std::size_t{512} << 20;

    enum class Added { Yes, OverBound, NoMemory };

    PatternStore() = default;
    PatternStore(std::size_t inputs, std::size_t targets, std::size_t bound = kDefaultBound);
    PatternStore(const PatternStore& other);
    PatternStore& operator=(const PatternStore& other);
    PatternStore(PatternStore&& other) noexcept;
    PatternStore& operator=(PatternStore&& other) noexcept;
    ~PatternStore();

    // Empties the set and gives it new widths; the bound stays.
    void Reset(std::size_t inputs, std::size_t targets);
    // Bytes the set may hold; 0: no bound.
    void SetBound(std::size_t bytes) { bound_ = bytes; }
    std::size_t Bound() const { return bound_; }

    // Appends one pattern of the set's widths (`targets` ignored when the
    // set has none). Never throws: a pattern beyond the bound, or one for
    // which memory cannot be had, is refused and the set stays as it was.
    Added Add(Values inputs, Values targets, std::uint64_t line);

    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    std::size_t InputWidth() const { return inputs_; }
    std::size_t TargetWidth() const { return targets_; }
    bool HasTargets() const { return targets_ > 0; }

    Values Inputs(std::size_t i) const { return Values(values_ + i * stride_, inputs_); }
    Values Targets(std::size_t i) const { return Values(values_ + i * stride_ + inputs_, targets_); }
    std::uint64_t Line(std::size_t i) const;
    Pattern operator[](std::size_t i) const { return Pattern{Inputs(i), Targets(i), Line(i)}; }

    // Every value, pattern after pattern (Size() × (inputs + targets)).
    Values AllValues() const { return Values(values_, count_ * stride_); }
    // Memory the set holds now, in bytes (what the bound is compared with).
    std::size_t Bytes() const;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Pattern;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Pattern;
        Iterator(const PatternStore* set, std::size_t i) : set_(set), i_(i) {}
        Pattern operator*() const { return (*set_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }
        bool operator!=(const Iterator& o) const { return i_ != o.i_; }

    private:
        const PatternStore* set_;
        std::size_t i_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

private:
    // Room for `more` values beside those held, within the bound.
    Added Grow(std::size_t more, bool newRun);
    void Release();

    std::size_t inputs_ = 0;
    std::size_t targets_ = 0;
    std::size_t stride_ = 0;
    std::size_t count_ = 0;
    std::size_t bound_ = kDefaultBound;
    // Grown with realloc, which on Linux moves a large block by remapping
    // its pages: growing never holds the old array and a copy at once.
    double* values_ = nullptr;
    std::size_t capacity_ = 0;  // values room is held for
    // (first pattern, its line) of each run of patterns on consecutive lines.
    std::vector<std::pair<std::size_t, std::uint64_t>> runs_;
};

}  // namespace NorvelHost

#endif
