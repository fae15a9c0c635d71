#ifndef NORVEL_CHECK_CONFORMANCEKIT_H
#define NORVEL_CHECK_CONFORMANCEKIT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RoundTripSequence.h"
#include "norvel/ModuleEntryPoints.h"
#include "norvel/Paradigm.h"

namespace NorvelCheck {

// The checks every paradigm must pass, written once over what its module
// and its catalogue say, so that they run on any module: the eight entry
// points; a well-formed catalogue; the walk of objects and ExistsObject;
// every parameter read back after a write, or kept; documents saved,
// loaded and saved again; a copy of the paradigm; random host sessions;
// hostile documents. Each check builds the networks it needs through the
// catalogue's own methods: layers through the method with insertion number
// 3 (its arguments set to small sizes), tracts through the one with 4.
class ConformanceKit {
public:
    enum class Status { kPassed, kFailed, kSkipped };
    struct Result {
        std::string check;
        Status status = Status::kPassed;
        std::string detail;  // what failed, or why the check was skipped
    };
    struct Options {
        // Random sessions, and the seed of the first.
        std::uint64_t sessions = 300;
        std::uint64_t firstSeed = 1;
    };
    // Copies a paradigm as its class copies it; null when it cannot.
    using Copier = std::function<Norvel::Paradigm*(Norvel::Paradigm&)>;

    // The module's entry points as a host resolved them (ModuleEntryPoints::
    // Resolve), and the first name that was missing, or null.
    ConformanceKit(const Norvel::ModuleEntryPoints& entry, const char* missing);

    // A module's functions make no copies; a test that links the paradigm's
    // class gives its copy constructor here, else "copy" is skipped.
    void SetCopier(Copier copier) { copier_ = std::move(copier); }

    // Every check, in the order of CheckNames(); a check that cannot run
    // (no paradigm to test) is skipped with the reason.
    std::vector<Result> Run(const Options& options) const;
    // Check number i of CheckNames() alone, as Run runs it once the entry
    // points passed; a runner may give each check a process of its own.
    Result RunCheck(std::size_t i, const Options& options) const;
    static const std::vector<std::string>& CheckNames();

    using Network = RoundTripSequence::Network;

private:
    Network Create() const;

    std::string EntryPoints() const;
    std::string WellFormedCatalogue() const;
    std::string Enumeration() const;
    std::string Parameters() const;
    std::string DocumentRoundTrip() const;
    std::string Copy() const;
    std::string RandomSessions(const Options& options) const;
    std::string HostileDocuments() const;

    Norvel::ModuleEntryPoints entry_;
    std::string missing_;
    Copier copier_;
};

}  // namespace NorvelCheck

#endif
