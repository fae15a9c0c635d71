#ifndef NORVEL_STUDIO_STUDIOSESSION_H
#define NORVEL_STUDIO_STUDIOSESSION_H

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ParadigmModule.h"
#include "ProgressBoard.h"
#include "Workbench.h"

namespace NorvelStudio {

// One studio session: the module, the paradigm and everything done with it,
// held by one thread that owns them. Commands from any thread reach it
// through a queue and wait for its answer; between commands it trains in
// slices short enough that a command waits at most a slice.
class StudioSession {
public:
    struct Options {
        std::string modulePath;
        std::string netPath;                    // "" for a new network
        std::vector<std::string> patternPaths;  // files named on the command line
        Workbench::Limits limits;
        std::chrono::microseconds slice{20000};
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

private:
    struct Job {
        nlohmann::json request;
        std::promise<nlohmann::json> answer;
    };

    StudioSession() = default;
    void Serve();

    NorvelHost::ParadigmModule module_;
    ProgressBoard board_;
    std::unique_ptr<Workbench> bench_;
    std::chrono::microseconds slice_{20000};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread owner_;
};

}  // namespace NorvelStudio

#endif
