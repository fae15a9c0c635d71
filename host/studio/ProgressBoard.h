#ifndef NORVEL_STUDIO_PROGRESSBOARD_H
#define NORVEL_STUDIO_PROGRESSBOARD_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace NorvelStudio {

// What the training loop last made known, for readers on other threads
// (event streams) that must never touch the paradigm: a small state object
// and the error curve, thinned to a bounded number of points.
class ProgressBoard {
public:
    struct Point {
        std::uint64_t epoch = 0;
        double train = 0.0;
        double test = -1.0;  // negative: no test set
    };

    // `state` replaces the last one. With `restart` the curve becomes
    // `points`; otherwise they are added to it.
    void Publish(const nlohmann::json& state, const std::vector<Point>& points, bool restart);

    // Halves a curve that has grown to its bound, keeping its first and
    // last points and, of every four between, the lowest and the highest
    // training error: a long run's curve still starts at epoch 1 and shows
    // its peaks however often it was thinned.
    static void Thin(std::vector<Point>& curve);

    // Waits until something newer than `version` is published, or `timeout`.
    // Gives the newest version.
    std::uint64_t Wait(std::uint64_t version, std::chrono::milliseconds timeout);

    // The state and the curve from point `from` on, as one event for a page:
    // {"version", "state", "generation", "from", "points": [[epoch, train, test], ...]}.
    // A reader whose generation differs gets the curve from its start.
    nlohmann::json Read(std::uint64_t generation, std::size_t from) const;

    // For a new stream: the generation and length a page starts with.
    std::uint64_t Version() const;

    // A board that follows this one from another process: what changed
    // since `cursor` (which moves on), and that change applied there.
    struct Cursor {
        std::uint64_t version = ~std::uint64_t(0);
        std::uint64_t generation = ~std::uint64_t(0);
        std::size_t points = 0;
    };
    // False when nothing was published since the cursor's version.
    bool Changes(Cursor& cursor, nlohmann::json& change) const;
    // False, changing nothing, for a change that Changes did not make.
    bool Apply(const nlohmann::json& change);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t version_ = 0;
    std::uint64_t generation_ = 0;
    nlohmann::json state_ = nlohmann::json::object();
    std::vector<Point> points_;
};

}  // namespace NorvelStudio

#endif
