#include "Workbench.h"

#include <algorithm>
#include <cmath>

#include "CurvePicture.h"
#include "MapPicture.h"
#include "MapTally.h"
#include "NetworkPicture.h"
#include "NumberText.h"
#include "PictureSource.h"
#include "RegionsPicture.h"
#include "WeightsPicture.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

namespace {

// Points of the regions that an answer lists at most (the picture has all).
constexpr std::size_t kMaxRegionPoints = 2000;

}  // namespace

// ---- pictures: what the command line's pictures show, from the same source

bool Workbench::RegionMap(const json& request, NorvelPictures::RegionMap& map, std::string& error) {
    std::uint64_t resolution = 0;
    if (!ReadCount(request, "resolution", 40, 200, resolution, error)) return false;
    if (resolution < 2) {
        error = "\"resolution\" must be at least 2";
        return false;
    }
    std::vector<std::vector<double>> inputs, targets;
    if (request.contains("set")) {
        UploadedPatterns* set = FindSet(request, "set", error);
        if (set == nullptr || !ParseSet(*set, error)) return false;
        for (const auto& p : set->file.Patterns()) {
            inputs.push_back(p.inputs.ToVector());
            targets.push_back(p.targets.ToVector());
        }
    }
    // The source puts back what its passes change: a picture leaves the
    // network as it was.
    NorvelHost::PictureSource source(*paradigm_);
    if (!source.Regions(inputs, targets, static_cast<std::size_t>(resolution), map)) {
        error = source.Error();
        return false;
    }
    return true;
}

json Workbench::Regions(const json& request) {
    // The first output over the plane, row 0 at the top (the largest second
    // input), with the patterns as points.
    NorvelPictures::RegionMap map;
    std::string error;
    if (!RegionMap(request, map, error)) return Fail(error);
    const std::size_t n = map.rows;
    const std::size_t outputs = std::max<std::size_t>(map.outputs, 1);
    std::vector<double> grid;
    grid.reserve(n * n);
    for (std::size_t row = 0; row < n; ++row) {
        for (std::size_t c = 0; c < n; ++c) grid.push_back(map.values[((n - 1 - row) * n + c) * outputs]);
    }
    json points = json::array();
    for (const auto& p : map.points) {
        if (points.size() >= kMaxRegionPoints) break;
        points.push_back({p.x, p.y, p.targets.empty() ? json(nullptr) : json(p.targets[0])});
    }
    return {{"resolution", n}, {"x", {map.xLow, map.xHigh}}, {"y", {map.yLow, map.yHigh}}, {"values", grid},
            {"points", points}};
}

json Workbench::Picture(const json& request) {
    std::string kind, error;
    if (!ReadText(request, "kind", 20, kind, error)) return Fail(error);
    if (kind == "curve") return PictureOfCurve(request);
    if (kind == "network") return PictureOfNetwork(request);
    if (kind == "regions") return PictureOfRegions(request);
    if (kind == "tract") return PictureOfTract(request);
    if (kind == "map") return PictureOfMap(request);
    return Fail("\"kind\" is curve, network, regions, tract or map");
}

// The error curve of the current run.
json Workbench::PictureOfCurve(const json& request) {
    NorvelPictures::CurvePicture::Series series;
    json key = {{"set", run_.trainSet}};
    std::string unused;
    const UploadedPatterns* set = run_.trainSet != 0 ? FindSet(key, "set", unused) : nullptr;
    // The picture adds "(training)" to the name.
    series.name = set != nullptr ? set->name : "patterns";
    // The sets' sizes make the sums means per pattern, as the command line's
    // curve draws them.
    json testKey = {{"set", run_.testSet}};
    const UploadedPatterns* test = run_.testSet != 0 ? FindSet(testKey, "set", unused) : nullptr;
    if (set != nullptr && set->parsed && set->error.empty()) series.patterns = set->file.Patterns().Size();
    if (test != nullptr && test->parsed && test->error.empty()) series.testPatterns = test->file.Patterns().Size();
    for (const ProgressBoard::Point& p : run_.curve) {
        series.epochs.push_back(NorvelHost::NumberText::CountToReal(p.epoch));
        series.errors.push_back(p.train);
        if (p.test >= 0.0) {
            series.testEpochs.push_back(NorvelHost::NumberText::CountToReal(p.epoch));
            series.testErrors.push_back(p.test);
        }
    }
    NorvelPictures::CurvePicture::Options options;
    options.title = "Error per epoch";
    options.logScale = request.value("log", false);
    options.hasGoal = run_.settings.hasGoal;
    options.goal = run_.settings.goal;
    // A paradigm without targets: the mean of its own error ("TSE") per pattern.
    NetworkDriver::Ends ends;
    std::string ignored;
    if (series.patterns > 0 && Ends(ends, ignored) && !ends.targets) {
        options.errors = NorvelPictures::CurvePicture::Errors::Mean;
    }
    return {{"svg", NorvelPictures::CurvePicture::Draw({series}, options)}};
}

// The network as `norvel plot net` draws it, with its activations as they are.
json Workbench::PictureOfNetwork(const json& request) {
    NorvelHost::PictureSource source(*paradigm_);
    NorvelPictures::NetworkDescription d;
    if (!source.Describe(d, NorvelPictures::NetworkPicture::kConnectionsUpTo)) return Fail(source.Error());
    NorvelPictures::NetworkPicture::Options options;
    options.title = "Network";
    if (request.contains("note") && request["note"].is_string() && request["note"].get_ref<const std::string&>().size() < 200) {
        options.note = request["note"].get<std::string>();
    }
    return {{"svg", NorvelPictures::NetworkPicture::Draw(d, options)}};
}

// The decision regions over two inputs.
json Workbench::PictureOfRegions(const json& request) {
    NorvelPictures::RegionMap map;
    std::string error;
    if (!RegionMap(request, map, error)) return Fail(error);
    NorvelPictures::RegionsPicture::Options options;
    options.title = "Decision regions";
    return {{"svg", NorvelPictures::RegionsPicture::Draw(map, options)}};
}

// One tract's weights, or their changes since the reference.
json Workbench::PictureOfTract(const json& request) {
    std::string error;
    IDX tract;
    if (!ReadObject(request, "object", tract, error)) return Fail(error);
    NorvelPictures::WeightMatrix m;
    json cell;
    const bool difference = request.value("difference", false);
    if (!TractValues(tract, difference, m, cell, error)) return Fail(error);
    NorvelPictures::WeightsPicture::Options options;
    options.fields = request.value("fields", false) && NorvelPictures::WeightsPicture::HasFields(m);
    if (difference) options.title = "Changes of " + m.name + " since the reference";
    return {{"svg", NorvelPictures::WeightsPicture::Draw(m, options)}};
}

// The output layer's U-matrix as `norvel plot map` draws it; with a
// pattern set, each unit's hits or majority label.
json Workbench::PictureOfMap(const json& request) {
    NorvelHost::PictureSource source(*paradigm_);
    NorvelPictures::UnitMap map;
    if (!source.Map(map)) return Fail(source.Error());
    if (request.contains("set")) {
        std::string error;
        NetworkDriver::Ends ends;
        UploadedPatterns* set = FindSet(request, "set", error);
        if (set == nullptr || !ParseSet(*set, error) || !Ends(ends, error)) return Fail(error);
        // Passes forward change the activations, which the page shows: they
        // are put back afterwards.
        std::vector<double> kept;
        if (!driver_->ReadActivations(kept)) return Fail(driver_->Error());
        NorvelHost::MapTally tally(ends.outputNodes.size());
        std::vector<double> outputs;
        for (const NorvelHost::PatternStore::Pattern p : set->file.Patterns()) {
            if (!driver_->PresentPattern(ends, p.inputs, nullptr) || !driver_->Upsweep() ||
                !driver_->ReadOutputs(ends, outputs)) {
                driver_->WriteActivations(kept);
                return Fail(set->name + ":" + std::to_string(p.line) + ": " + driver_->Error());
            }
            const std::size_t winner = NorvelHost::MapTally::Winner(outputs.data(), outputs.size());
            double label = 0.0;
            if (p.targets.empty()) {
                tally.Add(winner);
            } else if (NorvelHost::MapTally::Label(p.targets.data, p.targets.size, label)) {
                tally.Add(winner, label);
            } else {
                driver_->WriteActivations(kept);
                return Fail(set->name + ":" + std::to_string(p.line) + ": the " + std::to_string(p.targets.size) +
                            " values after the inputs name no label (a label is one value, or several one-hot)");
            }
        }
        if (!driver_->WriteActivations(kept)) return Fail(driver_->Error());
        tally.Fill(map, set->name);
    }
    NorvelPictures::MapPicture::Options options;
    return {{"svg", NorvelPictures::MapPicture::Draw(map, options)}};
}

}  // namespace NorvelStudio
