#ifndef RETROVANE_MATRIX_H
#define RETROVANE_MATRIX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "norvel/NorvelTypes.h"

namespace Norvel {

// A tract's weight matrix: one row per node of the to-layer, one column per
// node of the from-layer, stored in one block that the sweeps stream
// through. Every row of a tract has the same length, so rows × cols
// describes it fully; a matrix with at least one row is an existing tract,
// possibly of zero columns.
//
// Rows are stored in pairs, interleaved: value (2p + j, s) is Pair(p)[2s +
// j]. The learning step computes two rows at once, one per lane of a vector,
// so that each lane still adds its row's terms in column order; with pairs
// side by side such a vector is one load. An odd last row has a pair of its
// own, whose second lane is padding.
//
// The block may start `skew` values past the beginning of its allocation.
// Weight changes are skewed against their weights so that the two arrays,
// which the learning step walks in lockstep, do not share offsets within a
// page (loads and stores at equal page offsets stall each other).
class Matrix {
public:
    ULong Rows() const noexcept { return rows_; }
    ULong Cols() const noexcept { return cols_; }
    bool HasRows() const noexcept { return rows_ != 0; }

    double& At(ULong r, ULong s) noexcept { return Base()[Offset(r, s)]; }
    const double& At(ULong r, ULong s) const noexcept { return Base()[Offset(r, s)]; }
    // The first value of pair 0: the block the kernels walk.
    double* Pairs() noexcept { return Base(); }
    const double* Pairs() const noexcept { return Base(); }

    // Values the allocation holds, the padding of an odd last row and the
    // skew included.
    std::size_t Footprint() const noexcept { return data_.size(); }
    static std::uint64_t FootprintOf(ULong rows, ULong cols, ULong skew) noexcept {
        const std::uint64_t values = (static_cast<std::uint64_t>(rows) + (rows & 1u)) * cols;
        return values == 0 ? 0 : values + skew;
    }

    // Gives the matrix the shape rows × cols with every value 0.0, in a new
    // block of exactly the footprint. Allocates nothing, and so cannot
    // throw, when the shape holds no values; otherwise may throw
    // std::bad_alloc, leaving the matrix as it was.
    void Shape(ULong rows, ULong cols, ULong skew) {
        const std::uint64_t footprint = FootprintOf(rows, cols, skew);
        std::vector<double> block(static_cast<std::size_t>(footprint), 0.0);
        data_.swap(block);
        rows_ = rows;
        cols_ = cols;
        skew_ = footprint == 0 ? 0 : skew;
    }

    // No rows: the tract does not exist. Releases the storage.
    void Clear() noexcept {
        std::vector<double>().swap(data_);
        rows_ = 0;
        cols_ = 0;
        skew_ = 0;
    }

private:
    std::size_t Offset(ULong r, ULong s) const noexcept {
        return static_cast<std::size_t>(r >> 1) * 2 * cols_ + 2 * static_cast<std::size_t>(s) + (r & 1u);
    }
    // Adding 0 to the null pointer of an empty block is well defined.
    double* Base() noexcept { return data_.data() + skew_; }
    const double* Base() const noexcept { return data_.data() + skew_; }

    std::vector<double> data_;
    ULong rows_ = 0;
    ULong cols_ = 0;
    ULong skew_ = 0;
};

}  // namespace Norvel

#endif
