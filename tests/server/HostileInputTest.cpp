// What a hostile client may send: each gets a refusal, and the server goes on serving.
#include <chrono>
#include <thread>

#include "ApiFixture.h"

// Sends hostile, malformed, oversized and stalled requests to a running server, then checks that
// ordinary ones still succeed. Bad text and bad queries go through the fixture's client, while
// broken HTTP, pipelined requests and half requests are written byte for byte with
// HttpClient::Raw. Refusals are matched by status and by the code in the JSON body, except for a
// stalled client, which gets no reply. The last request of the query, broken HTTP and slow client
// tests is a plain one, so a server that refused correctly but stopped serving fails too. The
// suite runs once per database.
class HostileInputTest : public ApiFixture {};

TEST_P(HostileInputTest, SqlInTextIsJustText) {
    // The texts are already percent-encoded because they go straight into a login URL; %20 reaches
    // the server as a space and %22 as a double quote. The last is plain non-ASCII UTF-8, which
    // must be accepted as well.
    const char* accounts[] = {
        "x'%20OR%20'1'='1",
        "a';DROP%20TABLE%20accounts;--",
        "%22%29%3B%20DELETE%20FROM%20sessions%3B%20--",
        "%E4%B8%AD%E6%96%87%E8%AE%BE%E5%A4%87",
    };
    // Holds the uids of the first logins. The second round of logins must find its uids here, so
    // an account that was lost and made anew under another uid is noticed.
    std::set<int> uids;
    for (const char* account : accounts) {
        nlohmann::json a = Login(account);
        uids.insert(a["uid"].get<int>());
        // Uses the new session at once, so a text that had damaged the stored sessions would fail
        // here and be named.
        EXPECT_SUCCESS(Call("curweapon", a)) << account;
    }
    // A text that matched another account's row would return that account's uid again and leave
    // fewer than four in the set.
    EXPECT_EQ(uids.size(), 4u);
    // Every account is still there, each under its own text.
    for (const char* account : accounts) EXPECT_TRUE(uids.count(Login(account)["uid"].get<int>())) << account;
}

TEST_P(HostileInputTest, MalformedQueriesAreRefused) {
    nlohmann::json a = Login("target");
    // Valid credentials go into the curweapon and weapon cases, so a refusal can only come from
    // the part appended after them.
    const std::string cred = Credentials(a);
    struct Case {
        std::string target;
        const char* code;
    };
    // %FF can't occur in UTF-8, %C0%AF is an overlong form of a slash, and && holds an empty pair.
    // The added uid=1 repeats a name the credentials already carry. An id must be plain digits:
    // 1e9 and %2B1, which decodes to +1, are refused, and 300 nines exceed every built-in integer
    // type.
    const Case cases[] = {
        {"/vekt/curweapon?" + cred + "&x=%FF", "bad_query"},
        {"/vekt/curweapon?" + cred + "&x=%C0%AF", "bad_query"},
        {"/vekt/curweapon?" + cred + "&x=%00", "bad_query"},
        {"/vekt/curweapon?" + cred + "&&", "bad_query"},
        {"/vekt/curweapon?" + cred + "&uid=1", "duplicate_parameter"},
        {"/vekt/weapon?" + cred + "&id=1e9", "bad_id"},
        {"/vekt/weapon?" + cred + "&id=%2B1", "bad_id"},
        {"/vekt/weapon?" + cred + "&id=" + std::string(300, '9'), "bad_id"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&account=%FF%FE&device=", "bad_query"},
        {"/vekt/login?channel=0&version=1.0&platform=PC&account=a%0Ab&device=", "bad_query"},
    };
    for (const auto& c : cases) {
        HttpResult r = client_->Get(c.target);
        EXPECT_EQ(r.status, 400) << c.target;
        // An object without a code reads as an empty string, which matches no case and so fails.
        EXPECT_EQ(r.json.value("code", ""), c.code) << c.target << " " << r.body;
    }
    // The session used in the refused queries must still be valid.
    EXPECT_SUCCESS(Call("curweapon", a));
}

TEST_P(HostileInputTest, BrokenHttpIsRefusedAtTheDoor) {
    const uint16_t port = server_->Port();
    // Takes the text before the first line end. If there is none, find gives npos and the whole
    // reply is compared, so an empty reply fails as an empty string.
    auto status_of = [](const std::string& reply) { return reply.substr(0, reply.find("\r\n")); };
    struct Case {
        std::string bytes;
        const char* status_line;
        const char* code;
    };
    // About 3,000 bytes is too long for a target but still fits the limit on the whole request, so
    // it earns 414. The 20,000-byte target breaks the larger limit and earns 431 instead.
    const std::string long_target = "/vekt/curweapon?uid=1&session=" + std::string(3000, 'a') + "&time=1";
    const Case cases[] = {
        {"GET " + long_target + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414 URI Too Long", "target_too_long"},
        {"GET /vekt/curweapon?x=" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", "request_too_large"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(9000, 'b') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", "request_too_large"},
        {"POST /vekt/login HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
         "method_not_allowed"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 413 Payload Too Large",
         "body_not_allowed"},
        {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http at all\r\n\r\n", "HTTP/1.1 400 Bad Request",
         "bad_request"},
        {"GET /vekt/curweapon HTTP/9.9\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad_request"},
        {"GET /a b HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", "bad_request"},
    };
    for (const auto& c : cases) {
        std::string reply = HttpClient::Raw(port, c.bytes);
        // Prints only the first 60 bytes on failure, since some requests run to thousands.
        EXPECT_EQ(status_of(reply), c.status_line) << c.bytes.substr(0, 60);
        // The raw reply is searched as text, so this relies on the JSON having no space after the
        // colon.
        EXPECT_NE(reply.find(std::string("\"code\":\"") + c.code + "\""), std::string::npos) << reply;
    }
    EXPECT_EQ(client_->Get("/healthz").status, 200);
}

TEST_P(HostileInputTest, KeepAliveAndPipelining) {
    // Many requests on one connection.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(client_->Get("/healthz").status, 200);
    // One connect for all twenty requests shows that the server kept the connection open between
    // them.
    EXPECT_EQ(client_->Connects(), 1);
    // Two requests in one write get two replies, in order.
    std::string reply = HttpClient::Raw(server_->Port(),
                                        "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
                                        "GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The two paths answer with different statuses, so each reply can be told apart in the joined
    // text.
    size_t first = reply.find("HTTP/1.1 200 OK"), second = reply.find("HTTP/1.1 404 Not Found");
    EXPECT_NE(first, std::string::npos) << reply;
    EXPECT_NE(second, std::string::npos) << reply;
    // A missing second reply would be npos and still pass this comparison, which is why both
    // positions are checked first.
    EXPECT_LT(first, second);
    // HTTP/1.0 without keep-alive gets its reply and the connection closes;
    // with keep-alive it is told that the connection stays.
    EXPECT_NE(HttpClient::Raw(server_->Port(), "GET /healthz HTTP/1.0\r\n\r\n").find("HTTP/1.1 200 OK"),
              std::string::npos);
    std::string kept = HttpClient::Raw(server_->Port(),
                                       "GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"
                                       "GET /healthz HTTP/1.0\r\n\r\n");
    EXPECT_NE(kept.find("Connection: keep-alive"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Connection: close"), std::string::npos) << kept;
}

TEST_P(HostileInputTest, ASlowClientIsDroppedWhileOthersAreServed) {
    server::Config config = TestConfig();
    // Keeps the wait short: the half request below has to be given up after about a second.
    config.read_timeout_seconds = 1;
    Start(config);
    const uint16_t port = server_->Port();
    auto start = std::chrono::steady_clock::now();
    std::string slow_reply;
    std::thread slow([&] { slow_reply = HttpClient::Raw(port, "GET /healthz HTTP/1.1\r\nHo", 10000); });
    // Gives the half request time to arrive, so the five requests that follow are served while it
    // is pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(client_->Get("/healthz").status, 200);
    // The thread writes slow_reply, so it may be read only after the join.
    slow.join();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(slow_reply, "");  // dropped without an answer
    EXPECT_LT(waited, std::chrono::seconds(8)) << "the server kept the half request open";
    // A client that connects and sends nothing is dropped too.
    EXPECT_EQ(HttpClient::Raw(port, "", 10000), "");
    EXPECT_EQ(client_->Get("/healthz").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Db, HostileInputTest, ::testing::Values("sqlite", "postgresql"), DbName);
