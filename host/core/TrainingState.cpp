/*
 * Saves and loads the test-set bookkeeping of a training run as a short text header followed by
 * the raw bytes of a kept document. Write builds the whole file through an AtomicFile and abandons
 * it at the first error. Read takes the same fields back in the same order, so a field added or
 * moved in one must change in the other.
 */
#include "TrainingState.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "AtomicFile.h"
#include "NumberText.h"

namespace NorvelHost {

namespace {

constexpr const char* kFormat = "norvel training state 1";
// Longer header lines than this are not a state file's.
constexpr std::size_t kMaxLine = 128;

// "KEY VALUE" from the next line of `in`, the value as text.
bool ReadField(std::istream& in, const char* key, std::string& value) {
    std::string line;
    if (!std::getline(in, line) || line.size() > kMaxLine) return false;
    const std::size_t keyLength = std::strlen(key);
    // A key followed by nothing is refused: "epoch " has 6 characters, and a value needs at least
    // 7.
    if (line.compare(0, keyLength, key) != 0 || line.size() <= keyLength + 1 || line[keyLength] != ' ') return false;
    value = line.substr(keyLength + 1);
    return true;
}

bool ReadCount(std::istream& in, const char* key, std::uint64_t& value) {
    std::string text;
    return ReadField(in, key, text) && NumberText::ParseUnsigned(text, ~std::uint64_t{0}, value);
}

}  // namespace

bool TrainingState::Write(const std::string& path, KeptDocument* best, std::string& error) const {
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    const bool keepsBest = best != nullptr && !best->Empty();
    std::ostream& out = file.Stream();
    out << kFormat << "\nepoch " << epoch << "\nbest-epoch " << bestEpoch << "\nbest-test-error "
        << NumberText::FormatReal(bestTestError, 17) << "\nbest-network " << (keepsBest ? best->Length() : 0) << '\n';
    if (keepsBest && !best->WriteTo(out, error)) {
        file.Abandon();
        return false;
    }
    // Stream errors surface only here, since the header's output is not tested as it is written.
    if (file.Failed() || !file.Commit(error)) {
        if (file.Failed()) error = file.Error();
        file.Abandon();
        return false;
    }
    return true;
}

bool TrainingState::Read(const std::string& path, KeptDocument* best, bool& found, bool& hasBest,
                         std::string& error) {
    found = hasBest = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (errno == ENOENT) return true;
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    found = true;
    std::string first;
    std::string errorText;
    std::uint64_t length = 0;
    // The order matters: each call consumes one line, and after "best-network" the stream stands
    // at the document's first byte. The values go straight into the members, so after a false
    // result they may be partly replaced.
    const bool header = std::getline(in, first) && first == kFormat && ReadCount(in, "epoch", epoch) &&
                        ReadCount(in, "best-epoch", bestEpoch) && ReadField(in, "best-test-error", errorText) &&
                        NumberText::ParseReal(errorText, bestTestError) && ReadCount(in, "best-network", length) &&
                        bestEpoch <= epoch;
    if (!header) {
        error = "'" + path + "' is not a training state that this program wrote";
        return false;
    }
    hasBest = length > 0;
    // With no `best` given the bytes stay unread, yet `hasBest` still reports them.
    if (hasBest && best != nullptr && !best->KeepFrom(in, length, error)) {
        error = "'" + path + "': " + error;
        return false;
    }
    return true;
}

}  // namespace NorvelHost
