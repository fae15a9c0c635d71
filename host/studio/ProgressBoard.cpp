/*
 * Keeps a state object and an error curve behind one mutex, so the publishing thread and reading
 * threads meet only through copies. Publish raises the version that Wait watches, and a restart
 * also raises the generation, which tells a reader that the points it counted belong to an older
 * curve. Read serves pages, while Changes and Apply carry the same data from one board to another
 * as JSON.
 */
#include "ProgressBoard.h"

#include <algorithm>

#include "ObjectCodec.h"

namespace NorvelStudio {

void ProgressBoard::Publish(const nlohmann::json& state, const std::vector<Point>& points, bool restart) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
        if (restart) {
            points_ = points;
            ++generation_;
        } else {
            points_.insert(points_.end(), points.begin(), points.end());
        }
        ++version_;
    }
    // Notified after the lock is released, so a woken waiter need not block on the mutex at once.
    changed_.notify_all();
}

std::uint64_t ProgressBoard::Wait(std::uint64_t version, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The test is for a different version, not a greater one, so a caller holding a version from
    // elsewhere returns at once.
    changed_.wait_for(lock, timeout, [&] { return version_ != version; });
    return version_;
}

std::uint64_t ProgressBoard::Version() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

nlohmann::json ProgressBoard::Read(std::uint64_t generation, std::size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A `from` equal to the length is valid and gives an empty list; the reply's "from" tells the
    // reader where the points begin.
    if (generation != generation_ || from > points_.size()) from = 0;
    nlohmann::json points = nlohmann::json::array();
    for (std::size_t i = from; i < points_.size(); ++i) {
        const Point& p = points_[i];
        points.push_back(nlohmann::json::array({p.epoch, p.train, p.test >= 0.0 ? nlohmann::json(p.test) : nlohmann::json()}));
    }
    return {{"version", version_}, {"state", state_}, {"generation", generation_}, {"from", from},
            {"points", std::move(points)}};
}

bool ProgressBoard::Changes(Cursor& cursor, nlohmann::json& change) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (version_ == cursor.version) return false;
    // A new cursor's generation is all ones, so its first change restarts the curve. Later, with 5
    // points sent and 8 held, points 5 to 7 go out.
    const bool restart = generation_ != cursor.generation || cursor.points > points_.size();
    const std::size_t from = restart ? 0 : cursor.points;
    nlohmann::json points = nlohmann::json::array();
    for (std::size_t i = from; i < points_.size(); ++i) {
        const Point& p = points_[i];
        // A negative test error stays a number here, not null as in Read, because Apply refuses
        // anything else.
        points.push_back(nlohmann::json::array({p.epoch, p.train, p.test}));
    }
    change = {{"state", state_}, {"restart", restart}, {"points", std::move(points)}};
    cursor.version = version_;
    cursor.generation = generation_;
    cursor.points = points_.size();
    return true;
}

bool ProgressBoard::Apply(const nlohmann::json& change) {
    if (!change.is_object() || !change.contains("state") || !change.contains("restart") ||
        !change["restart"].is_boolean() || !change.contains("points") || !change["points"].is_array()) {
        return false;
    }
    std::vector<Point> points;
    points.reserve(change["points"].size());
    for (const nlohmann::json& p : change["points"]) {
        if (!p.is_array() || p.size() != 3 || !p[0].is_number_unsigned() || !p[1].is_number() || !p[2].is_number()) {
            return false;
        }
        // Read as stored: a conversion by the library would take the x87
        // unit on 32-bit Windows.
        points.push_back({p[0].get_ref<const nlohmann::json::number_unsigned_t&>(), ObjectCodec::Real(p[1]),
                          ObjectCodec::Real(p[2])});
    }
    // Reached only once every point has passed. Publish takes the lock itself, and this board
    // counts its own versions and generations.
    Publish(change["state"], points, change["restart"].get<bool>());
    return true;
}

void ProgressBoard::Thin(std::vector<Point>& curve) {
    if (curve.size() < 4) return;
    std::vector<Point> kept;
    kept.reserve(curve.size() / 2 + 2);
    kept.push_back(curve.front());
    const std::size_t last = curve.size() - 1;
    // Ten points give the groups 1-4 and 5-8, so at most 2 + 2 * 2 = 6 remain.
    for (std::size_t begin = 1; begin < last; begin += 4) {
        const std::size_t end = std::min(begin + 4, last);
        std::size_t low = begin, high = begin;
        for (std::size_t k = begin; k < end; ++k) {
            if (curve[k].train < curve[low].train) low = k;
            if (curve[k].train > curve[high].train) high = k;
        }
        // The earlier of the two goes first, keeping the curve in epoch order; a flat group leaves
        // one point.
        kept.push_back(curve[std::min(low, high)]);
        if (low != high) kept.push_back(curve[std::max(low, high)]);
    }
    kept.push_back(curve.back());
    curve.swap(kept);
}

}  // namespace NorvelStudio
