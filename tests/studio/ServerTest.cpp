// The studio's web server against a client that breaks each of its rules:
// every refusal with its status code, and the session working afterwards.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "StudioServer.h"
#include "StudioSession.h"

using nlohmann::json;
using NorvelStudio::StudioServer;
using NorvelStudio::StudioSession;

namespace {

class StudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StudioSession::Options options;
        options.modulePath = NORVEL_TEST_MODULE;
        std::string error;
        session = StudioSession::Open(options, error);
        ASSERT_TRUE(session) << error;
        StudioServer::Options serverOptions;
        serverOptions.maxBody = 1 << 20;
        serverOptions.maxStreams = 2;
        serverOptions.requestSeconds = 2;
        server.reset(new StudioServer(*session, serverOptions));
        ASSERT_TRUE(server->Bind(error)) << error;
        serving = std::thread([this] { server->Serve(); });
        host = "127.0.0.1:" + std::to_string(server->Port());
        for (int i = 0; i < 100 && !Client().Get("/assets/app.js", Auth()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    void TearDown() override {
        if (server) server->Stop();
        if (serving.joinable()) serving.join();
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", server->Port());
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
        if (!r) return -1;
        if (answer) *answer = r->body;
        return r->status;
    }
    // The session still answers, and the refused requests changed nothing.
    void StillWorking() {
        std::string answer;
        ASSERT_EQ(Post(R"({"command":"network"})", Auth(), &answer), 200);
        EXPECT_TRUE(json::parse(answer)["layers"].empty()) << answer;
    }

    std::unique_ptr<StudioSession> session;
    std::unique_ptr<StudioServer> server;
    std::thread serving;
    std::string host;
};

const char* const kInsert = R"({"command":"method","number":0,"arguments":{"Width":2,"Height":1}})";

TEST_F(StudioServerTest, TokenIsLongRandomAndComparedWhole) {
    EXPECT_EQ(server->Token().size(), 64u);  // 256 bits
    std::string other;
    std::string error;
    ASSERT_TRUE(StudioServer::MakeToken(other, error));
    EXPECT_NE(other, server->Token());
    EXPECT_TRUE(StudioServer::SameToken(server->Token(), server->Token()));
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
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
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
    for (int i = 0; i < 100 && !reopened; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        httplib::Client c = Client();
        int status = 0;
        c.Get("/api/events", Auth(), [&](const httplib::Response& r) {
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
    auto r = client.Post("/api", Auth({{"Content-Length", "100"}}), std::string("{"), "application/json");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 4.5);
    if (r) {
        EXPECT_NE(r->status, 200);
    }
    StillWorking();
}

}  // namespace
