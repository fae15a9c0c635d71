// The session's paradigm in a worker process of its own: the process forks,
// the child loads the module and the network and runs the session's loop
// alone, and the two exchange CBOR messages over a socket pair.
#include "SessionOwners.h"

#if defined(_WIN32)

namespace NorvelStudio::SessionDetail {

std::unique_ptr<Owner> StartWorker(const StudioSession::Options&, ProgressBoard&, std::string& error) {
    error = "this system has no worker processes for the studio";
    return nullptr;
}

}  // namespace NorvelStudio::SessionDetail

#else

#  include <poll.h>
#  include <signal.h>
#  include <sys/socket.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cerrno>
#  include <chrono>
#  include <cstdint>
#  include <cstring>
#  include <deque>
#  include <future>
#  include <mutex>
#  include <thread>
#  include <vector>

namespace NorvelStudio::SessionDetail {

namespace {

// A message: its kind, the lengths of its two parts (8 bytes each,
// little-endian), its CBOR and its bytes.
enum Kind : unsigned char {
    kReady = 'R',     // worker: loaded, or why not
    kCommand = 'C',   // session: a command
    kAnswer = 'A',    // worker: the answer of the oldest command unanswered
    kProgress = 'P',  // worker: a change of its progress board
};
// Larger than any command or answer can be (a 64 MiB upload, a tract of 2^22 weights).
constexpr std::uint64_t kMaxMessage = std::uint64_t(1) << 30;

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Never SIGPIPE: a worker that is gone is an error, not the end of the server.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, p, size, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A message's bytes ("values", a heat map's megabytes) go beside its CBOR,
// whose reader would take them one by one.
constexpr const char* kBytesKey = "values";

void PutLength(unsigned char* at, std::uint64_t size) {
    for (int b = 0; b < 8; ++b) at[b] = static_cast<unsigned char>(size >> (8 * b));
}

std::uint64_t GetLength(const unsigned char* at) {
    std::uint64_t size = 0;
    for (int b = 0; b < 8; ++b) size |= std::uint64_t(at[b]) << (8 * b);
    return size;
}

bool Send(int fd, Kind kind, nlohmann::json value) {
    std::vector<std::uint8_t> body, bytes;
    try {
        const auto it = value.is_object() ? value.find(kBytesKey) : value.end();
        if (it != value.end() && it->is_binary()) {
            bytes = std::move(it->get_binary());
            value.erase(kBytesKey);
        }
        body = nlohmann::json::to_cbor(value);
    } catch (const std::exception&) {
        bytes.clear();
        body = nlohmann::json::to_cbor(nlohmann::json({{"ok", false}, {"error", "the answer could not be sent"}}));
    }
    unsigned char head[17];
    head[0] = kind;
    PutLength(head + 1, body.size());
    PutLength(head + 9, bytes.size());
    return WriteAll(fd, head, sizeof head) && WriteAll(fd, body.data(), body.size()) &&
           WriteAll(fd, bytes.data(), bytes.size());
}

// False at the end of the stream or for a message that is not one.
bool Receive(int fd, unsigned char& kind, nlohmann::json& value) {
    unsigned char head[17];
    if (!ReadAll(fd, head, sizeof head)) return false;
    kind = head[0];
    const std::uint64_t size = GetLength(head + 1), extra = GetLength(head + 9);
    if (size > kMaxMessage || extra > kMaxMessage) return false;
    try {
        std::vector<std::uint8_t> body(static_cast<std::size_t>(size));
        if (!ReadAll(fd, body.data(), body.size())) return false;
        value = nlohmann::json::from_cbor(body);
        if (extra > 0) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(extra));
            if (!ReadAll(fd, bytes.data(), bytes.size()) || !value.is_object()) return false;
            value[kBytesKey] = nlohmann::json::binary(std::move(bytes));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The worker: the session's loop, alone in its process. Commands come
// between slices of training; the board's changes go out after each.
[[noreturn]] void Work(int fd, const StudioSession::Options& options) {
    // Ctrl-C reaches the whole process group, as do a closed terminal's
    // SIGHUP and a SIGTERM sent to the group: the server saves the unsaved
    // network from the worker first, then closes it in order (the worker
    // also ends when the server's end of the socket closes). Whatever the
    // parent blocked is unblocked here.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int code = 0;
    try {
        ProgressBoard board;
        NorvelHost::ParadigmModule module;
        std::unique_ptr<Workbench> bench;
        std::string error;
        if (!LoadBench(options, module, board, bench, error)) {
            Send(fd, kReady, {{"ok", false}, {"error", error}});
            _exit(1);
        }
        ProgressBoard::Cursor cursor;
        auto progress = [&] {
            nlohmann::json change;
            return !board.Changes(cursor, change) || Send(fd, kProgress, change);
        };
        bool open = progress() && Send(fd, kReady, {{"ok", true}});
        while (open) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, bench->Training() ? 0 : -1);
            if (ready < 0 && errno != EINTR) break;
            if (ready > 0) {
                unsigned char kind = 0;
                nlohmann::json request;
                // The end of the stream: the session closed.
                if (!Receive(fd, kind, request) || kind != kCommand) break;
                nlohmann::json answer = bench->Handle(request);
                // What the command published arrives before its answer, as
                // it does from a thread.
                open = progress() && Send(fd, kAnswer, std::move(answer));
            } else if (ready == 0) {
                bench->TrainSlice(options.slice);
                open = progress();
            }
        }
        bench.reset();
    } catch (...) {
        code = 2;
    }
    _exit(code);
}

class WorkerOwner final : public Owner {
public:
    explicit WorkerOwner(ProgressBoard& board) : board_(board) {}
    ~WorkerOwner() override;

    bool Start(const StudioSession::Options& options, std::string& error);
    nlohmann::json Call(const nlohmann::json& request) override;
    long WorkerId() const override { return static_cast<long>(pid_); }

private:
    void Read();
    void Gone(const std::string& reason);

    ProgressBoard& board_;
    pid_t pid_ = -1;
    int fd_ = -1;
    // Commands are written whole, one at a time, in the order of `awaited_`.
    std::mutex sendMutex_;
    std::mutex mutex_;
    std::deque<std::promise<nlohmann::json>> awaited_;
    bool gone_ = false;
    std::string reason_;
    std::thread reader_;
};

bool WorkerOwner::Start(const StudioSession::Options& options, std::string& error) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = std::string("cannot start the studio's worker: ") + std::strerror(errno);
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("cannot start the studio's worker: ") + std::strerror(errno);
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid_ == 0) {
        close(ends[0]);
        Work(ends[1], options);
    }
    close(ends[1]);
    fd_ = ends[0];
    // The loading's outcome first; its progress goes on the board.
    for (;;) {
        unsigned char kind = 0;
        nlohmann::json message;
        if (!Receive(fd_, kind, message)) {
            error = "the studio's worker ended while loading";
            return false;
        }
        if (kind == kProgress) {
            board_.Apply(message);
            continue;
        }
        if (kind != kReady || !message.value("ok", false)) {
            error = message.is_object() ? message.value("error", "the studio's worker failed") : "the studio's worker failed";
            return false;
        }
        break;
    }
    reader_ = std::thread([this] { Read(); });
    return true;
}

WorkerOwner::~WorkerOwner() {
    if (fd_ >= 0) shutdown(fd_, SHUT_WR);  // the worker ends at the end of its input
    if (pid_ > 0) {
        // A worker busy with a command is given time to finish it (a save,
        // say); one that never ends is ended.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 1000 && !ended; ++i) {
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            ended = done == pid_ || (done < 0 && errno != EINTR);
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    Gone("the studio is closing");
}

void WorkerOwner::Gone(const std::string& reason) {
    std::deque<std::promise<nlohmann::json>> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!gone_) {
            gone_ = true;
            reason_ = reason;
        }
        left.swap(awaited_);
    }
    for (auto& p : left) p.set_value({{"ok", false}, {"error", reason_}});
}

void WorkerOwner::Read() {
    for (;;) {
        unsigned char kind = 0;
        nlohmann::json message;
        if (!Receive(fd_, kind, message)) break;
        if (kind == kProgress) {
            board_.Apply(message);
        } else if (kind == kAnswer) {
            std::promise<nlohmann::json> answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (awaited_.empty()) break;  // an answer that nobody asked for
                answer = std::move(awaited_.front());
                awaited_.pop_front();
            }
            answer.set_value(std::move(message));
        } else {
            break;
        }
    }
    Gone("the studio's worker process ended; start the studio again (unsaved changes are lost)");
}

nlohmann::json WorkerOwner::Call(const nlohmann::json& request) {
    std::future<nlohmann::json> answer;
    {
        std::lock_guard<std::mutex> sending(sendMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (gone_) return {{"ok", false}, {"error", reason_}};
            awaited_.emplace_back();
            answer = awaited_.back().get_future();
        }
        // A failed write is a worker gone: the reader answers every command
        // awaited when its stream ends.
        if (!Send(fd_, kCommand, request)) shutdown(fd_, SHUT_RDWR);
    }
    return answer.get();
}

}  // namespace

std::unique_ptr<Owner> StartWorker(const StudioSession::Options& options, ProgressBoard& board, std::string& error) {
    std::unique_ptr<WorkerOwner> owner(new WorkerOwner(board));
    if (!owner->Start(options, error)) return nullptr;
    return owner;
}

}  // namespace NorvelStudio::SessionDetail

#endif
