// The map kernels against their plain definitions over a table of shapes,
// bit for bit, with and without AVX.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "MapKernels.h"

namespace {

namespace K = Norvel::MapKernels;

// A small generator whose 32-bit state wraps by unsigned arithmetic, so a given seed yields the
// same values on every run and a failing shape can be repeated.
std::vector<double> Values(std::size_t n, std::uint32_t seed) {
    std::vector<double> v(n);
    std::uint32_t s = seed * 2654435761u + 1u;
    for (double& x : v) {
        s = s * 1664525u + 1013904223u;
        // The upper 24 bits, 0 to 16777215, divided by 2^23 and shifted by 1 give values from -1
        // up to just below 1.
        x = static_cast<double>(s >> 8) / 8388608.0 - 1.0;
    }
    return v;
}

// Compares bits, not values: 0.0 and -0.0 differ here though == calls them equal.
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Columns of 63, 64 and 65 and rows of 7, 8 and 9 lie around multiples of four, the doubles in one
// AVX register, so leftovers are met as well as full groups.
const std::size_t kShapes[][2] = {{1, 1}, {1, 5}, {3, 3}, {4, 4}, {7, 64}, {8, 63}, {9, 65},
                                  {13, 2}, {17, 7}, {100, 64}, {900, 64}, {31, 1}};

TEST(MapKernels, DistancesAreTheDefinitionOnEveryKernel) {
    for (const auto& shape : kShapes) {
        const std::size_t rows = shape[0], cols = shape[1];
        const std::vector<double> w = Values(rows * cols, 1);
        const std::vector<double> x = Values(cols, 2);
        // Where AVX is missing, both passes run the baseline kernel.
        for (bool avx : {false, K::AvxAvailable()}) {
            // One element more than there are rows; its 777.0 must survive the call.
            std::vector<double> out(rows + 1, 777.0);
            K::Distances(w.data(), rows, cols, x.data(), out.data(), avx);
            for (std::size_t r = 0; r < rows; ++r) {
                ASSERT_TRUE(Same(out[r], K::RowDistance(w.data() + r * cols, x.data(), cols)))
                    << rows << "x" << cols << (avx ? " avx" : "") << ", row " << r;
            }
            EXPECT_EQ(out[rows], 777.0) << "written past the rows";
        }
    }
}

TEST(MapKernels, LearnRowIsTheDefinitionOnEveryKernel) {
    for (const auto& shape : kShapes) {
        const std::size_t cols = shape[1];
        const std::vector<double> x = Values(cols, 3);
        for (bool avx : {false, K::AvxAvailable()}) {
            std::vector<double> row = Values(cols + 1, 4);
            const std::vector<double> before = row;
            K::LearnRow(row.data(), cols, x.data(), 0.37, avx);
            for (std::size_t j = 0; j < cols; ++j) {
                // The product is rounded before the sum. A fused multiply-add rounds once and
                // could differ in the last bit.
                ASSERT_TRUE(Same(row[j], before[j] + 0.37 * (x[j] - before[j]))) << cols << ", column " << j;
            }
            EXPECT_TRUE(Same(row[cols], before[cols])) << "written past the row";
        }
    }
}

}  // namespace
