/*
 * Gives a paradigm to a single owner and carries commands to it from other threads. Open picks a
 * worker or a ThreadOwner; the latter loads module, network and patterns on the caller's thread
 * before its own thread starts. Call then queues a job and blocks on its future, while Serve
 * answers jobs one by one and trains a slice whenever none waits and training is on. mutex_ guards
 * the queue and stopping_, not the bench, which belongs to the owner thread while that runs.
 */
#include "StudioSession.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "Document.h"
#include "SessionOwners.h"

namespace NorvelStudio {

namespace {

// The 32nd level is accepted and the 33rd refused. The bound also limits recursive walks over the
// value, such as dump.
constexpr int kMaxNesting = 32;

// Takes both kinds of slash: "data/xor.pat" gives "xor.pat", and a path without a slash is
// returned whole.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace SessionDetail {

// Stops at the first step that fails, with error set; the bench may exist by then.
bool LoadBench(const StudioSession::Options& options, NorvelHost::ParadigmModule& module, ProgressBoard& board,
               std::unique_ptr<Workbench>& bench, std::string& error) {
    if (!module.Open(options.modulePath)) {
        error = module.Error();
        return false;
    }
    bench.reset(new Workbench(module, options.netPath, options.limits, board));
    if (!bench->Start(error)) return false;
    // A NET that does not exist yet is where Save puts the new network.
    struct stat status;
    // Only ENOENT counts as a new network. When stat fails for another reason, ReadAll is still
    // tried, so that the problem is reported and not taken for an empty start.
    if (!options.netPath.empty() && !(stat(options.netPath.c_str(), &status) != 0 && errno == ENOENT)) {
        std::string text;
        std::istringstream none;
        if (!NorvelHost::Document::ReadAll(options.netPath, none, text, error)) return false;
        if (!bench->OpenDocument(text, options.netPath, error)) return false;
    }
    for (const std::string& path : options.patternPaths) {
        std::string text;
        std::istringstream none;
        if (!NorvelHost::Document::ReadAll(path, none, text, error)) return false;
        if (!bench->AddPatternText(BaseName(path), text, error)) return false;
    }
    return true;
}

namespace {

// The paradigm held by a thread of this process; commands reach it through
// a queue.
class ThreadOwner final : public Owner {
public:
    explicit ThreadOwner(std::chrono::microseconds slice) : slice_(slice) {}
    ~ThreadOwner() override;

    // Loading before the thread exists lets a failure be returned directly, and bench_ needs no
    // lock when it passes to the thread.
    bool Start(const StudioSession::Options& options, ProgressBoard& board, std::string& error) {
        if (!LoadBench(options, module_, board, bench_, error)) return false;
        owner_ = std::thread([this] { Serve(); });
        return true;
    }
    nlohmann::json Call(const nlohmann::json& request) override;

private:
    struct Job {
        nlohmann::json request;
        std::promise<nlohmann::json> answer;
    };
    void Serve();

    // Declared before bench_, which is built from it, so that it is destroyed later.
    NorvelHost::ParadigmModule module_;
    std::unique_ptr<Workbench> bench_;
    std::chrono::microseconds slice_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread owner_;
};

ThreadOwner::~ThreadOwner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so the change cannot fall between Serve's test and its sleep, where
        // the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    // Waits for the command or slice in progress. The thread is not joinable if Start failed.
    if (owner_.joinable()) owner_.join();
    bench_.reset();
}

void ThreadOwner::Serve() {
    for (;;) {
        Job job;
        bool have = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // While training goes on the queue is only glanced at; otherwise the thread sleeps
            // until a job or the stop arrives.
            if (!bench_->Training()) wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) break;
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
                have = true;
            }
        }
        if (have) {
            // Runs without the lock, so other threads can queue commands meanwhile.
            job.answer.set_value(bench_->Handle(job.request));
        } else {
            // Reached only while training, since an idle wait ends with a job or a stop. The
            // slice, 20 ms by default, bounds how long a new command waits for it.
            bench_->TrainSlice(slice_);
        }
    }
    // Whoever still waits is told that the session ended.
    std::lock_guard<std::mutex> lock(mutex_);
    // A Call that got the lock before the stop has its job in this queue, and a later one sees
    // stopping_, so no caller is left waiting on its future.
    for (Job& j : jobs_) j.answer.set_value(Closing());
    jobs_.clear();
}

// Must not be called from the owner thread, which would wait for itself.
nlohmann::json ThreadOwner::Call(const nlohmann::json& request) {
    std::future<nlohmann::json> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) return Closing();
        Job job;
        job.request = request;
        // The future is taken before the job, and its promise with it, moves into the queue.
        answer = job.answer.get_future();
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
    return answer.get();
}

}  // namespace

std::unique_ptr<Owner> StartThread(const StudioSession::Options& options, ProgressBoard& board, std::string& error) {
    std::unique_ptr<ThreadOwner> owner(new ThreadOwner(options.slice));
    if (!owner->Start(options, board, error)) return nullptr;
    return owner;
}

}  // namespace SessionDetail

std::unique_ptr<StudioSession> StudioSession::Open(const Options& options, std::string& error) {
    std::unique_ptr<StudioSession> session(new StudioSession);
    // The owner is given a reference to board_, which stays valid because the session lives on the
    // heap and cannot be copied.
    session->owner_ = options.worker ? SessionDetail::StartWorker(options, session->board_, error)
                                     : SessionDetail::StartThread(options, session->board_, error);
    if (!session->owner_) return nullptr;
    return session;
}

// The owner ends first, while the board that its training reports to still exists.
StudioSession::~StudioSession() { owner_.reset(); }

nlohmann::json StudioSession::Call(const nlohmann::json& request) { return owner_->Call(request); }

long StudioSession::WorkerId() const { return owner_->WorkerId(); }

bool StudioSession::Parse(const std::string& text, nlohmann::json& value, std::string& error) {
    // Nesting is bounded before the parser sees the text.
    int depth = 0;
    // Brackets inside strings do not count, so {"a":"[["} has depth 1. Escapes are followed so
    // that \" does not end a string early.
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
            // Surplus closing brackets may take the depth below zero; the parser then rejects such
            // text.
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
    // Invalid UTF-8 in an answer is replaced, where dump would throw by default.
    return Call(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace NorvelStudio
