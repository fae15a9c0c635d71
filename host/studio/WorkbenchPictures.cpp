#include "Workbench.h"

#include <algorithm>
#include <cmath>

#include "CurvePicture.h"
#include "NetworkPicture.h"
#include "NumberText.h"
#include "RegionsPicture.h"
#include "WeightsPicture.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;
using namespace WorkbenchShared;

json Workbench::Regions(const json& request) {
    std::string error;
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return Fail(error);
    if (ends.inputNodes.size() != 2) return Fail("the regions picture needs a network of two inputs");
    std::uint64_t resolution = 0;
    if (!ReadCount(request, "resolution", 40, 200, resolution, error)) return Fail(error);
    if (resolution < 2) return Fail("\"resolution\" must be at least 2");
    double lo[2] = {0.0, 0.0}, hi[2] = {1.0, 1.0};
    json points = json::array();
    if (request.contains("set")) {
        PatternSet* set = FindSet(request, "set", error);
        if (set == nullptr || !ParseSet(*set, error)) return Fail(error);
        bool first = true;
        for (const auto& p : set->file.Patterns()) {
            for (int d = 0; d < 2; ++d) {
                lo[d] = first ? p.inputs[d] : std::min(lo[d], p.inputs[d]);
                hi[d] = first ? p.inputs[d] : std::max(hi[d], p.inputs[d]);
            }
            first = false;
            if (points.size() < 2000) points.push_back({p.inputs[0], p.inputs[1], p.targets.empty() ? json(nullptr) : json(p.targets[0])});
        }
        for (int d = 0; d < 2; ++d) {
            const double pad = hi[d] > lo[d] ? (hi[d] - lo[d]) * 0.1 : 0.5;
            lo[d] -= pad;
            hi[d] += pad;
        }
    }
    std::vector<double> grid;
    std::vector<double> outputs;
    const std::size_t n = static_cast<std::size_t>(resolution);
    for (std::size_t row = 0; row < n; ++row) {
        // Row 0 at the top: the largest second input.
        const double y = hi[1] - (hi[1] - lo[1]) * static_cast<double>(row) / static_cast<double>(n - 1);
        for (std::size_t col = 0; col < n; ++col) {
            const double x = lo[0] + (hi[0] - lo[0]) * static_cast<double>(col) / static_cast<double>(n - 1);
            if (!driver_->PresentPattern(ends, {x, y}, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, outputs)) {
                return Fail(driver_->Error());
            }
            grid.push_back(outputs.empty() ? 0.0 : outputs[0]);
        }
    }
    return {{"resolution", n}, {"x", {lo[0], hi[0]}}, {"y", {lo[1], hi[1]}}, {"values", grid}, {"points", points}};
}

json Workbench::Picture(const json& request) {
    std::string kind, error;
    if (!ReadText(request, "kind", 20, kind, error)) return Fail(error);
    if (kind == "curve") return PictureOfCurve(request);
    if (kind == "network") return PictureOfNetwork(request);
    if (kind == "regions") return PictureOfRegions(request);
    if (kind == "tract") return PictureOfTract(request);
    return Fail("\"kind\" is curve, network, regions or tract");
}

// The error curve of the current run.
json Workbench::PictureOfCurve(const json& request) {
    NorvelPictures::CurvePicture::Series series;
    json key = {{"set", run_.trainSet}};
    std::string unused;
    const PatternSet* set = run_.trainSet != 0 ? FindSet(key, "set", unused) : nullptr;
    series.name = set != nullptr ? set->name : "training";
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
    options.hasGoal = run_.hasGoal;
    options.goal = run_.goal;
    return {{"svg", NorvelPictures::CurvePicture::Draw({series}, options)}};
}

// The network with the activations of the pattern asked for.
json Workbench::PictureOfNetwork(const json& request) {
    json structure = Structure();
    json acts = Activations(request);
    NorvelPictures::NetworkDescription d;
    std::map<ULong, std::size_t> position;
    // Columns by distance from the inputs along the tracts.
    std::map<ULong, std::size_t> column;
    for (const json& l : structure["layers"]) column[l["slot"].get<ULong>()] = 0;
    for (std::size_t pass = 0; pass < column.size(); ++pass) {
        for (const json& t : structure["tracts"]) {
            const ULong from = t["from"], to = t["to"];
            if (from != to && column[to] < column[from] + 1 && column[from] + 1 < column.size()) column[to] = column[from] + 1;
        }
    }
    for (const json& l : structure["layers"]) {
        NorvelPictures::NetworkDescription::Layer layer;
        layer.name = l["name"];
        layer.column = column[l["slot"].get<ULong>()];
        layer.width = l["width"];
        layer.height = l["height"];
        for (const json& a : acts["layers"]) {
            if (a["slot"].get<std::int64_t>() == l["slot"].get<std::int64_t>() && a.contains("values")) {
                for (const json& v : a["values"]) layer.activations.push_back(v.is_number() ? ObjectCodec::Real(v) : 0.0);
            }
        }
        if (layer.activations.size() != layer.width * layer.height) layer.activations.assign(layer.width * layer.height, 0.0);
        position[l["slot"].get<ULong>()] = d.layers.size();
        d.layers.push_back(layer);
    }
    for (const json& t : structure["tracts"]) {
        NorvelPictures::NetworkDescription::Tract tract;
        tract.name = t["name"];
        tract.to = position[t["to"].get<ULong>()];
        tract.from = position[t["from"].get<ULong>()];
        tract.rows = d.layers[tract.to].width * d.layers[tract.to].height;
        tract.columns = d.layers[tract.from].width * d.layers[tract.from].height;
        IDX index;
        std::string unused;
        if (tract.rows * tract.columns <= 4096 && ObjectCodec::Decode(t["object"], index, unused)) {
            std::vector<double> values;
            std::size_t rows = 0, columns = 0;
            json cell;
            if (TractValues(index, false, values, rows, columns, cell, unused)) {
                tract.weights = values;
                bool any = false;
                for (double v : values) {
                    if (std::isnan(v)) continue;
                    tract.lowest = any ? std::min(tract.lowest, v) : v;
                    tract.highest = any ? std::max(tract.highest, v) : v;
                    any = true;
                }
                tract.hasWeights = any;
            }
        }
        d.tracts.push_back(tract);
    }
    NorvelPictures::NetworkPicture::Options options;
    options.title = "Network";
    if (request.contains("note") && request["note"].is_string() && request["note"].get_ref<const std::string&>().size() < 200) {
        options.note = request["note"].get<std::string>();
    }
    return {{"svg", NorvelPictures::NetworkPicture::Draw(d, options)}};
}

// The decision regions over two inputs.
json Workbench::PictureOfRegions(const json& request) {
    json grid = Regions(request);
    if (!grid.value("ok", true)) return grid;
    NorvelPictures::RegionMap map;
    const std::size_t n = grid["resolution"];
    map.columns = map.rows = n;
    map.outputs = 1;
    map.xLow = ObjectCodec::Real(grid["x"][0]);
    map.xHigh = ObjectCodec::Real(grid["x"][1]);
    map.yLow = ObjectCodec::Real(grid["y"][0]);
    map.yHigh = ObjectCodec::Real(grid["y"][1]);
    // The grid's rows run from the top; the map's from the bottom.
    map.values.resize(n * n);
    for (std::size_t r = 0; r < n; ++r) {
        for (std::size_t c = 0; c < n; ++c) map.values[r * n + c] = ObjectCodec::Real(grid["values"][(n - 1 - r) * n + c]);
    }
    for (const json& p : grid["points"]) {
        NorvelPictures::RegionMap::Point point;
        point.x = ObjectCodec::Real(p[0]);
        point.y = ObjectCodec::Real(p[1]);
        if (p[2].is_number()) point.targets.push_back(ObjectCodec::Real(p[2]));
        map.points.push_back(point);
    }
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
    if (!TractValues(tract, request.value("difference", false), m.values, m.rows, m.columns, cell, error)) return Fail(error);
    m.name = Name(tract);
    m.toName = Name(tract.GetToLayerIndex());
    m.fromName = Name(tract.GetFromLayerIndex());
    Norvel::Long w = 0, h = 0;
    IDX from = tract.GetFromLayerIndex();
    if (FindLayerShape(from, w, h) && static_cast<std::size_t>(w) * static_cast<std::size_t>(h) == m.columns) {
        m.fromWidth = static_cast<std::size_t>(w);
        m.fromHeight = static_cast<std::size_t>(h);
    } else {
        m.fromWidth = m.columns;
        m.fromHeight = 1;
    }
    NorvelPictures::WeightsPicture::Options options;
    options.fields = request.value("fields", false) && NorvelPictures::WeightsPicture::HasFields(m);
    if (request.value("difference", false)) options.title = "Changes of " + m.name + " since the reference";
    return {{"svg", NorvelPictures::WeightsPicture::Draw(m, options)}};
}

}  // namespace NorvelStudio
