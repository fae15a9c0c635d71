// Preparation as JSON in a build without nlohmann-json: the rest of the
// host works, and what needs a preparation says what is missing.
#include "Preparation.h"

namespace NorvelHost {

namespace {
const char* const kMissing = "this norvel was built without nlohmann-json, which preparations of data need "
                             "(Debian: nlohmann-json3-dev)";
}

std::string Preparation::ToJson() const { return std::string(); }

bool Preparation::FromJson(const std::string&, Preparation&, std::string& error) {
    error = kMissing;
    return false;
}

}  // namespace NorvelHost
