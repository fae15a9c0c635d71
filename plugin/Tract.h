#ifndef RETROVANE_TRACT_H
#define RETROVANE_TRACT_H

#include <algorithm>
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
// page (modulo a page) past the weights. The weights begin at the start of a
// cache line. Both hold wherever the allocator puts the block.
class Tract {
public:
    Tract() = default;
    // A move keeps the block, and so the places in it; the tract moved from
    // holds no values.
    Tract(Tract&& other) noexcept
        : block_(std::move(other.block_)),
          weights_(other.weights_),
          changes_(other.changes_),
          rows_(other.rows_),
          cols_(other.cols_) {
        other.Forget();
    }
    Tract& operator=(Tract&& other) noexcept {
        if (this != &other) {
            block_ = std::move(other.block_);
            weights_ = other.weights_;
            changes_ = other.changes_;
            rows_ = other.rows_;
            cols_ = other.cols_;
            other.Forget();
        }
        return *this;
    }
    // A copy has a block of its own, so its values go where its own address
    // puts them. May throw std::bad_alloc.
    Tract(const Tract& other) : block_(other.block_.size()), rows_(other.rows_), cols_(other.cols_) {
        Place(MatrixValues(rows_, cols_));
        const std::size_t values = static_cast<std::size_t>(MatrixValues(rows_, cols_));
        std::copy_n(other.block_.data() + other.weights_, values, block_.data() + weights_);
        std::copy_n(other.block_.data() + other.changes_, values, block_.data() + changes_);
    }
    Tract& operator=(const Tract& other) {
        if (this != &other) {
            Tract copy(other);
            *this = std::move(copy);
        }
        return *this;
    }

    ULong Rows() const noexcept { return rows_; }
    ULong Cols() const noexcept { return cols_; }
    double& Weight(ULong r, ULong s) noexcept { return block_[weights_ + TractView::Offset(r, s, cols_)]; }
    double Weight(ULong r, ULong s) const noexcept { return block_[weights_ + TractView::Offset(r, s, cols_)]; }
    double& Change(ULong r, ULong s) noexcept { return block_[changes_ + TractView::Offset(r, s, cols_)]; }
    double Change(ULong r, ULong s) const noexcept { return block_[changes_ + TractView::Offset(r, s, cols_)]; }
    // The blocks the kernels walk. Adding 0 to the null pointer of a tract
    // without values is well defined.
    TractView View() noexcept { return {block_.data() + weights_, block_.data() + changes_, rows_, cols_}; }
    // Values the block holds, padding included.
    std::size_t Footprint() const noexcept { return block_.size(); }
    static std::uint64_t FootprintOf(ULong rows, ULong cols) noexcept {
        const std::uint64_t values = MatrixValues(rows, cols);
        return values == 0 ? 0 : ChangesAt(values) + values + Slack(values);
    }
    // Gives the tract the shape rows × cols with every weight and change
    // 0.0, in a new block of exactly the footprint. Allocates nothing, and so
    // cannot throw, when the shape holds no values; otherwise may throw
    // std::bad_alloc, leaving the tract as it was.
    void Shape(ULong rows, ULong cols) {
        std::vector<double> block(static_cast<std::size_t>(FootprintOf(rows, cols)), 0.0);
        block_.swap(block);
        rows_ = rows;
        cols_ = cols;
        Place(MatrixValues(rows, cols));
    }

private:
    static constexpr std::uintptr_t kLine = 64;
    // Values of one matrix: an odd last row takes a pair.
    static std::uint64_t MatrixValues(ULong rows, ULong cols) noexcept {
        return (static_cast<std::uint64_t>(rows) + (rows & 1u)) * cols;
    }
    // Where the changes begin after the weights: right after them in a block
    // of less than a page; else at the next offset that is half a page
    // modulo a page (a page: 512 values).
    static std::uint64_t ChangesAt(std::uint64_t values) noexcept {
        if (values < 256) return values;
        return (values + 255) / 512 * 512 + 256;
    }
    void Forget() noexcept {
        block_.clear();
        weights_ = changes_ = 0;
        rows_ = cols_ = 0;
    }
    // Room to move the weights to the start of a cache line.
    static std::uint64_t Slack(std::uint64_t) noexcept { return kLine / sizeof(double) - 1; }
    // Puts the weights at the start of a cache line wherever the allocator
    // put the block: a vector load of a pair of rows then never spans two
    // lines, and the step's speed does not depend on the allocator.
    void Place(std::uint64_t values) noexcept {
        weights_ = 0;
        changes_ = 0;
        if (values == 0) return;
        const auto at = reinterpret_cast<std::uintptr_t>(block_.data());
        weights_ = static_cast<std::size_t>(((at + kLine - 1) / kLine * kLine - at) / sizeof(double));
        changes_ = weights_ + static_cast<std::size_t>(ChangesAt(values));
    }

    std::vector<double> block_;
    std::size_t weights_ = 0;
    std::size_t changes_ = 0;
    ULong rows_ = 0;
    ULong cols_ = 0;
};

}  // namespace Norvel

#endif
