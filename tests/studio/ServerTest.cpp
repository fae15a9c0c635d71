// The studio's web server against a client that breaks each of its rules:
// every refusal with its status code, and the session working afterwards.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "SocketCalls.h"
#include "StudioServer.h"
#include "StudioSession.h"

using nlohmann::json;
using NorvelStudio::SocketCalls;
using NorvelStudio::StudioServer;
using NorvelStudio::StudioSession;

namespace {

// Runs a StudioServer on loopback over a session opened from the test module and talks HTTP to it,
// through httplib or, for requests that httplib would not send, through a raw socket. SetUp opens
// the session, binds, serves on a thread of its own and waits for an answer; TearDown stops the
// server and then joins that thread. Tests that send refused, slow or surplus requests end with
// StillWorking, which needs the session to answer and its network still to be empty.
class StudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StudioSession::Options options;
        options.modulePath = NORVEL_TEST_MODULE;
        std::string error;
        session = StudioSession::Open(options, error);
        ASSERT_TRUE(session) << error;
        StudioServer::Options serverOptions;
        // The bounds are small so that tests reach them quickly: 1 << 20 is 1,048,576 bytes of
        // body, two progress streams at once, and 2 seconds for a request to arrive.
        serverOptions.maxBody = 1 << 20;
        serverOptions.maxStreams = 2;
        serverOptions.requestSeconds = 2;
        server.reset(new StudioServer(*session, serverOptions));
        // Binding comes before the thread starts, because Port() is read just below and by every
        // client.
        ASSERT_TRUE(server->Bind(error)) << error;
        serving = std::thread([this] { server->Serve(); });
        host = "127.0.0.1:" + std::to_string(server->Port());
        // A Result is true once a response of whatever status has come, so this waits only for the
        // server to answer: at most 100 tries with 10 ms between them.
        for (int i = 0; i < 100 && !Client().Get("/assets/app.js", Auth()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void TearDown() override {
        // gtest runs TearDown even when an ASSERT ended SetUp early, so the server may be null and
        // the thread not started. Stop must precede the join, since Serve runs until then, and a
        // thread still joinable when destroyed would terminate the program.
        if (server) server->Stop();
        if (serving.joinable()) serving.join();
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server->Port());
        // Five seconds is longer than the server's 2 second bound, so a cut-off by the server is
        // seen before the client gives up by itself.
        c.set_read_timeout(5, 0);
        return c;
    }
    httplib::Headers Auth(httplib::Headers more = {}) {
        more.emplace("Authorization", "Bearer " + server->Token());
        return more;
    }
    int Post(const std::string& body, httplib::Headers headers, std::string* answer = nullptr,
             const std::string& type = "application/json") {
        auto r = Client().Post("/api", headers, body, type.c_str());
        // No response at all gives -1, which no HTTP status equals, and leaves the caller's answer
        // string untouched.
        if (!r) return -1;
        if (answer) *answer = r->body;
        return r->status;
    }
    // The session still answers, and the refused requests changed nothing.
    void StillWorking() {
        std::string answer;
        ASSERT_EQ(Post(R"({"command":"network"})", Auth(), &answer), 200);
        // Callers must not have inserted a layer. The cookie test below does insert one, and so
        // checks for exactly one layer itself.
        EXPECT_TRUE(json::parse(answer)["layers"].empty()) << answer;
    }

    // Declared before the server and therefore destroyed after it, since the server is built on
    // *session.
    std::unique_ptr<StudioSession> session;
    std::unique_ptr<StudioServer> server;
    std::thread serving;
    std::string host;
};

// A client that writes what it is told, when it is told: for the requests
// that no library client sends (slow, or lying about their length).
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            // A failed connect leaves no socket behind: Send then returns false and Receive an
            // empty string, which is how a test notices.
            SocketCalls::Close(fd_);
            fd_ = SocketCalls::None();
        }
    }
    ~RawClient() {
        if (SocketCalls::Valid(fd_)) SocketCalls::Close(fd_);
    }
    bool Send(const std::string& text) {
        // True only if one call took the whole text; a partial write counts as failure. On POSIX,
        // writing to a closed connection can raise SIGPIPE and end the test program, hence the
        // flag.
        return SocketCalls::Valid(fd_) &&
               SocketCalls::Send(fd_, text.data(), text.size(), SocketCalls::kNoSignal) == static_cast<long>(text.size());
    }
    // What the server sends until it closes or `seconds` pass.
    std::string Receive(double seconds) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (SocketCalls::Valid(fd_)) {
            // Each wait gets only the time left until the fixed end, so a server that trickles
            // bytes cannot stretch the total. Less than one millisecond left rounds down to 0 and
            // ends the loop.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            SocketCalls::Poll p{fd_, POLLIN, 0};
            if (SocketCalls::PollAll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const long n = SocketCalls::Receive(fd_, buffer, sizeof buffer, 0);
            // Zero means that the server closed the connection, a negative value an error; either
            // way what came before is returned.
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    socket_t fd_ = SocketCalls::None();
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A command that would change the network: if a refusal case carrying it were let through,
// StillWorking would find a layer.
const char* const kInsert = R"({"command":"method","number":0,"arguments":{"Width":2,"Height":1}})";

TEST_F(StudioServerTest, TokenIsLongRandomAndComparedWhole) {
    EXPECT_EQ(server->Token().size(), 64u);  // 256 bits
    std::string other;
    std::string error;
    ASSERT_TRUE(StudioServer::MakeToken(other, error));
    EXPECT_NE(other, server->Token());
    EXPECT_TRUE(StudioServer::SameToken(server->Token(), server->Token()));
    // One character short, one too many and none at all: a comparison that stopped at the shorter
    // length would accept these.
    EXPECT_FALSE(StudioServer::SameToken(server->Token().substr(0, 63), server->Token()));
    EXPECT_FALSE(StudioServer::SameToken(server->Token() + "0", server->Token()));
    EXPECT_FALSE(StudioServer::SameToken("", server->Token()));
}

TEST_F(StudioServerTest, RefusesEveryBrokenRuleWithItsStatus) {
    struct Case {
        const char* what;
        std::string method, path, body, type;
        httplib::Headers headers;
        int status;
    };
    const std::string token = server->Token();
    std::string wrong = token;
    // The replaced character is sure to differ ('a' becomes 'b', anything else 'a') while the
    // length stays the same, so only the content can give the token away as wrong.
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
    // From the foreign Host down, every row carries the right token, so its refusal cannot be for
    // want of one. The oversized body is 2 << 20 = 2,097,152 bytes, twice the bound.
    const Case cases[] = {
        {"no token", "POST", "/api", kInsert, "application/json", {}, 401},
        {"wrong token", "POST", "/api", kInsert, "application/json", {{"Authorization", "Bearer " + wrong}}, 401},
        {"wrong cookie", "POST", "/api", kInsert, "application/json", {{"Cookie", "norvel_studio=" + wrong}}, 401},
        {"token in a command's query", "POST", "/api?token=" + token, kInsert, "application/json", {}, 401},
        {"no token for the page", "GET", "/", "", "", {}, 401},
        {"foreign Host", "POST", "/api", kInsert, "application/json", Auth({{"Host", "evil.example:80"}}), 403},
        {"rebinding Host", "GET", "/", "", "", Auth({{"Host", "attacker.test:" + std::to_string(server->Port())}}), 403},
        {"foreign Origin", "POST", "/api", kInsert, "application/json", Auth({{"Origin", "http://evil.example"}}), 403},
        {"Origin of another port", "POST", "/api", kInsert, "application/json", Auth({{"Origin", "http://127.0.0.1:1"}}), 403},
        {"GET of a command", "GET", "/api", "", "", Auth(), 405},
        {"form post", "POST", "/api", "command=new", "application/x-www-form-urlencoded", Auth(), 415},
        {"malformed JSON", "POST", "/api", "{\"command\": ", "application/json", Auth(), 400},
        {"deep JSON", "POST", "/api", std::string(1000, '[') + std::string(1000, ']'), "application/json", Auth(), 400},
        {"oversized body", "POST", "/api", std::string(2 << 20, ' '), "application/json", Auth(), 413},
        {"refused command", "POST", "/api", R"({"command":"undo"})", "application/json", Auth(), 400},
        {"unknown asset", "GET", "/assets/..%2f..%2fetc%2fpasswd", "", "", Auth(), 404},
        {"path as asset", "GET", "/assets/../../CMakeLists.txt", "", "", Auth(), 404},
    };
    for (const Case& c : cases) {
        httplib::Client client = Client();
        httplib::Result r = c.method == "GET" ? client.Get(c.path.c_str(), c.headers)
                                              : client.Post(c.path.c_str(), c.headers, c.body, c.type.c_str());
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body.substr(0, 200);
        EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << c.what;
        // A count of exactly one catches a policy header sent twice as well as one left out.
        EXPECT_EQ(r->get_header_value_count("Content-Security-Policy"), 1u) << c.what;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.what;
        EXPECT_EQ(r->get_header_value("Referrer-Policy"), "no-referrer") << c.what;
    }
    // A malformed request's message reaches the page.
    std::string answer;
    EXPECT_EQ(Post("{\"command\": ", Auth(), &answer), 400);
    EXPECT_NE(json::parse(answer)["error"].get<std::string>().find("not JSON"), std::string::npos);
    StillWorking();
}

TEST_F(StudioServerTest, PageTokenBecomesAStrictCookieAndHeadersAreStrict) {
    httplib::Client client = Client();
    auto r = client.Get(("/?token=" + server->Token()).c_str());
    ASSERT_TRUE(r);
    // httplib does not follow redirects unless told to, so the 303 itself is seen here. It leads
    // to "/" without the query, which takes the token out of the address.
    EXPECT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/");
    const std::string cookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("norvel_studio=" + server->Token()), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
    // The cookie opens the page; each of the host names of this machine does.
    for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]")}) {
        auto page = client.Get("/", {{"Cookie", "norvel_studio=" + server->Token()},
                                     {"Host", name + ":" + std::to_string(server->Port())}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200) << name;
        EXPECT_NE(page->body.find("<script type=\"module\" src=\"/assets/app.js\">"), std::string::npos);
        EXPECT_EQ(page->get_header_value_count("Content-Security-Policy"), 1u);
        const std::string policy = page->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
        // The page can do without inline scripts because its code comes from /assets/app.js, which
        // 'self' covers.
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
        EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    }
    // The page's own origin may post.
    std::string answer;
    EXPECT_EQ(Post(kInsert, Auth({{"Origin", "http://" + host}}), &answer), 200) << answer;
    // GET changes nothing, however it is asked.
    auto get = client.Get("/api?command=new", Auth());
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    ASSERT_EQ(Post(R"({"command":"network"})", Auth(), &answer), 200);
    // One layer shows both that the post above took effect and that the GET with command=new did
    // not clear the network.
    EXPECT_EQ(json::parse(answer)["layers"].size(), 1u);
}

TEST_F(StudioServerTest, ProgressStreamsAreBoundedAndEndWithTheirPage) {
    // Two streams open (the bound), a third is refused.
    std::atomic<int> events{0};
    std::atomic<bool> stop{false};
    auto reader = [&] {
        httplib::Client c = Client();
        c.Get("/api/events", Auth(), [&](const char* data, size_t size) {
            if (std::string(data, size).find("data: ") != std::string::npos) ++events;
            // Returning false makes httplib drop the connection. The receiver runs only when data
            // arrives, so after stop is set a reader ends at its next event, and the joins below
            // wait for that.
            return !stop.load();
        });
    };
    std::thread a(reader), b(reader);
    for (int i = 0; i < 200 && events.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(events.load(), 2);
    auto third = Client().Get("/api/events", Auth());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 429);
    // Pages that go away free their streams at the next write.
    stop = true;
    a.join();
    b.join();
    bool reopened = false;
    // The server learns that a page is gone only when it writes to it, so the freed places may
    // take a moment; up to 100 probes, 50 ms apart, allow for that.
    for (int i = 0; i < 100 && !reopened; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        httplib::Client c = Client();
        int status = 0;
        c.Get("/api/events", Auth(), [&](const httplib::Response& r) {
            // The status is kept here because the probe cancels its own stream at the first data,
            // and the Result is then an error without a response.
            status = r.status;
            return r.status == 200;
        }, [&](const char*, size_t) { return false; });
        reopened = status == 200;
    }
    EXPECT_TRUE(reopened);
    StillWorking();
}

TEST_F(StudioServerTest, SlowRequestsAreCutOff) {
    // A request that never finishes its headers is closed after the bound.
    httplib::Client client = Client();
    const auto start = std::chrono::steady_clock::now();
    // The header announces 100 bytes and the body has one, so the server is left waiting for 99
    // that never come.
    auto r = client.Post("/api", Auth({{"Content-Length", "100"}}), std::string("{"), "application/json");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 4.5 s lies between the server's bound of 2 s and the client's read timeout of 5 s, so
    // passing means that the server ended the request.
    EXPECT_LT(seconds, 4.5);
    // Both a refusal and a connection closed without an answer are accepted.
    if (r) {
        EXPECT_NE(r->status, 200);
    }
    StillWorking();
}

TEST_F(StudioServerTest, SlowClientsWithoutTheTokenDoNotKeepThePageWaiting) {
    // Forty connections, far more than the server has threads, each sending
    // its request head a line at a time, a line every 200 ms.
    std::atomic<bool> stop{false};
    std::atomic<int> cutOff{0};
    std::vector<std::thread> slow;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 40; ++i) {
        // i is captured by value, because the loop goes on changing it while the thread runs.
        slow.emplace_back([&, i] {
            RawClient c(server->Port());
            // The blank line that ends a request head is never sent, so the server cannot know the
            // request to be complete.
            if (!c.Send("POST /api HTTP/1.1\r\nHost: " + host + "\r\n")) return;
            for (int line = 0; !stop.load(); ++line) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // The server has closed it, though every line came in time.
                if (!c.Send("X-Line-" + std::to_string(i) + "-" + std::to_string(line) + ": x\r\n")) {
                    // A write to a connection the other side has just closed can still succeed
                    // once, so a cut may be counted a line after it happened.
                    ++cutOff;
                    return;
                }
            }
        });
    }
    // Gives the forty connections time to be open and in the middle of their heads before the page
    // asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Meanwhile the page with the token is answered at once, again and again.
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        std::string answer;
        EXPECT_EQ(Post(R"({"command":"network"})", Auth(), &answer), 200) << i;
        // Queued behind the slow connections, the page would wait for their 2 s bound; under 1 s
        // shows that it does not.
        EXPECT_LT(SecondsSince(asked), 1.0) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The whole head must come within the request's 2 s, however steadily
    // its lines come: every slow connection is closed soon after.
    for (int i = 0; i < 100 && cutOff.load() < 40; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(cutOff.load(), 40);
    EXPECT_LT(SecondsSince(start), 6.0);
    stop = true;
    // The threads use this function's locals by reference, so all must end before it returns.
    for (std::thread& t : slow) t.join();
    StillWorking();
}

TEST_F(StudioServerTest, DeclaredBodiesOverTheBoundAreRefusedAtOnce) {
    // The bound here is 1 MiB; the body declared is sent one byte of.
    for (const std::string& length : {std::string("2097152"), std::string("10000000000"), std::string("99999999999999999999999")}) {
        // The lengths grow from 2 MiB, twice the bound, over one too large for 32 bits to one too
        // large for 64, where a careless parse could wrap to a small number.
        RawClient c(server->Port());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.Send("POST /api HTTP/1.1\r\nHost: " + host + "\r\nAuthorization: Bearer " + server->Token() +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + length + "\r\n\r\n{"));
        const std::string answer = c.Receive(3.0);
        // Less than the 2 s a request may take, so the refusal follows from the declared length
        // and not from waiting for the body.
        EXPECT_LT(SecondsSince(start), 1.0) << length;
        EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 413"), 0) << length << ": " << answer.substr(0, 200);
        EXPECT_NE(answer.find("1 MiB"), std::string::npos) << answer;
        EXPECT_NE(answer.find("Content-Security-Policy"), std::string::npos);
    }
    // A request late to come whole is told so, with the headers of every answer.
    RawClient late(server->Port());
    ASSERT_TRUE(late.Send("POST /api HTTP/1.1\r\nHost: " + host + "\r\n"));
    // Four seconds leave room for the 2 s bound to pass; Receive returns sooner if the server
    // closes after its answer.
    const std::string answer = late.Receive(4.0);
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 408"), 0) << answer.substr(0, 200);
    EXPECT_NE(answer.find("nosniff"), std::string::npos);
    StillWorking();
}

}  // namespace
