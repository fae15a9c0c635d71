#ifndef RETROVANE_TRACTVIEW_H
#define RETROVANE_TRACTVIEW_H

#include <cstddef>

namespace Norvel {

// One tract as the kernels walk it: `rows` rows (one per node of the
// to-layer) of `cols` values (one per node of the from-layer), its weights
// and their changes in two blocks of the same layout.
//
// Rows are stored in pairs, interleaved: value (2p + j, s) lies at
// 2p·cols + 2s + j. The learning step computes two rows at once, one per
// lane of a vector, so that each lane still adds its row's terms in column
// order; with pairs side by side such a vector is one load. An odd last row
// has a pair of its own, whose second lane is padding.
struct TractView {
    double* weights;
    double* changes;
    std::size_t rows;
    std::size_t cols;

    // Where value (r, s) lies in either block.
    static std::size_t Offset(std::size_t r, std::size_t s, std::size_t cols) noexcept {
        return (r >> 1) * 2 * cols + 2 * s + (r & 1u);
    }
};

// How the rows of a tract learn: row k with the error term delta[k], column
// s from the activation learned[s]:
// change = delta[k] × learned[s] × rate + momentum × change; weight += change.
struct LearnTerms {
    const double* learned;
    const double* delta;
    double rate;
    double momentum;
};

}  // namespace Norvel

#endif
