#ifndef NORVEL_STUDIO_STUDIOSERVER_H
#define NORVEL_STUDIO_STUDIOSERVER_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "StudioSession.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace NorvelStudio {

class GatedHttpServer;

// The studio's local web server: the page and its assets, the command
// endpoint and the progress stream, for one session. No one but the person
// holding the token can use it:
// - it binds to 127.0.0.1 unless told otherwise;
// - every request carries the run's random token (the printed URL once, then
//   an HttpOnly, SameSite=Strict cookie, or Authorization: Bearer), compared
//   in constant time;
// - the Host header must name the server (no DNS rebinding), an Origin header
//   must be the server's own, and no CORS header is ever sent;
// - GET changes nothing; commands are POST with a JSON body;
// - every response carries a strict Content-Security-Policy, nosniff and
//   no-referrer; bodies, request times and event streams are bounded;
// - a connection holds a thread only once its request head is whole (see
//   GatedHttpServer), so that slow clients without the token never keep
//   the page waiting.
class StudioServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        int port = 0;                                   // 0: a free port
        std::size_t maxBody = std::size_t(64) << 20;    // bytes of one request body
        int requestSeconds = 10;                        // to send a whole request, or to take a response
        int idleSeconds = 5;                            // a kept-alive connection between requests
        std::size_t maxWaiting = 256;                   // connections whose request has not all come
        int maxStreams = 4;                             // progress streams at one time
        int streamMilliseconds = 100;                   // between progress events at most
    };

    StudioServer(StudioSession& session, Options options);
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Makes the token and binds; false with `error` set when it cannot.
    bool Bind(std::string& error);
    // Serves until Stop (from another thread or a signal's watcher).
    bool Serve();
    void Stop();
    // Tells every open page that the studio closes, with `notice` (what was
    // saved), waits a moment for the pages to hear it, and stops. Commands
    // sent after this are refused with the notice.
    void Close(const std::string& notice);

    int Port() const { return port_; }
    const std::string& Token() const { return token_; }
    // http://HOST:PORT/?token=... as printed once.
    std::string Url() const;

    // 32 random bytes from the operating system, as 64 hexadecimal digits.
    static bool MakeToken(std::string& token, std::string& error);
    // Equal texts, in time that does not depend on where they differ.
    static bool SameToken(const std::string& given, const std::string& token);

private:
    bool HostAllowed(const std::string& host) const;
    bool OriginAllowed(const std::string& origin) const;
    bool Authorised(const httplib::Request& request, bool& viaQuery) const;
    void Secure(httplib::Response& response) const;
    void Routes();
    // Every request first: Host, Origin and the token.
    void GuardRoutes();
    // The page, its assets and the document.
    void PageRoutes();
    // Commands, POST only, JSON in and out.
    void CommandRoutes();
    // The progress stream, bounded in number.
    void EventRoutes();

    StudioSession& session_;
    Options options_;
    // The notice that the studio closes, once Close began ("" before).
    std::string Closing() const;

    std::unique_ptr<GatedHttpServer> server_;
    std::string token_;
    int port_ = 0;
    std::atomic<int> streams_{0};
    mutable std::mutex closingMutex_;
    std::string closing_;
};

}  // namespace NorvelStudio

#endif
