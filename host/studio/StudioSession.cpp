#include "StudioSession.h"

#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "Document.h"

namespace NorvelStudio {

namespace {

constexpr int kMaxNesting = 32;

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::unique_ptr<StudioSession> StudioSession::Open(const Options& options, std::string& error) {
    std::unique_ptr<StudioSession> session(new StudioSession);
    session->slice_ = options.slice;
    if (!session->module_.Open(options.modulePath)) {
        error = session->module_.Error();
        return nullptr;
    }
    session->bench_.reset(new Workbench(session->module_, options.netPath, options.limits, session->board_));
    if (!session->bench_->Start(error)) return nullptr;
    // A NET that does not exist yet is where Save puts the new network.
    struct stat status;
    if (!options.netPath.empty() && !(stat(options.netPath.c_str(), &status) != 0 && errno == ENOENT)) {
        std::string text;
        std::istringstream none;
        if (!NorvelHost::Document::ReadAll(options.netPath, none, text, error)) return nullptr;
        if (!session->bench_->OpenDocument(text, options.netPath, error)) return nullptr;
    }
    for (const std::string& path : options.patternPaths) {
        std::string text;
        std::istringstream none;
        if (!NorvelHost::Document::ReadAll(path, none, text, error)) return nullptr;
        if (!session->bench_->AddPatternText(BaseName(path), text, error)) return nullptr;
    }
    session->owner_ = std::thread([s = session.get()] { s->Serve(); });
    return session;
}

StudioSession::~StudioSession() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (owner_.joinable()) owner_.join();
    bench_.reset();
}

void StudioSession::Serve() {
    for (;;) {
        Job job;
        bool have = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!bench_->Training()) wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
                have = true;
            }
        }
        if (have) {
            job.answer.set_value(bench_->Handle(job.request));
        } else {
            bench_->TrainSlice(slice_);
        }
    }
    // Whoever still waits is told that the session ended.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Job& j : jobs_) j.answer.set_value({{"ok", false}, {"error", "the studio is closing"}});
    jobs_.clear();
}

nlohmann::json StudioSession::Call(const nlohmann::json& request) {
    std::future<nlohmann::json> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return {{"ok", false}, {"error", "the studio is closing"}};
        Job job;
        job.request = request;
        answer = job.answer.get_future();
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
    return answer.get();
}

bool StudioSession::Parse(const std::string& text, nlohmann::json& value, std::string& error) {
    // Nesting is bounded before the parser sees the text.
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) {
                error = "the request nests deeper than " + std::to_string(kMaxNesting) + " levels";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    try {
        value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = std::string("the request is not JSON: ") + e.what();
        return false;
    }
    return true;
}

std::string StudioSession::CallText(const std::string& request) {
    nlohmann::json value;
    std::string error;
    if (!Parse(request, value, error)) return nlohmann::json({{"ok", false}, {"error", error}}).dump();
    return Call(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace NorvelStudio
