#ifndef NORVEL_HOST_PREPAREDROWS_H
#define NORVEL_HOST_PREPAREDROWS_H

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "Preparation.h"

namespace NorvelHost {

// The rows of a raw CSV file as patterns, through a preparation, one at a
// time as they are read: what `train`, `test` and `run` read with --prep.
class PreparedRows {
public:
    // Reads the header and finds the preparation's columns in it; without
    // the target column the rows have no targets, which `targetRequired`
    // refuses. The preparation must outlive the reading.
    bool Begin(std::istream& in, const std::string& name, const Preparation& preparation, bool targetRequired,
               std::string& error);
    // The next row's inputs and targets (empty without a target column).
    // False at the end (`error` empty) or on a fault (`error` set).
    bool Next(std::vector<double>& inputs, std::vector<double>& targets, std::uint64_t& line, std::string& error);
    bool HasTargets() const { return binding_.hasTarget; }

private:
    CsvReader reader_;
    const Preparation* preparation_ = nullptr;
    Preparation::Binding binding_;
    std::vector<std::string> fields_;
};

}  // namespace NorvelHost

#endif
