#include "ProgressBoard.h"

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
    changed_.notify_all();
}

std::uint64_t ProgressBoard::Wait(std::uint64_t version, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return version_ != version; });
    return version_;
}

std::uint64_t ProgressBoard::Version() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

nlohmann::json ProgressBoard::Read(std::uint64_t generation, std::size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_ || from > points_.size()) from = 0;
    nlohmann::json points = nlohmann::json::array();
    for (std::size_t i = from; i < points_.size(); ++i) {
        const Point& p = points_[i];
        points.push_back(nlohmann::json::array({p.epoch, p.train, p.test >= 0.0 ? nlohmann::json(p.test) : nlohmann::json()}));
    }
    return {{"version", version_}, {"state", state_}, {"generation", generation_}, {"from", from},
            {"points", std::move(points)}};
}

}  // namespace NorvelStudio
