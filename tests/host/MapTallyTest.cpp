/*
 * Checks the geometry of a map of units and the counting of which units win which patterns.
 * GridNeighbours is compared with a slow search that measures the distance between each pair of
 * units, on both kinds of grid. The second test covers the steps of a tally: finding the winning
 * unit, reading a label from target columns, adding unit and label pairs, and taking hits,
 * majorities and the number correct from them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "MapTally.h"
#include "PictureSource.h"

namespace {

using NorvelHost::MapTally;
using NorvelHost::PictureSource;

// A unit's grid neighbours are the units within √2 (rectangular) or 1
// (hexagonal) of it, measured between the units' positions: (c, r), or on
// the hexagonal grid (c + 0.5 for odd r, r·√3/2).
TEST(MapTally, GridNeighboursAreTheUnitsThatStandNext) {
    for (const bool hexagonal : {false, true}) {
        // Besides ordinary grids there are a single column, a single row and a single unit, where
        // many or all of the neighbours are missing.
        for (const auto& shape : {std::make_pair(5, 4), std::make_pair(1, 6), std::make_pair(7, 1),
                                  std::make_pair(1, 1), std::make_pair(2, 3)}) {
            const std::size_t w = static_cast<std::size_t>(shape.first);
            const std::size_t h = static_cast<std::size_t>(shape.second);
            // Units are numbered row by row. With w = 5, unit 7 is in row 1 and column 2: it
            // stands at (2, 1), or at (2.5, 0.866) on the hexagonal grid.
            auto position = [&](std::size_t i, double& x, double& y) {
                const double r = static_cast<double>(i / w);
                x = static_cast<double>(i % w) + (hexagonal && (i / w) % 2 == 1 ? 0.5 : 0.0);
                y = hexagonal ? r * std::sqrt(3.0) / 2 : r;
            };
            const double reach = hexagonal ? 1.0 : std::sqrt(2.0);
            for (std::size_t i = 0; i < w * h; ++i) {
                std::vector<std::size_t> expected;
                double xi = 0, yi = 0;
                position(i, xi, yi);
                for (std::size_t j = 0; j < w * h; ++j) {
                    double xj = 0, yj = 0;
                    position(j, xj, yj);
                    // The small margin is needed because the neighbours lie exactly at the limit:
                    // on the hexagonal grid the distance is the root of 0.25 + 0.75, which
                    // rounding may push just above 1.
                    if (j != i && std::hypot(xj - xi, yj - yi) <= reach + 1e-9) expected.push_back(j);
                }
                std::vector<std::size_t> got = PictureSource::GridNeighbours(w, h, hexagonal, i);
                // The expected list is built in rising order; sorting the result leaves its own
                // order free.
                std::sort(got.begin(), got.end());
                EXPECT_EQ(got, expected) << (hexagonal ? "hexagonal " : "rectangular ") << w << "x" << h
                                         << " unit " << i;
            }
        }
    }
}

TEST(MapTally, WinnersLabelsAndTheMajorityOfEachUnit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> outputs = {0.2, 0.9, 0.9, 0.1};
    EXPECT_EQ(MapTally::Winner(outputs.data(), outputs.size()), 1u);  // the first of equal ones

    struct Case {
        std::vector<double> columns;
        bool label;
        double value;
    };
    // A single column is the label itself, so 7 gives 7. Several columns name the position of the
    // one near 1, and {0.05, 0.95, 0.02} gives 1. Two such columns, none, a NaN or an empty list
    // give no label.
    const Case cases[] = {
        {{7}, true, 7},          {{0, 0, 1, 0}, true, 2}, {{0.05, 0.95, 0.02}, true, 1}, {{0, 1, 1}, false, 0},
        {{0.5, 0.5}, false, 0}, {{0, 0}, false, 0},      {{nan}, false, 0},               {{}, false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a label that was never written would show up below.
        double label = -1;
        EXPECT_EQ(MapTally::Label(c.columns.data(), c.columns.size(), label), c.label) << c.columns.size();
        if (c.label) {
            EXPECT_EQ(label, c.value);
        }
    }

    MapTally tally(3);
    // Unit 0: labels 4, 4, 2 (majority 4); unit 1: 3 and 1 tied (the lower, 1); unit 2: none.
    for (const auto& p : {std::make_pair(0, 4.0), std::make_pair(0, 2.0), std::make_pair(1, 3.0),
                          std::make_pair(0, 4.0), std::make_pair(1, 1.0)}) {
        tally.Add(static_cast<std::size_t>(p.first), p.second);
    }
    // Hits count patterns for each unit, whatever their labels: three for unit 0, two for unit 1.
    EXPECT_EQ(tally.Hits(), (std::vector<std::uint64_t>{3, 2, 0}));
    double label = 0;
    ASSERT_TRUE(tally.Majority(0, label));
    EXPECT_EQ(label, 4);
    ASSERT_TRUE(tally.Majority(1, label));
    EXPECT_EQ(label, 1);
    EXPECT_FALSE(tally.Majority(2, label));
    EXPECT_EQ(tally.Patterns(), 5u);
    EXPECT_EQ(tally.Correct(), 3u);  // two of unit 0's, one of unit 1's
    NorvelPictures::UnitMap map;
    tally.Fill(map, "p.txt");
    // Labels become text for the picture, and a unit that won nothing gets an empty one.
    EXPECT_EQ(map.labels, (std::vector<std::string>{"4", "1", ""}));
    EXPECT_EQ(map.correct, 3u);
}

}  // namespace
