/*
 * Serves one StudioSession over HTTP to whoever holds the run's token. Bind draws the token,
 * registers the routes and takes the port, so it has to succeed before Serve or Url is of use. A
 * request first meets the pre-routing guard, which checks Host, Origin, token, declared length and
 * closing state in that order, and then reaches a page, command or event handler. Commands block
 * in session_.Call until they are answered, while event streams follow the session's
 * ProgressBoard. Close publishes a notice that guard and streams read under closingMutex_, waits
 * for the streams to drain and then stops the listener.
 */
#include "StudioServer.h"

#if defined(_WIN32)
#  include <winsock2.h>  // before windows.h, which httplib includes too
#  include <windows.h>
#  include <bcrypt.h>
#else
#  include <sys/random.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <httplib.h>

#include "GatedHttpServer.h"
#include "PageAssets.h"

namespace NorvelStudio {

namespace {

constexpr const char* kCookie = "norvel_studio";

// What is not listed falls back to 'none'. Inline scripts and styles are blocked too, so the
// page's code and styling have to come from /assets. connect-src covers both the command posts and
// the event stream.
const char* const kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
    "font-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// This table feeds two paths: Secure sets the pairs on responses, and GateLimits writes them out
// as raw text. A value must therefore hold no line break.
const char* const kSecurityHeaders[][2] = {
    {"Content-Security-Policy", kPolicy},  {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},    {"X-Frame-Options", "DENY"},
    {"Cache-Control", "no-store"},         {"Cross-Origin-Resource-Policy", "same-origin"},
};

// An open stream occupies a worker for as long as it lasts, so the worker count grows with
// maxStreams: the default of 4 gives 12 workers, which leaves 8 for other requests.
GatedHttpServer::Limits GateLimits(const StudioServer::Options& options) {
    GatedHttpServer::Limits limits;
    limits.requestSeconds = options.requestSeconds;
    limits.idleSeconds = options.idleSeconds;
    limits.writeSeconds = options.requestSeconds;
    limits.maxWaiting = options.maxWaiting;
    // Room for the streams and a few requests beside them.
    limits.workers = static_cast<std::size_t>(options.maxStreams + 8);
    // The gate takes its headers as finished text, so each pair becomes one line with the CRLF
    // that HTTP requires.
    for (const auto& h : kSecurityHeaders) limits.refusalHeaders += std::string(h[0]) + ": " + h[1] + "\r\n";
    return limits;
}

// Exact multiples are shortened and others are given in full, so the stated limit is never
// rounded: 67108864 gives "64 MiB", 1000000 gives "1000000 bytes".
std::string Mebibytes(std::size_t bytes) {
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Changes ASCII letters only, whatever the locale, which is enough for host names, schemes and
// media types. Other bytes pass through as they are.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Refusals have the same shape as a failed command's answer, "ok" false with an "error" text, so a
// client can read both the same way.
void Plain(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(nlohmann::json({{"ok", false}, {"error", message}}).dump(), "application/json; charset=utf-8");
}

// The cookie's value from a Cookie header, or "".
std::string CookieValue(const std::string& header) {
    // The "=" belongs to the key, so a cookie whose name merely starts the same way does not
    // match.
    const std::string key = std::string(kCookie) + "=";
    std::size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const std::size_t end = header.find(';', at);
        // After a trailing "; " the position equals the header's size, where substr still yields
        // an empty string instead of throwing. For "a=1; norvel_studio=ab" the first part is
        // "a=1"; the search resumes behind the semicolon, skips the space and returns "ab".
        const std::string part = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.compare(0, key.size(), key) == 0) return part.substr(key.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

}  // namespace

// The gate is built from options_, not from the parameter, which has been moved from by then. This
// relies on options_ being declared before server_.
StudioServer::StudioServer(StudioSession& session, Options options)
    : session_(session), options_(std::move(options)), server_(new GatedHttpServer(GateLimits(options_))) {}

// The handlers reach members through this, and closingMutex_ and streams_ are declared after
// server_, so they are destroyed before it. The server is therefore brought down here, while they
// still exist.
StudioServer::~StudioServer() {
    Stop();
    server_->Shutdown();
}

// A failed draw leaves the caller's token as it was, since it is cleared only after all 32 bytes
// are there.
bool StudioServer::MakeToken(std::string& token, std::string& error) {
    unsigned char bytes[32];
#if defined(_WIN32)
    // The system's preferred generator, as getrandom is on Linux.
    if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
        error = "cannot draw a random token: BCryptGenRandom failed";
        return false;
    }
#else
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal. The loop
        // asks for the rest and retries on EINTR, so no byte is left unset.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::string("cannot draw a random token: ") + std::strerror(errno);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
#endif
    static const char digits[] = "0123456789abcdef";
    token.clear();
    for (unsigned char b : bytes) {
        // High half first: the byte 0xa7 becomes "a7". Hexadecimal digits need no escaping in the
        // URL or in the cookie.
        token += digits[b >> 4];
        token += digits[b & 15];
    }
    return true;
}

// Differences are gathered with OR, so a bit once set stays set and there is no early exit. A
// wrong length sets the first bit before the loop.
bool StudioServer::SameToken(const std::string& given, const std::string& token) {
    // Every byte of the token is looked at, whatever the given text holds.
    unsigned char difference = given.size() == token.size() ? 0 : 1;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // A given text that is too short is read as zeros past its end. The loop's length follows
        // the token, not what the client sent.
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        difference |= static_cast<unsigned char>(g ^ static_cast<unsigned char>(token[i]));
    }
    // An empty token matches nothing, not even an empty text. Otherwise a request without a cookie
    // would pass before Bind has drawn the token.
    return difference == 0 && !token.empty();
}

// The comparison is for the whole text, name and port together. With port 8080, "LocalHost:8080"
// passes after lowering, while "localhost:9090" and "example.org:8080" do not.
bool StudioServer::HostAllowed(const std::string& host) const {
    // port_ is the port really bound; options_.port may be 0, which stands for any free one.
    const std::string port = ":" + std::to_string(port_);
    const std::string h = Lower(host);
    std::string bound = options_.bind;
    // An IPv6 address stands in brackets in a Host header, so a bind address of "::1" is compared
    // as "[::1]".
    if (bound.find(':') != std::string::npos) bound = "[" + bound + "]";
    for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), Lower(bound)}) {
        if (h == name + port) return true;
    }
    return false;
}

// What follows the scheme in an Origin has the form of a Host header, so HostAllowed can judge it.
// "null", which browsers send for opaque origins, and https origins fail the prefix test.
bool StudioServer::OriginAllowed(const std::string& origin) const {
    const std::string o = Lower(origin);
    if (o.compare(0, 7, "http://") != 0) return false;
    return HostAllowed(o.substr(7));
}

// Tries the bearer header, then the cookie, then the query. viaQuery becomes true only if the
// query alone let the request in, and the guard answers that case with a redirect instead of the
// page.
bool StudioServer::Authorised(const httplib::Request& request, bool& viaQuery) const {
    viaQuery = false;
    const std::string bearer = request.get_header_value("Authorization");
    // substr(7) is reached only after the seven characters of "Bearer " have matched, so it cannot
    // start beyond the end.
    if (bearer.compare(0, 7, "Bearer ") == 0 && SameToken(bearer.substr(7), token_)) return true;
    if (SameToken(CookieValue(request.get_header_value("Cookie")), token_)) return true;
    // The printed URL carries the token once, for the page alone.
    if (request.method == "GET" && request.path == "/" && request.has_param("token") &&
        SameToken(request.get_param_value("token"), token_)) {
        viaQuery = true;
        return true;
    }
    return false;
}

void StudioServer::Secure(httplib::Response& response) const {
    // Once each: every response passes here more than once.
    for (const auto& h : kSecurityHeaders) {
        // httplib keeps headers in a multimap, so setting one again would send it twice. A value
        // that a handler has already set is kept.
        if (!response.has_header(h[0])) response.set_header(h[0], h[1]);
    }
}

// The routes are in place before the port is taken, so no connection can arrive ahead of the
// guard.
bool StudioServer::Bind(std::string& error) {
    if (!MakeToken(token_, error)) return false;
    // The guard judges only a declared Content-Length; this limit is the library's own, for bodies
    // that come without one.
    server_->set_payload_max_length(options_.maxBody);
    server_->set_read_timeout(options_.requestSeconds, 0);
    server_->set_write_timeout(options_.requestSeconds, 0);
    server_->set_keep_alive_timeout(options_.idleSeconds);
    Routes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.bind);
    } else {
        // Brought to the convention of bind_to_any_port, which returns -1 on failure, so one test
        // below covers both ways.
        port_ = server_->bind_to_port(options_.bind, options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + options_.bind + (options_.port ? ":" + std::to_string(options_.port) : "") +
                ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Blocks the calling thread until the listener ends, then shuts the gate down on that same thread.
// Bind must have succeeded before.
bool StudioServer::Serve() {
    const bool served = server_->listen_after_bind();
    server_->Shutdown();
    return served;
}

void StudioServer::Stop() {
    if (server_) server_->stop();
}

// Returns a copy, since Close may assign the notice on another thread as soon as the lock is
// released.
std::string StudioServer::Closing() const {
    std::lock_guard<std::mutex> lock(closingMutex_);
    return closing_;
}

void StudioServer::Close(const std::string& notice) {
    {
        std::lock_guard<std::mutex> lock(closingMutex_);
        // An empty closing_ means that the studio is open, so an empty notice has to be replaced,
        // or neither the guard nor the streams would notice the closing.
        closing_ = notice.empty() ? "the studio has closed" : notice;
    }
    // Each stream tells its page within a second; a page that has gone
    // is not waited for longer than that.
    for (int i = 0; i < 150 && streams_.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Reached once streams_ is zero, or after 150 sleeps of 10 ms. Those 1.5 seconds outlast a
    // stream's longest board wait of 1000 ms plus the default pause of 100 ms.
    Stop();
}

// Useful only after Bind, which sets the port and the token.
std::string StudioServer::Url() const {
    std::string host = options_.bind;
    // A wildcard address says where to listen and is no address to open, so the loopback address
    // takes its place.
    if (host == "0.0.0.0" || host == "::") host = "127.0.0.1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

void StudioServer::Routes() {
    GuardRoutes();
    PageRoutes();
    CommandRoutes();
    EventRoutes();
}

void StudioServer::GuardRoutes() {
    httplib::Server& s = *server_;
    s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Set before any check, so that the refusals below carry the headers as well.
        Secure(response);
        // A refusal leaves the request's body unread: its connection ends.
        if (!HostAllowed(request.get_header_value("Host"))) {
            Plain(response, 403, "the Host header does not name this studio");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A missing Origin is let through, because browsers leave it out of ordinary navigation
        // and the token is still checked next.
        if (request.has_header("Origin") && !OriginAllowed(request.get_header_value("Origin"))) {
            Plain(response, 403, "requests from other sites are refused");
            return httplib::Server::HandlerResponse::Handled;
        }
        bool viaQuery = false;
        if (!Authorised(request, viaQuery)) {
            // Someone who opens the bare address in a browser gets a page to read; other paths get
            // the JSON refusal.
            if (request.method == "GET" && request.path == "/") {
                response.status = 401;
                // The result is used directly, so locked.html has to stay in the asset table.
                const PageAssets::Asset* locked = PageAssets::Find("locked.html");
                response.set_content(locked->data, locked->size, locked->type);
            } else {
                Plain(response, 401, "this studio needs its token: open the address that norvel studio printed");
            }
            // The body has not been read. On a connection kept alive its bytes would be taken for
            // the next request.
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body larger than the bound is refused from its header, before a
        // byte of it is read.
        if (request.has_header("Content-Length")) {
            const std::string length = request.get_header_value("Content-Length");
            const bool digits = !length.empty() && length.find_first_not_of("0123456789") == std::string::npos;
            // The order of the tests matters: stoull sees only digits, which excludes "-1", and at
            // most 15 of them, so it can neither throw nor overflow. With the default limit
            // 67108864 passes and 67108865 is refused.
            if (!digits || length.size() > 15 || std::stoull(length) > options_.maxBody) {
                Plain(response, 413, "the request is larger than the studio takes (" + Mebibytes(options_.maxBody) +
                                         "): a document or pattern file must be smaller than that");
                response.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        const std::string closing = Closing();
        // The event stream is still let in, because its provider delivers the notice as an event.
        // The check comes after the token, so the notice goes only to authorised clients.
        if (!closing.empty() && request.path != "/api/events") {
            Plain(response, 503, closing);
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (viaQuery) {
            // The token moves into the cookie and out of the address bar.
            response.set_header("Set-Cookie", std::string(kCookie) + "=" + token_ +
                                                  "; HttpOnly; SameSite=Strict; Path=/");
            // 303 makes the browser fetch "/" again without the query. That request is authorised
            // by the cookie, so viaQuery stays false and the page itself is served.
            response.set_redirect("/", 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_post_routing_handler([this](const httplib::Request&, httplib::Response& response) { Secure(response); });
    // Refusals that the library makes itself (a body too large) pass no
    // handler above: they get the headers here.
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& response) {
            // Unhandled leaves the status and body of the error as they are; only headers are
            // added.
            Secure(response);
            return httplib::Server::HandlerResponse::Unhandled;
        }));
}

void StudioServer::PageRoutes() {
    httplib::Server& s = *server_;
    // The lambda captures nothing and is copied into the handlers, so they do not depend on this
    // function's locals after it returns.
    auto asset = [](const std::string& name, httplib::Response& response) {
        const PageAssets::Asset* a = PageAssets::Find(name);
        if (a == nullptr) {
            Plain(response, 404, "no such page");
            return;
        }
        response.set_content(a->data, a->size, a->type);
    };
    s.Get("/", [asset](const httplib::Request&, httplib::Response& response) { asset("index.html", response); });
    // Assets are looked up by name in the table compiled into the program;
    // no part of the request ever names a file.
    s.Get(R"(/assets/([a-z0-9_.\-]+))", [asset](const httplib::Request& request, httplib::Response& response) {
        // The pattern admits no slash and no capitals, and a name that the table does not hold
        // ends in the 404 above.
        asset(request.matches[1], response);
    });
    s.Get("/api/document.nnml", [this](const httplib::Request&, httplib::Response& response) {
        const nlohmann::json answer = session_.Call({{"command", "document"}});
        // An answer without "ok" counts as a failure.
        if (!answer.value("ok", false)) {
            Plain(response, 500, answer.value("error", "the paradigm could not save the network"));
            return;
        }
        // No name here: the page names the download after the network's file.
        response.set_header("Content-Disposition", "attachment");
        response.set_content(answer["text"].get<std::string>(), "application/xml; charset=utf-8");
    });
}

void StudioServer::CommandRoutes() {
    httplib::Server& s = *server_;
    s.Post("/api", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string type = Lower(request.get_header_value("Content-Type"));
        // Compares a prefix, so "application/json; charset=utf-8" passes too. An HTML form cannot
        // send this type, and a script on another site would need a CORS preflight first.
        if (type.compare(0, 16, "application/json") != 0) {
            Plain(response, 415, "commands are JSON: Content-Type: application/json");
            return;
        }
        nlohmann::json value;
        std::string error;
        if (!StudioSession::Parse(request.body, value, error)) {
            Plain(response, 400, error);
            return;
        }
        nlohmann::json answer = session_.Call(value);
        response.status = answer.value("ok", false) ? 200 : 400;
        // An answer with bytes sends them as the body, the rest beside them.
        // (With a charset the type is one the library never compresses: a
        // heat map's megabytes must not wait for brotli.)
        const auto bytes = answer.find("values");
        if (bytes != answer.end() && bytes->is_binary()) {
            // The bytes are moved out before the erase, which destroys the element and invalidates
            // the iterator.
            const std::vector<std::uint8_t> data = std::move(bytes->get_binary());
            answer.erase("values");
            // Here dump escapes everything beyond ASCII and writes a single line, as a header
            // value needs. The replace handler substitutes invalid UTF-8 where the default would
            // throw.
            response.set_header("X-Norvel-Answer", answer.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
            response.set_content(reinterpret_cast<const char*>(data.data()), data.size(), "application/octet-stream");
            return;
        }
        response.set_content(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             "application/json; charset=utf-8");
    });
    // Commands change things, so they come as POST only; and nothing else
    // but the page, its assets, the document and the stream answers a GET.
    s.Get("/api", [](const httplib::Request&, httplib::Response& response) {
        // HTTP requires a 405 to name the methods that are allowed.
        response.set_header("Allow", "POST");
        Plain(response, 405, "commands are sent with POST");
    });
}

void StudioServer::EventRoutes() {
    httplib::Server& s = *server_;
    s.Get("/api/events", [this](const httplib::Request& request, httplib::Response& response) {
        // Counts first and compares the previous value, so two requests at once cannot both take
        // the last place. With a maximum of 4, a previous value of 3 is accepted; 4 is refused and
        // the count is taken back.
        if (streams_.fetch_add(1) >= options_.maxStreams) {
            streams_.fetch_sub(1);
            Plain(response, 429, "this page cannot follow the training: " + std::to_string(options_.maxStreams) +
                                     " studio pages are open already, the most the studio serves; close one and reload this page");
            return;
        }
        std::uint64_t generation = 0;
        std::size_t from = 0;
        // A returning page names the generation and the point it had reached. Missing or
        // non-numeric values become 0.
        if (request.has_param("generation")) generation = std::strtoull(request.get_param_value("generation").c_str(), nullptr, 10);
        if (request.has_param("from")) from = std::strtoull(request.get_param_value("from").c_str(), nullptr, 10);
        struct Stream {
            std::uint64_t version = ~std::uint64_t(0);
            std::uint64_t generation;
            std::size_t from;
        };
        // The provider is called again and again after this handler has returned, so its position
        // lives in shared state. The version starts at the largest 64-bit value so that it differs
        // from the board's and the first call sends data.
        auto state = std::make_shared<Stream>(Stream{~std::uint64_t(0), generation, from});
        // Asks a proxy such as nginx not to hold events back in its buffer.
        response.set_header("X-Accel-Buffering", "no");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, state](std::size_t, httplib::DataSink& sink) {
                const std::string closing = Closing();
                if (!closing.empty()) {
                    // The last event a page gets: the studio closes, and what it saved.
                    const std::string event = "event: closed\ndata: " +
                        nlohmann::json({{"notice", closing}}).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
                    sink.write(event.data(), event.size());
                    // Returning false ends the stream, and httplib then calls the releaser below,
                    // which gives the place back.
                    return false;
                }
                ProgressBoard& board = session_.Board();
                const std::uint64_t now = board.Wait(state->version, std::chrono::milliseconds(1000));
                std::string event;
                if (now == state->version) {
                    // A line that starts with a colon is a comment in an event stream, which the
                    // browser ignores.
                    event = ": idle\n\n";  // a write that finds a closed page
                } else {
                    nlohmann::json e = board.Read(state->generation, state->from);
                    state->version = e["version"];
                    if (e["generation"].get<std::uint64_t>() != state->generation) state->from = 0;
                    state->generation = e["generation"];
                    // The next read starts behind the points just sent: from 40 with 25 points
                    // gives 65.
                    state->from = e["from"].get<std::size_t>() + e["points"].size();
                    // dump without indentation writes no line breaks; one inside the JSON would
                    // cut the data field short. The blank line ends the event.
                    event = "data: " + e.dump() + "\n\n";
                }
                // A stream whose page has gone ends at its first failed write.
                if (!sink.write(event.data(), event.size())) return false;
                // Limits the rate: at the default of 100 ms a page gets at most about ten events a
                // second, however fast the board changes.
                std::this_thread::sleep_for(std::chrono::milliseconds(options_.streamMilliseconds));
                return true;
            },
            [this](bool) { streams_.fetch_sub(1); });
    });
}

}  // namespace NorvelStudio
