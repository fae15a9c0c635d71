#ifndef RETROVANE_MATRIX_H
#define RETROVANE_MATRIX_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "norvel/NorvelTypes.h"

namespace Norvel {

// A tract's weight matrix: one row per node of the to-layer, one column per
// node of the from-layer, stored row after row in one block. Every row of a
// tract always has the same length, so rows × cols describes it fully; a
// matrix with at least one row is an existing tract, possibly of zero columns.
class Matrix {
public:
    ULong Rows() const noexcept { return rows_; }
    ULong Cols() const noexcept { return cols_; }
    bool HasRows() const noexcept { return rows_ != 0; }

    double* Row(ULong r) noexcept { return data_.data() + static_cast<std::size_t>(r) * cols_; }
    const double* Row(ULong r) const noexcept { return data_.data() + static_cast<std::size_t>(r) * cols_; }
    double& At(ULong r, ULong s) noexcept { return Row(r)[s]; }
    double At(ULong r, ULong s) const noexcept { return Row(r)[s]; }
    double* Data() noexcept { return data_.data(); }
    const double* Data() const noexcept { return data_.data(); }
    std::size_t Size() const noexcept { return data_.size(); }

    // Changes the shape, keeping every value whose row and column remain and
    // filling new places with 0.0. May throw std::bad_alloc; callers check
    // their storage bound first.
    void Reshape(ULong rows, ULong cols) {
        if (cols == cols_) {
            data_.resize(static_cast<std::size_t>(rows) * cols, 0.0);
        } else {
            std::vector<double> next(static_cast<std::size_t>(rows) * cols, 0.0);
            const ULong keepRows = std::min(rows, rows_);
            const ULong keepCols = std::min(cols, cols_);
            for (ULong r = 0; r < keepRows; ++r) {
                std::copy_n(Row(r), keepCols, next.data() + static_cast<std::size_t>(r) * cols);
            }
            data_.swap(next);
        }
        rows_ = rows;
        cols_ = cols;
    }

    // No rows: the tract does not exist. Releases the storage.
    void Clear() noexcept {
        std::vector<double>().swap(data_);
        rows_ = 0;
        cols_ = 0;
    }

private:
    std::vector<double> data_;
    ULong rows_ = 0;
    ULong cols_ = 0;
};

}  // namespace Norvel

#endif
