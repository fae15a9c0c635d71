/*
 * Answers commands that run the open network forward and read its values back as JSON. Forward
 * puts one pattern through the driver, then lets Activations collect what the sweep left in the
 * nodes. Tract turns the weights between two layers into a heat map through TractValues. Mark
 * keeps a second network as the reference, which Compare and a difference map need and refuse to
 * work without. A failure is answered through Fail with the error text.
 */
#include "Workbench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Document.h"
#include "PictureSource.h"
#include "WorkbenchShared.h"

namespace NorvelStudio {

using namespace WorkbenchShared;

// ---- running the network

json Workbench::Activations(const json&) {
    // Activations by the catalogue's "Act", as the command line reads outputs.
    json layers = json::array();
    // Zero is a valid parameter number, so a separate flag tells whether the name was found.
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
    // A network whose nodes have no such value gets an empty list of layers, not an error.
    if (!found) return {{"layers", layers}};
    for (const IDX& layer : Walk(Norvel::kTypeLayer, General(), limits_.pageSize)) {
        std::vector<double> values;
        for (const IDX& node : Walk(Norvel::kTypeNode, layer, kMaxLayerValues)) {
            const ParInfo* v = paradigm_->GetParameter(act, node);
            // A missing value becomes NaN instead of being skipped, so that the position in the
            // list still matches the node's place in the walk.
            values.push_back(v != nullptr ? v->GetContinuous() : std::nan(""));
        }
        json item = {{"slot", layer.GetIndex()}, {"count", values.size()}};
        // Short layers go as plain JSON numbers and longer ones as packed bytes: 4097 values make
        // 32776 bytes, or 43704 characters of base 64. A reader has to look for either key.
        if (values.size() <= 4096) {
            item["values"] = values;
        } else {
            item["base64"] = EncodeValues(values);
        }
        layers.push_back(item);
    }
    return {{"layers", layers}};
}

// Takes its inputs from the request itself, or from pattern "index" of an uploaded set when no
// "inputs" are given. With inputs given directly there is nothing to aim at, and "targets" is
// answered as an empty list.
json Workbench::Forward(const json& request) {
    std::string error;
    NetworkDriver::Ends ends;
    if (!Ends(ends, error)) return Fail(error);
    std::vector<double> inputs;
    std::vector<double> targets;
    if (request.contains("inputs")) {
        const json& given = request["inputs"];
        // One number for each input node, since the values are matched to the nodes by position.
        if (!given.is_array() || given.size() != ends.inputNodes.size()) {
            return Fail("\"inputs\" must be a list of " + std::to_string(ends.inputNodes.size()) + " numbers");
        }
        for (const json& v : given) {
            if (!v.is_number() || !std::isfinite(ObjectCodec::Real(v))) return Fail("\"inputs\" must hold finite numbers");
            inputs.push_back(ObjectCodec::Real(v));
        }
    } else {
        UploadedPatterns* set = FindSet(request, "set", error);
        if (set == nullptr) return Fail(error);
        // The set must be parsed before its patterns are counted or read below.
        if (!ParseSet(*set, error)) return Fail(error);
        std::uint64_t index = 0;
        if (!ReadCount(request, "index", 0, std::numeric_limits<std::uint32_t>::max(), index, error)) return Fail(error);
        // Patterns count from 0, so a set of 10 takes 0 to 9, and an empty set refuses even the
        // default index.
        if (index >= set->file.Patterns().Size()) return Fail("the set has no pattern " + std::to_string(index));
        inputs = set->file.Patterns().Inputs(index).ToVector();
        targets = set->file.Patterns().Targets(index).ToVector();
    }
    std::vector<double> outputs;
    // The order matters: inputs first, then the sweep, then the outputs. The first step that fails
    // ends the chain, and the driver's error tells which.
    if (!driver_->PresentPattern(ends, inputs, nullptr) || !driver_->Upsweep() || !driver_->ReadOutputs(ends, outputs)) {
        return Fail(driver_->Error());
    }
    json out = Activations(request);
    out["outputs"] = outputs;
    out["targets"] = targets;
    return out;
}

// Fills the matrix with the tract's weights, or with their change since the reference, and fills
// the cell with what is needed to address one weight. On false only the error is meant to be used.
bool Workbench::TractValues(const IDX& tract, bool difference, NorvelPictures::WeightMatrix& matrix, json& cell,
                            std::string& error) {
    if (difference && !referenceParadigm_) {
        error = "no network is marked as the reference";
        return false;
    }
    // Rows are to-nodes, columns from-nodes, as the command line's weight
    // pictures read them; counted first, so that no tract is read past the
    // bound.
    const std::size_t rows = Walk(Norvel::kTypeNode, tract.GetToLayerIndex(), kMaxLayerValues).size();
    const std::size_t columns = Walk(Norvel::kTypeNode, tract.GetFromLayerIndex(), kMaxLayerValues).size();
    // A tract of 2048 x 2048 has exactly 4194304 cells and still passes; one more row is refused.
    if (rows * columns > kMaxCells) {
        error = "the tract holds more than " + std::to_string(kMaxCells) + " weights";
        return false;
    }
    const ULong to = tract.GetToLayerIndex().GetIndex(), from = tract.GetFromLayerIndex().GetIndex();
    NorvelHost::PictureSource source(*paradigm_);
    if (!source.Weights(to, from, matrix)) {
        error = source.Error();
        return false;
    }
    if (difference) {
        NorvelHost::PictureSource other(*referenceParadigm_);
        NorvelPictures::WeightMatrix reference;
        // A reference that yields no weights for these layers is no error: every cell of the
        // difference then becomes NaN.
        const bool known = other.Weights(to, from, reference);
        for (std::size_t r = 0; r < matrix.rows; ++r) {
            for (std::size_t c = 0; c < matrix.columns; ++c) {
                double& v = matrix.values[r * matrix.columns + c];
                // The current weight minus the reference's, so 0.75 against 0.5 shows 0.25. Each
                // matrix is indexed by its own column count, because the two may differ in shape:
                // row 2, column 1 is value 9 with 4 columns but value 7 with 3.
                v = known && r < reference.rows && c < reference.columns ? v - reference.values[r * reference.columns + c]
                                                                         : std::nan("");
            }
        }
    }
    // The page names a cell's connection by the first connection's index with
    // its two node numbers replaced, and sets its weight by number.
    ULong weight = 0;
    if (!driver_->FindParameter(Norvel::kTypeConnection, "Weight", weight)) {
        error = "the paradigm's connections have no \"Weight\"";
        return false;
    }
    cell = {{"number", weight}, {"parameter", "Weight"}};
    IDX parent = tract;
    IDX first = paradigm_->GetFirstObject(Norvel::kTypeConnection, parent);
    // A tract without connections leaves "object" out, as there is no first connection to name.
    if (first.GetType() == Norvel::kTypeConnection && !paradigm_->IsEndObject(first)) cell["object"] = ObjectCodec::Encode(first);
    return true;
}

json Workbench::Tract(const json& request) {
    IDX tract;
    std::string error;
    if (!ReadObject(request, "object", tract, error)) return Fail(error);
    const bool difference = request.value("difference", false);
    NorvelPictures::WeightMatrix matrix;
    json cell;
    if (!TractValues(tract, difference, matrix, cell, error)) return Fail(error);
    const std::vector<double>& values = matrix.values;
    // The first number sets both ends, so the starting zeros never widen the range: 0.3 and 0.7
    // give 0.3 to 0.7. If every cell is NaN, the range stays 0 to 0.
    double low = 0.0, high = 0.0;
    bool any = false;
    for (double v : values) {
        if (std::isnan(v)) continue;
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    json out = {{"rows", matrix.rows}, {"columns", matrix.columns},       {"low", low},          {"high", high},
                {"cell", cell}, {"difference", difference}, {"name", Name(tract)}};
    if (request.value("binary", false)) {
        // The values as bytes (little-endian doubles), for a server to send
        // as they are: a megabyte tract needs no text.
        std::vector<std::uint8_t> bytes(values.size() * 8);
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint64_t bits;
            std::memcpy(&bits, &values[i], 8);
            // Shifting takes the lowest byte first on any host, so 1.0 becomes six zero bytes,
            // then F0 and 3F.
            for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        }
        out["values"] = json::binary(std::move(bytes));
    } else {
        out["base64"] = EncodeValues(values);
    }
    return out;
}

// Copies the network by saving it to text and loading that into a new one. 17 significant digits
// bring every finite double back exactly, so an untouched network shows no change. The old
// reference is replaced only when all steps have succeeded.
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
    // Adds one object's values to the summary, grouped by parameter name. Parameter number j is
    // used in both networks, so they must number their parameters alike.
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
            // Asking for a new name creates a null entry, which gets its counters here.
            if (s.is_null()) s = {{"values", 0}, {"changed", 0}, {"new", 0}, {"largest", 0.0}};
            s["values"] = s["values"].get<std::uint64_t>() + 1;
            // A value the reference lacks counts under "values" and "new", but not as a change.
            if (b == nullptr) {
                s["new"] = s["new"].get<std::uint64_t>() + 1;
                continue;
            }
            const double d = std::fabs(va - b->GetContinuous());
            // Any difference counts, however small. A NaN difference counts as changed too, yet
            // never becomes the largest, since it compares greater than nothing.
            if (d != 0.0) s["changed"] = s["changed"].get<std::uint64_t>() + 1;
            if (d > ObjectCodec::Real(s["largest"])) s["largest"] = d;
        }
    };
    // The walk follows the current network, so objects found only in the reference are not listed.
    // Each layer is followed by its own tracts.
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
