#ifndef NORVEL_STUDIO_GATEDHTTPSERVER_H
#define NORVEL_STUDIO_GATEDHTTPSERVER_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace NorvelStudio {

// cpp-httplib's server, with a gate before its threads. The library gives
// each connection a thread from the moment it is accepted, and bounds only
// the time between two reads: a dozen clients that send a header line every
// few seconds hold every thread, and the page that has the token waits.
// Here one thread holds every connection whose request head has not all
// arrived (a poll over their sockets, a bounded buffer each) and hands a
// connection to a worker only once its head is whole. A request must arrive
// whole, head and body, within `requestSeconds` of its first byte; an idle
// kept-alive connection waits `idleSeconds`; a head larger than `maxHead`
// gets 431, one that is late 408. When `maxWaiting` connections wait, the
// one that has waited longest is closed for the next. A request answered
// before its body was read (refused from its head) ends its connection,
// which the gate drains for a moment first.
class GatedHttpServer : public httplib::Server {
public:
    struct Limits {
        int requestSeconds = 10;
        int idleSeconds = 5;
        int writeSeconds = 10;
        std::size_t maxHead = 16 << 10;
        std::size_t maxWaiting = 256;
        std::size_t workers = 12;
        std::size_t requestsPerConnection = 100;
        // Header lines (each ending in CRLF) sent with the gate's own refusals.
        std::string refusalHeaders;
    };

    explicit GatedHttpServer(Limits limits);
    ~GatedHttpServer() override;

    // Ends the gate and the workers (after the listening has stopped);
    // a request being served is finished first.
    void Shutdown();

private:
    struct Connection {
        socket_t fd = kNoSocket;
        std::string buffer;  // bytes read and not yet used
        bool started = false;  // the request's first byte has come
        std::chrono::steady_clock::time_point deadline;
        std::size_t served = 0;
        std::size_t headLength = 0, bodyLength = 0;
        bool bodyKnown = true;
        // Answered before its body was read: what still comes is read and
        // dropped until the client stops or the deadline, so that it reads
        // the answer rather than a reset.
        bool draining = false;
    };

    // Called by the library's accept loop (through a queue that runs each
    // task at once): the socket joins the gate.
    bool process_and_close_socket(socket_t sock) override;
    void Admit(Connection connection);
    void Gate();
    // True when `c` holds a whole head; sets its lengths.
    bool HeadComplete(Connection& c) const;
    void Refuse(Connection& c, const char* status);
    void Work();
    void ServeOne(Connection c);
    static void Close(socket_t fd);
#if defined(_WIN32)
    static constexpr socket_t kNoSocket = INVALID_SOCKET;
#else
    static constexpr socket_t kNoSocket = -1;
#endif

    Limits limits_;
    socket_t wake_[2] = {kNoSocket, kNoSocket};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Connection> incoming_;  // to the gate
    std::deque<Connection> heads_;     // to the workers
    bool stopping_ = false;
    std::thread gate_;
    std::vector<std::thread> workers_;
};

}  // namespace NorvelStudio

#endif
