#ifndef NORVEL_STUDIO_STUDIOSESSION_H
#define NORVEL_STUDIO_STUDIOSESSION_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgressBoard.h"
#include "Workbench.h"

namespace NorvelStudio {

namespace SessionDetail {
class Owner;
}

// One studio session: the module, the paradigm and everything done with it,
// held by one thread that owns them. Commands from any thread reach it
// through a queue and wait for its answer; between commands it trains in
// slices short enough that a command waits at most a slice.
//
// That thread is a thread of this process, or (on POSIX systems) the only
// thread of a process of its own, forked by Open. A paradigm passes objects
// by value, each with a reference-counted part: in a process with other
// threads every count is an atomic instruction, which slows the learning of
// a small network by a tenth and more. Forked from a process that has no
// other thread yet, the worker counts as the command line does.
class StudioSession {
public:
    struct Options {
        std::string modulePath;
        std::string netPath;                    // "" for a new network
        std::vector<std::string> patternPaths;  // files named on the command line
        Workbench::Limits limits;
        std::chrono::microseconds slice{20000};
        // The paradigm in a worker process (POSIX only). Its answers and
        // progress are the same; a worker that ends unexpectedly makes every
        // later command fail with the reason, and never this process.
        bool worker = false;
    };

    // Loads the module, the network and the pattern files and starts the
    // owning thread; null with `error` set when any of them fails.
    static std::unique_ptr<StudioSession> Open(const Options& options, std::string& error);
    ~StudioSession();
    StudioSession(const StudioSession&) = delete;
    StudioSession& operator=(const StudioSession&) = delete;

    // A command as JSON; the answer as JSON. Safe from any thread.
    nlohmann::json Call(const nlohmann::json& request);
    // The same as text; text that is not JSON gets {"ok": false, "error"}.
    std::string CallText(const std::string& request);
    // Parses a request: false, with a message, for text that is not one JSON
    // value or nests deeper than the commands ever do.
    static bool Parse(const std::string& text, nlohmann::json& value, std::string& error);

    // Training progress, readable without the owning thread.
    ProgressBoard& Board() { return board_; }
    // The worker process's id; 0 when the paradigm is held by a thread here.
    long WorkerId() const;

private:
    StudioSession() = default;

    ProgressBoard board_;
    std::unique_ptr<SessionDetail::Owner> owner_;
};

}  // namespace NorvelStudio

#endif
