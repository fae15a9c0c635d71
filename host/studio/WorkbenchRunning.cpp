#include "Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Document.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;
using namespace WorkbenchShared;

// ---- running the network

json Workbench::Activations(const json&) {
    // Activations by the catalogue's "Act", as the command line reads outputs.
    json layers = json::array();
    ULong act = 0;
    bool found = false;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeNode, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        if (e != nullptr && !e->IsMethod() && e->GetName() == "Act") {
            act = static_cast<ULong>(j);
            found = true;
            break;
        }
    }
    if (!found) return {{"layers", layers}};
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        std::vector<double> values;
        for (const IDX& node : Walk(Norvel::kTypeNode, layer, kMaxLayerValues)) {
            const ParInfo* v = paradigm_->GetParameter(act, node);
            values.push_back(v != nullptr ? v->GetContinuous() : std::nan(""));
        }
        json item = {{"slot", layer.GetIndex()}, {"count", values.size()}};
        if (values.size() <= 4096) {
            item["values"] = values;
        } else {
            item["base64"] = EncodeValues(values);
        }
        layers.push_back(item);
    }
    return {{"layers", layers}};
}

json Workbench::Forward(const json& request) {
    std::string error;
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return Fail(error);
    std::vector<double> inputs;
    std::vector<double> targets;
    if (request.contains("inputs")) {
        const json& given = request["inputs"];
        if (!given.is_array() || given.size() != ends.inputNodes.size()) {
            return Fail("\"inputs\" must be a list of " + std::to_string(ends.inputNodes.size()) + " numbers");
        }
        for (const json& v : given) {
            if (!v.is_number() || !std::isfinite(ObjectCodec::Real(v))) return Fail("\"inputs\" must hold finite numbers");
            inputs.push_back(ObjectCodec::Real(v));
        }
    } else {
        PatternSet* set = FindSet(request, "set", error);
        if (set == nullptr) return Fail(error);
        if (!ParseSet(*set, error)) return Fail(error);
        std::uint64_t index = 0;
        if (!ReadCount(request, "index", 0, std::numeric_limits<std::uint32_t>::max(), index, error)) return Fail(error);
        if (index >= set->file.Patterns().Size()) return Fail("the set has no pattern " + std::to_string(index));
        inputs = set->file.Patterns().Inputs(index).ToVector();
        targets = set->file.Patterns().Targets(index).ToVector();
    }
    std::vector<double> outputs;
    if (!driver_->PresentPattern(ends, inputs, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, outputs)) {
        return Fail(driver_->Error());
    }
    json out = Activations(request);
    out["outputs"] = outputs;
    out["targets"] = targets;
    return out;
}

bool Workbench::CellValue(Norvel::Paradigm& paradigm, const IDX& connection, double& value) {
    // A connection's value is its first real-valued parameter (a weight).
    const auto* list = paradigm.GetParameterInfo(Norvel::kTypeConnection, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        if (e == nullptr || e->IsMethod()) continue;
        const ULong kind = ParInfo::KindOf(e->GetType());
        if (kind != ParInfo::kContinuous && kind != ParInfo::kDiscrete) continue;
        const ParInfo* v = paradigm.GetParameter(static_cast<ULong>(j), connection);
        if (v == nullptr) return false;
        value = v->GetContinuous();
        return true;
    }
    return false;
}

bool Workbench::TractValues(const IDX& tract, bool difference, std::vector<double>& values, std::size_t& rows,
                            std::size_t& columns, json& cell, std::string& error) {
    if (difference && !referenceParadigm_) {
        error = "no network is marked as the reference";
        return false;
    }
    // Rows are to-nodes, columns from-nodes, as the walk gives connections.
    rows = Walk(Norvel::kTypeNode, tract.GetToLayerIndex(), kMaxLayerValues).size();
    columns = Walk(Norvel::kTypeNode, tract.GetFromLayerIndex(), kMaxLayerValues).size();
    values.clear();
    if (rows * columns > kMaxCells) {
        error = "the tract holds more than " + std::to_string(kMaxCells) + " weights";
        return false;
    }
    values.assign(rows * columns, std::nan(""));
    ULong valueNumber = 0;
    bool numbered = false;
    const auto* list = paradigm_->GetParameterInfo(Norvel::kTypeConnection, 0);
    for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
        const ParInfo* e = (*list)[j];
        const ULong kind = e != nullptr ? ParInfo::KindOf(e->GetType()) : 0;
        if (e != nullptr && !e->IsMethod() && (kind == ParInfo::kContinuous || kind == ParInfo::kDiscrete)) {
            valueNumber = static_cast<ULong>(j);
            numbered = true;
            break;
        }
    }
    if (!numbered) {
        error = "the paradigm's connections hold no real value";
        return false;
    }
    cell = {{"number", valueNumber}};
    IDX p = tract;
    IDX i = paradigm_->GetFirstObject(Norvel::kTypeConnection, p);
    std::size_t walked = 0;
    while (i.GetType() == Norvel::kTypeConnection && !paradigm_->IsEndObject(i) && walked < kMaxCells) {
        if (walked == 0) {
            // The page names a cell's connection by this index with its
            // two node numbers replaced.
            cell["object"] = ObjectCodec::Encode(i);
            const ParInfo* e = Entry(Norvel::kTypeConnection, 0, valueNumber);
            cell["parameter"] = e != nullptr ? e->GetName() : std::string();
        }
        const std::size_t r = i.GetToNodeIndex(), c = i.GetFromNodeIndex();
        if (r < rows && c < columns) {
            const ParInfo* v = paradigm_->GetParameter(valueNumber, i);
            if (v != nullptr) {
                double value = v->GetContinuous();
                if (difference) {
                    IDX other = i;
                    const ParInfo* w = referenceParadigm_->ExistsObject(other)
                                           ? referenceParadigm_->GetParameter(valueNumber, other)
                                           : nullptr;
                    value = w != nullptr ? value - w->GetContinuous() : std::nan("");
                }
                values[r * columns + c] = value;
            }
        }
        ++walked;
        paradigm_->NextObject(i);
    }
    return true;
}

json Workbench::Tract(const json& request) {
    IDX tract;
    std::string error;
    if (!ReadObject(request, "object", tract, error)) return Fail(error);
    const bool difference = request.value("difference", false);
    std::vector<double> values;
    std::size_t rows = 0, columns = 0;
    json cell;
    if (!TractValues(tract, difference, values, rows, columns, cell, error)) return Fail(error);
    double low = 0.0, high = 0.0;
    bool any = false;
    for (double v : values) {
        if (std::isnan(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    json out = {{"rows", rows}, {"columns", columns},       {"low", low},          {"high", high},
                {"cell", cell}, {"difference", difference}, {"name", Name(tract)}};
    if (request.value("binary", false)) {
        // The values as bytes (little-endian doubles), for a server to send
        // as they are: a megabyte tract needs no text.
        std::vector<std::uint8_t> bytes(values.size() * 8);
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, &values[i], 8);
            for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
        out["values"] = json::binary(std::move(bytes));
    } else {
        out["base64"] = EncodeValues(values);
    }
    return out;
}

json Workbench::Mark(const json&) {
    std::string text, error;
    if (!NorvelHost::Document::Save(*paradigm_, kDigits, text, error)) return Fail(error);
    NorvelHost::ParadigmModule::ParadigmPtr copy = module_.Create();
    if (!copy) return Fail(module_.Error());
    if (!NorvelHost::Document::Load(*copy, text, "the reference", error)) return Fail(error);
    reference_ = std::move(text);
    referenceParadigm_ = std::move(copy);
    return {{"reference", true}};
}

json Workbench::Compare(const json&) {
    if (!referenceParadigm_) return Fail("no network is marked as the reference");
    // Every real value of every node and connection, against the reference.
    json objects = json::array();
    auto compare = [&](ULong type, const IDX& object, json& summary) {
        const auto* list = paradigm_->GetParameterInfo(type, 0);
        for (std::size_t j = 0; list != nullptr && j < list->size(); ++j) {
            const ParInfo* e = (*list)[j];
            const ULong kind = e != nullptr ? ParInfo::KindOf(e->GetType()) : 0;
            if (e == nullptr || e->IsMethod() || ObjectCodec::ReadOnly(*e) ||
                (kind != ParInfo::kContinuous && kind != ParInfo::kDiscrete)) {
                continue;
            }
            const ParInfo* a = paradigm_->GetParameter(static_cast<ULong>(j), object);
            if (a == nullptr) continue;
            const double va = a->GetContinuous();
            IDX other = object;
            const ParInfo* b = referenceParadigm_->ExistsObject(other)
                                   ? referenceParadigm_->GetParameter(static_cast<ULong>(j), other)
                                   : nullptr;
            json& s = summary[e->GetName()];
            if (s.is_null()) s = {{"values", 0}, {"changed", 0}, {"new", 0}, {"largest", 0.0}};
            s["values"] = s["values"].get<std::uint64_t>() + 1;
            if (b == nullptr) {
                s["new"] = s["new"].get<std::uint64_t>() + 1;
                continue;
            }
            const double d = std::fabs(va - b->GetContinuous());
            if (d != 0.0) s["changed"] = s["changed"].get<std::uint64_t>() + 1;
            if (d > ObjectCodec::Real(s["largest"])) s["largest"] = d;
        }
    };
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        json summary = json::object();
        for (const IDX& node : Walk(Norvel::kTypeNode, layer, kMaxLayerValues)) compare(Norvel::kTypeNode, node, summary);
        objects.push_back({{"object", ObjectCodec::Encode(layer)}, {"name", Name(layer)}, {"values", summary}});
        for (const IDX& tract : Walk(Norvel::kTypeTract, layer, limits_.pageSize)) {
            json ts = json::object();
            for (const IDX& c : Walk(Norvel::kTypeConnection, tract, kMaxCells)) compare(Norvel::kTypeConnection, c, ts);
            objects.push_back({{"object", ObjectCodec::Encode(tract)}, {"name", Name(tract)}, {"values", ts}});
        }
    }
    return {{"objects", objects}};
}

}  // namespace NorvelStudio
