/*
 * Passes connections round a cycle between threads: the accept loop puts a socket in incoming_,
 * the gate thread polls it until its request head is whole, a worker takes it from heads_ and
 * answers one request, and then the connection is closed or Admit sends it back to the gate. A
 * Connection has one holder at a time and is moved, not shared, so its fields need no lock of
 * their own. mutex_ guards the two queues and stopping_; ready_ wakes the workers, and the wake_
 * pair ends the gate's poll early. Connection has no destructor that closes its socket, so each
 * path must close it or hand it on.
 */
#include "GatedHttpServer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "SocketCalls.h"

namespace NorvelStudio {

namespace {

using Clock = std::chrono::steady_clock;

// The library's accept loop hands each socket to its task queue; this one
// runs the task at once, on that loop, and the task only admits the socket
// to the gate.
class RunAtOnce final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    // Nothing to join: a task has finished before enqueue returns.
    void shutdown() override {}
};

// Whole milliseconds left, rounded down, for use as a poll timeout. A time already past gives 0,
// so the poll returns at once; a negative number could make it wait without end. 90 seconds ahead
// gives 60000, which also keeps the value within an int.
int MillisecondsUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60000));
}

bool WaitFor(socket_t fd, short events, int milliseconds) {
    SocketCalls::Poll p{fd, events, 0};
    for (;;) {
        const int n = SocketCalls::PollAll(&p, 1, milliseconds);
        if (n < 0 && SocketCalls::Interrupted()) continue;
        // A hang-up or an error counts as ready too: the receive or send that follows then reports
        // it, where false would look like a timeout.
        return n > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

// Gives the address as text and the port in host byte order. For other address families it returns
// false and leaves both outputs as they were.
bool Address(const sockaddr_storage& a, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {0};
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    ip = text;
    return true;
}

// A connection's request as the library reads it: first the bytes the gate
// read, then the socket, every read within the request's deadline.
class GateStream final : public httplib::Stream {
public:
    // Keeps a reference to the buffer, not a copy, so the buffer must outlive the stream and stay
    // unchanged while the stream reads from it.
    GateStream(socket_t fd, const std::string& buffer, Clock::time_point deadline, int writeSeconds)
        : fd_(fd), buffer_(buffer), deadline_(deadline), writeMilliseconds_(writeSeconds * 1000) {}

    bool is_readable() const override {
        return offset_ < buffer_.size() || WaitFor(fd_, POLLIN, MillisecondsUntil(deadline_));
    }
    bool is_writable() const override { return WaitFor(fd_, POLLOUT, writeMilliseconds_); }
    ssize_t read(char* ptr, size_t size) override {
        // One read is not filled from both sources: with 300 bytes buffered and 280 used, a read
        // of 4096 gets 20, and the next one goes to the socket. Buffered bytes are given out even
        // after the deadline.
        if (offset_ < buffer_.size()) {
            const std::size_t n = std::min(size, buffer_.size() - offset_);
            std::memcpy(ptr, buffer_.data() + offset_, n);
            offset_ += n;
            consumed_ += n;
            return static_cast<ssize_t>(n);
        }
        // The time left is worked out anew before each socket read, so a client that sends a byte
        // now and then cannot stretch its request past the deadline.
        if (!WaitFor(fd_, POLLIN, MillisecondsUntil(deadline_))) return -1;
        long n;
        do n = SocketCalls::Receive(fd_, ptr, size, 0);
        while (n < 0 && SocketCalls::Interrupted());
        if (n > 0) consumed_ += static_cast<std::size_t>(n);
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // writeMilliseconds_ limits the wait before each write, not the whole answer. A send may
        // take fewer bytes than it was given; the returned count tells the caller how far it got.
        if (!is_writable()) return -1;
        long n;
        do n = SocketCalls::Send(fd_, ptr, size, SocketCalls::kNoSignal);
        while (n < 0 && SocketCalls::Interrupted());
        return static_cast<ssize_t>(n);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        if (getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0) Address(a, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0) Address(a, ip, port);
    }
    socket_t socket() const override { return fd_; }

    std::size_t Consumed() const { return consumed_; }
    std::string Leftover() const { return buffer_.substr(offset_); }

private:
    socket_t fd_;
    const std::string& buffer_;
    std::size_t offset_ = 0;
    std::size_t consumed_ = 0;
    Clock::time_point deadline_;
    int writeMilliseconds_;
};

// Whether the header line at `line` (without its CRLF) is `name: value`,
// with the value in `value`.
bool HeaderIs(const std::string& line, const char* name, std::string& value) {
    // `name` must be in lower case, as only the line's letters are folded. The colon must follow
    // the name directly: for "Content-Length:  42" and "content-length", line[14] is the colon and
    // the value becomes "42". Blanks after the value stay in it.
    const std::size_t n = std::strlen(name);
    if (line.size() <= n || line[n] != ':') return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    value = line.substr(n + 1);
    const std::size_t start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    return true;
}

}  // namespace

GatedHttpServer::GatedHttpServer(Limits limits) : limits_(std::move(limits)) {
    new_task_queue = [] { return new RunAtOnce; };
    // The pair is made before the gate thread starts, because that thread's first poll already
    // uses wake_[0].
    if (!SocketCalls::WakePair(wake_)) wake_[0] = wake_[1] = SocketCalls::None();
    gate_ = std::thread([this] { Gate(); });
    // At least one worker runs even when the limit is 0; otherwise whole heads would queue with
    // nobody to answer them.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits_.workers); ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

GatedHttpServer::~GatedHttpServer() {
    Shutdown();
    if (SocketCalls::Valid(wake_[0])) SocketCalls::Close(wake_[0]);
    if (SocketCalls::Valid(wake_[1])) SocketCalls::Close(wake_[1]);
}

void GatedHttpServer::Shutdown() {
    {
        // Set under the lock, so that a worker between testing its condition and going to sleep
        // cannot miss the notification below.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    if (SocketCalls::Valid(wake_[1])) SocketCalls::Wake(wake_[1]);
    if (gate_.joinable()) gate_.join();
    for (std::thread& w : workers_) {
        if (w.joinable()) w.join();
    }
    // Only after the joins is it certain that no thread takes from the queues any more. Clearing
    // them, with the joinable tests above, lets the destructor call this again after an explicit
    // Shutdown.
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection& c : incoming_) Close(c.fd);
    for (Connection& c : heads_) Close(c.fd);
    incoming_.clear();
    heads_.clear();
}

void GatedHttpServer::Close(socket_t fd) {
    if (!SocketCalls::Valid(fd)) return;
    SocketCalls::ShutdownBoth(fd);
    SocketCalls::Close(fd);
}

// The socket is still open on return: it now belongs to the gate, and the accept loop can go on
// without waiting for a byte of the request.
bool GatedHttpServer::process_and_close_socket(socket_t sock) {
    Connection c;
    c.fd = sock;
    c.started = true;  // a new connection is expected to send its request
    c.deadline = Clock::now() + std::chrono::seconds(limits_.requestSeconds);
    Admit(std::move(c));
    return true;
}

void GatedHttpServer::Admit(Connection connection) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            incoming_.push_back(std::move(connection));
            // Moving a Connection only copies the plain fd number, so it is cleared by hand; the
            // Close below would otherwise end the socket just queued. When the server is stopping
            // the fd is kept, and that Close ends the connection.
            connection.fd = SocketCalls::None();
        }
    }
    Close(connection.fd);
    if (SocketCalls::Valid(wake_[1])) SocketCalls::Wake(wake_[1]);
}

bool GatedHttpServer::HeadComplete(Connection& c) const {
    const std::size_t end = c.buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    // The length includes the blank line. "GET / HTTP/1.1\r\nHost: x\r\n\r\n" has its end at 23,
    // so the head is 27 bytes long.
    c.headLength = end + 4;
    c.bodyLength = 0;
    c.bodyKnown = true;
    std::size_t at = c.buffer.find("\r\n");
    while (at < end) {
        // Starts after the request line, at each step taking the text between two CRLFs. The last
        // header's CRLF is the first half of the blank line, so `at` then equals `end` and the
        // loop stops.
        const std::size_t next = c.buffer.find("\r\n", at + 2);
        const std::string line = c.buffer.substr(at + 2, next - at - 2);
        std::string value;
        // A body sent with a transfer encoding has no length known from the head, so ServeOne will
        // not reuse the connection. A valid content-length does not set the flag back, whichever
        // header comes first.
        if (HeaderIs(line, "transfer-encoding", value)) c.bodyKnown = false;
        if (HeaderIs(line, "content-length", value)) {
            // Beyond 15 digits it is refused by the server anyway; the
            // connection then closes after its answer.
            if (value.empty() || value.size() > 15 || value.find_first_not_of("0123456789") != std::string::npos) {
                c.bodyKnown = false;
            } else {
                c.bodyLength = static_cast<std::size_t>(std::stoull(value));
            }
        }
        at = next;
    }
    return true;
}

// Sends once and ignores the result, because the gate thread serves all waiting connections and
// must not be held up by a client that does not read. `status` must begin with its three-digit
// code, which selects the text.
void GatedHttpServer::Refuse(Connection& c, const char* status) {
    const std::string body = std::string("{\"ok\":false,\"error\":\"") +
                             (std::strncmp(status, "408", 3) == 0
                                  ? "the request did not arrive in time"
                                  : "the request's headers are too large") +
                             "\"}";
    const std::string answer = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" +
                               "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n" + limits_.refusalHeaders + "\r\n" + body;
    (void)!SocketCalls::Send(c.fd, answer.data(), answer.size(), SocketCalls::kNoSignal | SocketCalls::kDontWait);
    Close(c.fd);
    c.fd = SocketCalls::None();
}

void GatedHttpServer::Gate() {
    std::vector<Connection> waiting;  // in the order they came
    std::vector<SocketCalls::Poll> polled;
    char chunk[4096];
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
            while (!incoming_.empty()) {
                Connection c = std::move(incoming_.front());
                incoming_.pop_front();
                // Bytes left from the last request start the next one.
                if (!c.buffer.empty() && !c.started) {
                    // The idle deadline set by ServeOne gives way to a full request deadline, as
                    // the next request has in effect begun.
                    c.started = true;
                    c.deadline = Clock::now() + std::chrono::seconds(limits_.requestSeconds);
                }
                if (!c.buffer.empty() && HeadComplete(c)) {
                    heads_.push_back(std::move(c));
                    ready_.notify_one();
                } else {
                    waiting.push_back(std::move(c));
                }
            }
        }
        // Survivors keep their order and newcomers join at the back, so the front one has been at
        // the gate longest. Connections in heads_ or with a worker do not count here.
        while (waiting.size() > limits_.maxWaiting) {
            Close(waiting.front().fd);
            waiting.erase(waiting.begin());
        }
        // Slot 0 is the wake socket, so waiting[i] is found at polled[i + 1]; `waiting` must not
        // change between here and the loop that reads the results.
        polled.assign(1, SocketCalls::Poll{wake_[0], POLLIN, 0});
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (const Connection& c : waiting) {
            polled.push_back(SocketCalls::Poll{c.fd, POLLIN, 0});
            next = std::min(next, c.deadline);
        }
        const int n = SocketCalls::PollAll(polled.data(), polled.size(), MillisecondsUntil(next));
        if (n < 0 && !SocketCalls::Interrupted()) break;
        if (polled[0].revents & POLLIN) SocketCalls::Drain(wake_[0]);
        const Clock::time_point now = Clock::now();
        std::vector<Connection> still;
        still.reserve(waiting.size());
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            Connection& c = waiting[i];
            if (n > 0 && (polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                long got;
                do got = SocketCalls::Receive(c.fd, chunk, sizeof chunk, SocketCalls::kDontWait);
                while (got < 0 && SocketCalls::Interrupted());
                // Zero means the client has closed its side. A receive that would block is no
                // failure: the connection goes on to the deadline test and stays.
                if (got == 0 || (got < 0 && !SocketCalls::WouldBlock())) {
                    Close(c.fd);
                    continue;
                }
                if (got > 0 && !c.draining) {
                    if (!c.started) {
                        c.started = true;
                        c.deadline = now + std::chrono::seconds(limits_.requestSeconds);
                    }
                    c.buffer.append(chunk, static_cast<std::size_t>(got));
                    // Tested before the size, so body bytes that came along with a whole head do
                    // not count against maxHead.
                    if (HeadComplete(c)) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        heads_.push_back(std::move(c));
                        ready_.notify_one();
                        continue;
                    }
                    if (c.buffer.size() > limits_.maxHead) {
                        Refuse(c, "431 Request Header Fields Too Large");
                        continue;
                    }
                }
            }
            // Also reached after a read that left the head unfinished, so arriving bytes do not
            // put off the deadline.
            if (now >= c.deadline) {
                if (c.draining) {
                    Close(c.fd);
                    continue;
                }
                // Silence is closed quietly (a browser's spare connection);
                // a request begun and not finished is told why.
                if (c.buffer.empty()) {
                    Close(c.fd);
                } else {
                    Refuse(c, "408 Request Timeout");
                }
                continue;
            }
            still.push_back(std::move(c));
        }
        waiting.swap(still);
    }
    // Only the gate's own list is closed here; Shutdown closes what is still in the two queues.
    for (Connection& c : waiting) Close(c.fd);
}

void GatedHttpServer::Work() {
    for (;;) {
        Connection c;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !heads_.empty(); });
            // Heads still queued are left unanswered when stopping; Shutdown closes them after the
            // join.
            if (stopping_) return;
            c = std::move(heads_.front());
            heads_.pop_front();
        }
        ServeOne(std::move(c));
    }
}

void GatedHttpServer::ServeOne(Connection c) {
    // With a limit of 100, the request that finds served at 99 is the last, and process_request is
    // told to close after it.
    bool last = c.served + 1 >= limits_.requestsPerConnection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last = last || stopping_;
    }
    // The deadline is the one set when the request began, so time spent in heads_ also counts
    // against reading the body.
    GateStream stream(c.fd, c.buffer, c.deadline, limits_.writeSeconds);
    bool closed = false;
    const bool ok = process_request(stream, last, closed, nullptr);
    ++c.served;
    // A request whose body was not read to its end (refused from its head)
    // leaves bytes that are no request: its connection ends with it.
    const bool whole = c.bodyKnown && stream.Consumed() == c.headLength + c.bodyLength;
    // Comes before the test of `closed` and `last`, so an unread body is drained even on a
    // connection that is to end. Closing at once with unread bytes could reset the connection and
    // lose the answer; ending only the write side lets the client read it.
    if (ok && !whole) {
        SocketCalls::ShutdownWrite(c.fd);
        c.draining = true;
        c.buffer.clear();
        c.deadline = Clock::now() + std::chrono::seconds(std::min(2, limits_.requestSeconds));
        Admit(std::move(c));
        return;
    }
    if (!ok || closed || last) {
        Close(c.fd);
        return;
    }
    // Leftover returns a copy, so the buffer can be replaced although the stream refers to it. The
    // bytes kept are the start of a request the client sent without waiting for this answer.
    c.buffer = stream.Leftover();
    c.started = false;
    c.deadline = Clock::now() + std::chrono::seconds(limits_.idleSeconds);
    Admit(std::move(c));
}

}  // namespace NorvelStudio
