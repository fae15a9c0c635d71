#include <cstdint>

#include "RetrovaneParadigm.h"

namespace Norvel {

// Row r, column j of a pattern is node width × r + j. A layer whose width or
// height was written without a resize, or a slot that is empty, may describe
// more places than it has nodes: only places that are nodes are read or
// written, and a row is read only while it begins at a node.

void RetrovaneParadigm::GetPattern(IDX& layer, PatternSet& pattern) {
    pattern.clear();
    const ULong L = layer.GetIndex();
    if (L >= Slots()) return;
    const NetLayer& source = layers[L];
    const std::int64_t w = source.width;
    const std::int64_t h = source.height;
    const auto n = static_cast<std::int64_t>(source.activations.size());
    if (h < 1 || w < 1) return;
    try {
        for (std::int64_t r = 0; r < h && w * r < n; ++r) {
            const std::int64_t begin = w * r;
            const std::int64_t end = begin + w < n ? begin + w : n;
            pattern.emplace_back(source.activations.begin() + begin, source.activations.begin() + end);
        }
    } catch (...) {
        // Out of memory: no rows rather than some.
        pattern.clear();
    }
}

void RetrovaneParadigm::SetPattern(IDX& layer, PatternSet& pattern) {
    const ULong L = layer.GetIndex();
    if (L >= Slots()) return;
    NetLayer& target = layers[L];
    const std::int64_t w = target.width;
    const std::int64_t h = target.height;
    const auto n = static_cast<std::int64_t>(target.activations.size());
    if (w < 1) return;  // no column is a place
    const auto rows = static_cast<std::int64_t>(pattern.size());
    for (std::int64_t r = 0; r < rows && r < h; ++r) {
        const std::int64_t begin = w * r;
        if (begin >= n) return;  // every later place lies further on
        const std::vector<double>& row = pattern[static_cast<std::size_t>(r)];
        std::int64_t count = static_cast<std::int64_t>(row.size());
        if (count > w) count = w;
        if (count > n - begin) count = n - begin;
        double* to = target.activations.data() + begin;
        for (std::int64_t j = 0; j < count; ++j) to[j] = row[static_cast<std::size_t>(j)];
    }
}

}  // namespace Norvel
