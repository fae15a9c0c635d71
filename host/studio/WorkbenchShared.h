#ifndef NORVEL_STUDIO_WORKBENCHSHARED_H
#define NORVEL_STUDIO_WORKBENCHSHARED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NetworkDriver.h"
#include "norvel/IDX.h"
#include "norvel/ParInfo.h"

// What the workbench's files share: the bounds of its answers, the General
// object, and the reading of a command's fields.
namespace NorvelStudio {
namespace WorkbenchShared {

// The names every workbench file uses.
using nlohmann::json;
using Norvel::IDX;
using Norvel::ParInfo;
using Norvel::ULong;
using NorvelHost::NetworkDriver;

constexpr int kDigits = 17;
// Values of one layer that an answer carries at most.
constexpr std::size_t kMaxLayerValues = std::size_t(1) << 20;
// Cells of one heat map: a tract of 2048 x 2048 weights.
constexpr std::size_t kMaxCells = std::size_t(1) << 22;
// Connections walked when a tract's shape is found.
constexpr std::size_t kMaxWalk = std::size_t(1) << 26;
constexpr std::size_t kMaxCurvePoints = 2048;
// Pattern values past which the next pattern is fetched ahead (norvel
// train's bound).
constexpr std::size_t kPrefetchAbove = 128 * 1024;

const Norvel::IDX& General();
const char* TypeName(Norvel::ULong type);
// Little-endian doubles in base 64, as the page's Float64Array reads them.
std::string EncodeValues(const std::vector<double>& values);

bool ReadCount(const nlohmann::json& request, const char* key, std::uint64_t fallback, std::uint64_t max,
               std::uint64_t& value, std::string& error);
bool ReadReal(const nlohmann::json& request, const char* key, bool& given, double& value, std::string& error);
bool ReadText(const nlohmann::json& request, const char* key, std::size_t max, std::string& value, std::string& error);

}  // namespace WorkbenchShared
}  // namespace NorvelStudio

#endif
