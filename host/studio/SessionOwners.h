#ifndef NORVEL_STUDIO_SESSIONOWNERS_H
#define NORVEL_STUDIO_SESSIONOWNERS_H

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ParadigmModule.h"
#include "ProgressBoard.h"
#include "StudioSession.h"
#include "Workbench.h"

// The two ways a session's paradigm is held: by a thread of this process or
// by a worker process. Both run the same loop over the same workbench.
namespace NorvelStudio::SessionDetail {

class Owner {
public:
    virtual ~Owner() = default;
    virtual nlohmann::json Call(const nlohmann::json& request) = 0;
    virtual long WorkerId() const { return 0; }
};

// The module, the network and the pattern files of `options`, in a
// workbench that publishes to `board`.
bool LoadBench(const StudioSession::Options& options, NorvelHost::ParadigmModule& module, ProgressBoard& board,
               std::unique_ptr<Workbench>& bench, std::string& error);

std::unique_ptr<Owner> StartThread(const StudioSession::Options& options, ProgressBoard& board, std::string& error);
// Null, with `error`, where there are no worker processes (Windows).
std::unique_ptr<Owner> StartWorker(const StudioSession::Options& options, ProgressBoard& board, std::string& error);

inline nlohmann::json Closing() { return {{"ok", false}, {"error", "the studio is closing"}}; }

}  // namespace NorvelStudio::SessionDetail

#endif
