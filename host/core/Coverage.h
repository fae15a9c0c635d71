#ifndef NORVEL_HOST_COVERAGE_H
#define NORVEL_HOST_COVERAGE_H

#include <cstdint>
#include <iterator>
#include <map>

namespace NorvelHost {

// Which of the numbers 0 to N-1 a document has given a row for, as runs of
// consecutive numbers: rows written in order cost one run whatever N is, so
// that what the check holds follows the rows it has seen, never the size a
// document claims.
class Coverage {
public:
    // Adds `k`; false when it is there already.
    bool Add(std::uint64_t k) {
        // The run that starts at or before k.
        auto next = runs_.upper_bound(k);
        if (next != runs_.begin()) {
            auto run = std::prev(next);
            if (k < run->second) return false;
            if (k == run->second) {
                run->second = k + 1;
                if (next != runs_.end() && next->first == k + 1) {
                    run->second = next->second;
                    runs_.erase(next);
                }
                ++count_;
                return true;
            }
        }
        if (next != runs_.end() && next->first == k + 1) {
            const std::uint64_t end = next->second;
            runs_.erase(next);
            runs_.emplace(k, end);
        } else {
            runs_.emplace_hint(next, k, k + 1);
        }
        ++count_;
        return true;
    }

    std::uint64_t Count() const { return count_; }

    // The first number below `total` without a row; `total` when all have one.
    std::uint64_t FirstGap(std::uint64_t total) const {
        if (runs_.empty() || runs_.begin()->first != 0) return 0;
        const std::uint64_t end = runs_.begin()->second;
        return end < total ? end : total;
    }

private:
    std::map<std::uint64_t, std::uint64_t> runs_;  // [start, end)
    std::uint64_t count_ = 0;
};

}  // namespace NorvelHost

#endif
