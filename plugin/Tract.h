#ifndef RETROVANE_TRACT_H
#define RETROVANE_TRACT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TractView.h"
#include "norvel/NorvelTypes.h"

namespace Norvel {

// One tract: its weight matrix and the matrix of the weights' last changes,
// one row per node of the to-layer, one column per node of the from-layer,
// laid out as TractView describes. Every row has the same length, so rows ×
// cols describes the tract fully; a tract has at least one row, possibly no
// columns.
//
// Both matrices lie in one block, the changes after the weights. The
// learning step walks the two in lockstep, and a load at the same offset
// within a page as an earlier store to another address waits for it: where
// the block is large enough for that to happen, the changes begin half a
// page (modulo a page) past the weights, wherever the allocator puts the
// block.
class Tract {
public:
    ULong Rows() const noexcept { return rows_; }
    ULong Cols() const noexcept { return cols_; }

    double& Weight(ULong r, ULong s) noexcept { return block_[TractView::Offset(r, s, cols_)]; }
    double Weight(ULong r, ULong s) const noexcept { return block_[TractView::Offset(r, s, cols_)]; }
    double& Change(ULong r, ULong s) noexcept { return block_[changes_ + TractView::Offset(r, s, cols_)]; }
    double Change(ULong r, ULong s) const noexcept { return block_[changes_ + TractView::Offset(r, s, cols_)]; }

    // The blocks the kernels walk. Adding 0 to the null pointer of a tract
    // without values is well defined.
    TractView View() noexcept { return {block_.data(), block_.data() + changes_, rows_, cols_}; }

    // Values the block holds, padding included.
    std::size_t Footprint() const noexcept { return block_.size(); }
    static std::uint64_t FootprintOf(ULong rows, ULong cols) noexcept {
        const std::uint64_t values = MatrixValues(rows, cols);
        return values == 0 ? 0 : ChangesAt(values) + values;
    }

    // Gives the tract the shape rows × cols with every weight and change
    // 0.0, in a new block of exactly the footprint. Allocates nothing, and so
    // cannot throw, when the shape holds no values; otherwise may throw
    // std::bad_alloc, leaving the tract as it was.
    void Shape(ULong rows, ULong cols) {
        const std::uint64_t values = MatrixValues(rows, cols);
        std::vector<double> block(static_cast<std::size_t>(FootprintOf(rows, cols)), 0.0);
        block_.swap(block);
        rows_ = rows;
        cols_ = cols;
        changes_ = values == 0 ? 0 : static_cast<std::size_t>(ChangesAt(values));
    }

private:
    // Values of one matrix: an odd last row takes a pair.
    static std::uint64_t MatrixValues(ULong rows, ULong cols) noexcept {
        return (static_cast<std::uint64_t>(rows) + (rows & 1u)) * cols;
    }
    // Where the changes begin: right after the weights in a block of less
    // than a page; else at the next offset that is half a page modulo a
    // page (a page: 512 values).
    static std::uint64_t ChangesAt(std::uint64_t values) noexcept {
        if (values < 256) return values;
        return (values + 255) / 512 * 512 + 256;
    }

    std::vector<double> block_;
    std::size_t changes_ = 0;
    ULong rows_ = 0;
    ULong cols_ = 0;
};

}  // namespace Norvel

#endif
