#ifndef TESTS_TOPOVANE_REFERENCEMAP_H
#define TESTS_TOPOVANE_REFERENCEMAP_H

// The self-organising map as its rule reads, in plain loops and the C
// library's exp: a second account of the learning step to hold the
// paradigm's against.
//
// Node i of a map W wide stands in row r = i / W, column c = i % W: at
// (c, r) on the rectangular grid, at (c + 0.5 if r is odd, r·√3/2) on the
// hexagonal one. Upsweep: every unit's squared distance to the input; the
// best unit is the one with the smallest (ties: the lowest index), the
// second best the smallest of the rest (likewise); TSE its distance;
// TopoError 0 when the second best is a grid neighbour of the best (at most
// √2 away on the rectangular grid, 1 on the hexagonal), else 1; every
// unit's Act h = exp(-d² / 2σ²) of its grid distance d to the best.
// Downsweep: with f = min(t / T, 1) (0 for T = 0), rate and σ run linearly
// from their start to their end values; every unit within 3σ of the best
// (inclusive) moves: w += rate · h · (x - w); then t grows by one. A σ that
// is not positive makes h 1 at the best unit and 0 elsewhere.

#include <cmath>
#include <cstddef>
#include <vector>

namespace topotest {

struct ReferenceMap {
    int width = 1;
    int height = 1;
    bool hexagonal = false;
    std::size_t inputs = 1;
    std::vector<std::vector<double>> w;  // one weight vector per unit
    double rate = 0.5, rateEnd = 0.02, radius = 3.0, radiusEnd = 0.5;
    long steps = 10000, step = 0;

    std::vector<double> distance, act;
    std::size_t best = 0;
    double tse = 0.0, topoError = 0.0;

    std::size_t Units() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }

    void Position(std::size_t i, double& x, double& y) const {
        const std::size_t r = i / static_cast<std::size_t>(width);
        const std::size_t c = i % static_cast<std::size_t>(width);
        if (hexagonal) {
            x = static_cast<double>(c) + (r % 2 == 1 ? 0.5 : 0.0);
            y = static_cast<double>(r) * (std::sqrt(3.0) / 2.0);
        } else {
            x = static_cast<double>(c);
            y = static_cast<double>(r);
        }
    }
    double GridDistanceSquared(std::size_t a, std::size_t b) const {
        double ax, ay, bx, by;
        Position(a, ax, ay);
        Position(b, bx, by);
        return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
    }
    static double H(double d2, double sigma) {
        if (d2 == 0.0) return 1.0;  // 1 at the best unit, whatever σ is
        if (!(sigma > 0.0)) return 0.0;
        return std::exp(-d2 / (2.0 * sigma * sigma));
    }
    double Fraction() const {
        if (steps == 0) return 0.0;
        const double f = static_cast<double>(step) / static_cast<double>(steps);
        return f < 1.0 ? f : 1.0;
    }
    double Sigma() const { return radius + (radiusEnd - radius) * Fraction(); }

    void Upsweep(const std::vector<double>& x) {
        const std::size_t n = Units();
        distance.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (std::size_t j = 0; j < inputs; ++j) sum += (x[j] - w[i][j]) * (x[j] - w[i][j]);
            distance[i] = sum;
        }
        best = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (distance[i] < distance[best]) best = i;
        }
        tse = distance[best];
        topoError = 0.0;
        if (n > 1) {
            std::size_t second = best == 0 ? 1 : 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (i != best && distance[i] < distance[second]) second = i;
            }
            const double limit = hexagonal ? 1.0 : std::sqrt(2.0);
            // Neighbours are at 1 or √2, the next units at √3 or 2.
            topoError = std::sqrt(GridDistanceSquared(best, second)) <= limit + 1e-6 ? 0.0 : 1.0;
        }
        act.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) act[i] = H(GridDistanceSquared(i, best), Sigma());
    }

    void Downsweep(const std::vector<double>& x) {
        const double f = Fraction();
        const double r = rate + (rateEnd - rate) * f;
        const double sigma = radius + (radiusEnd - radius) * f;
        for (std::size_t i = 0; i < Units(); ++i) {
            const double d2 = GridDistanceSquared(i, best);
            if (!(std::sqrt(d2) <= (sigma > 0.0 ? 3.0 * sigma : 0.0))) continue;
            const double h = H(d2, sigma);
            for (std::size_t j = 0; j < inputs; ++j) w[i][j] += r * h * (x[j] - w[i][j]);
        }
        ++step;
    }
};

}  // namespace topotest

#endif
