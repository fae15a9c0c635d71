#ifndef RETROVANE_MATRIX_H
#define RETROVANE_MATRIX_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "norvel/NorvelTypes.h"

namespace Norvel {

// A tract's weight matrix: one row per node of the to-layer, one column per
// node of the from-layer, stored row after row in one block so that the
// sweeps stream through it. Every row of a tract has the same length, so
// rows × cols describes it fully; a matrix with at least one row is an
// existing tract, possibly of zero columns.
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

    double* Row(ULong r) noexcept { return Base() + static_cast<std::size_t>(r) * cols_; }
    const double* Row(ULong r) const noexcept { return Base() + static_cast<std::size_t>(r) * cols_; }

    // Values the allocation holds, the skew included.
    std::size_t Footprint() const noexcept { return data_.size(); }
    static std::uint64_t FootprintOf(ULong rows, ULong cols, ULong skew) noexcept {
        const std::uint64_t values = static_cast<std::uint64_t>(rows) * cols;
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
