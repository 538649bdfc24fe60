// The server as a trusted backend: HTTP framing as RFC 9112 asks, the
// connection and request limits, and storage that answers by its deadline.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "ApiFixture.h"
#include "server/PostgresConnection.h"
#include "server/Routes.h"
#include "server/SqliteConnection.h"

// Runs a live server on loopback and checks what a client sees when requests are malformed, limits
// are reached or the database is held. Malformed and exact requests go out as raw bytes, ordinary
// ones through the fixture's client and its Login and Call helpers. Tests that need other limits
// change a TestConfig and call Start, and must ask server_ for its port after that. Several
// results are confirmed through /metrics, whose own requests are counted as well.
class TrustTest : public ApiFixture {};

namespace {

// With no line end in the reply, find gives npos and the whole text is returned, so an empty reply
// simply fails the comparison.
std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

// A connection that stays open until the test ends.
struct OpenSocket {
    explicit OpenSocket(uint16_t port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~OpenSocket() { close(fd); }
    // True when the server closed it (read gives end of stream or a reset).
    bool ClosedByServer(int wait_ms) {
        // Splits the wait into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
        // Without a receive timeout, a connection that the server keeps open would block the test
        // forever.
        timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char c;
        return recv(fd, &c, 1, 0) <= 0 && errno != EAGAIN;
    }
    int fd;
    bool connected = false;
};

// Gives -1 for a metric that isn't there, so absent and zero stay apart. The newline before the
// name and the space after it make the whole name match, not the tail or the start of a longer
// one. Adding 2 to the name's length skips those two characters to reach the number.
long Counter(HttpClient& client, const std::string& name) {
    std::string text = client.Get("/metrics").body;
    size_t at = text.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::stol(text.substr(at + name.size() + 2));
}

}  // namespace

TEST_P(TrustTest, FramingThatCouldSmuggleARequestIsRefusedAndCloses) {
    const uint16_t port = server_->Port();
    struct Case {
        std::string bytes;
        const char* status_line;
        const char* code;
    };
    // Follows the bad request in the same bytes. It asks for an unknown path, so if the server
    // went on reading after the error, a 404 would turn up in the reply.
    const std::string next = "GET /vekt/nowhere HTTP/1.1\r\nHost: x\r\n\r\n";  // must never be answered
    // Besides unknown codings, a well-formed chunked body is refused too, so Transfer-Encoding
    // gets no request through here. The Host cases cover a missing and a repeated header.
    const Case cases[] = {
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n" + next, "HTTP/1.1 400 Bad Request",
         "bad_transfer_encoding"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n" + next, "HTTP/1.1 400 Bad Request",
         "bad_transfer_encoding"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n" + next,
         "HTTP/1.1 400 Bad Request", "bad_transfer_encoding"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + next,
         "HTTP/1.1 400 Bad Request", "bad_transfer_encoding"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Folded: a\r\n b\r\n\r\n" + next, "HTTP/1.1 400 Bad Request",
         "obsolete_line_folding"},
        {"GET /healthz HTTP/1.1\r\n\r\n" + next, "HTTP/1.1 400 Bad Request", "bad_host"},
        {"GET /healthz HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n" + next, "HTTP/1.1 400 Bad Request", "bad_host"},
    };
    for (const auto& c : cases) {
        std::string reply = HttpClient::Raw(port, c.bytes);
        EXPECT_EQ(StatusLine(reply), c.status_line) << c.bytes;
        EXPECT_NE(reply.find(std::string("\"code\":\"") + c.code + "\""), std::string::npos) << reply;
        // After a framing error the server can't tell where the next request starts, so closing is
        // the only way to keep the leftover bytes from being read as one.
        EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
        EXPECT_EQ(reply.find("404"), std::string::npos) << "the bytes after it ran as a request: " << reply;
    }
    // HTTP/1.0 may leave out the Host.
    EXPECT_EQ(StatusLine(HttpClient::Raw(port, "GET /healthz HTTP/1.0\r\n\r\n")), "HTTP/1.1 200 OK");
}

TEST_P(TrustTest, HeadIsAnsweredAsGetWithoutTheBody) {
    nlohmann::json a = Login("header");
    const std::string target = "/vekt/curweapon?" + Credentials(a);
    std::string get =
        HttpClient::Raw(server_->Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string head =
        HttpClient::Raw(server_->Port(), "HEAD " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Finds the blank line that ends the header; the 4 added below keeps it in the comparison. The
    // two replies are compared byte for byte, so a header that differs from one request to the
    // next would break this test.
    size_t end = get.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(head, get.substr(0, end + 4));  // the same header, Content-Length included, and nothing after it
    EXPECT_EQ(
        StatusLine(HttpClient::Raw(server_->Port(), "HEAD /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")),
        "HTTP/1.1 200 OK");
}

TEST_P(TrustTest, TheConnectionGaugeCounts) {
    long before = Counter(*client_, "bladewave_open_connections");
    EXPECT_GE(before, 1);  // this client's own
    {
        OpenSocket a(server_->Port()), b(server_->Port());
        // connect succeeds once the kernel has finished the handshake, which can be before the
        // server has accepted the connection and counted it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Counter(*client_, "bladewave_open_connections"), before + 2);
    }
    // The server notices the two closes in its own time, so the gauge is polled for 50 turns with
    // 20 ms between them, about a second in all. The check after the loop reports a gauge that
    // never came down.
    for (int i = 0; i < 50 && Counter(*client_, "bladewave_open_connections") != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Counter(*client_, "bladewave_open_connections"), before);
}

// Every route counts under its own name, and no other count moves: the
// metrics and the routes read one table.
TEST_P(TrustTest, EachRouteCountsUnderItsOwnName) {
    // Reads the labelled lines of /metrics into a map from endpoint to count. The name runs up to
    // the closing quote and the number starts after the next space, so a line ending in
    // endpoint="x"} 12 gives x the count 12.
    auto counts = [&] {
        std::map<std::string, long> out;
        std::string text = client_->Get("/metrics").body;
        const std::string prefix = "\nbladewave_requests_total{endpoint=\"";
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            size_t name = at + prefix.size(), end = text.find('"', name);
            out[text.substr(name, end - name)] = std::stol(text.substr(text.find(' ', end) + 1));
        }
        return out;
    };
    for (const server::Route& route : server::Routes()) {
        SCOPED_TRACE(std::string(route.name));
        auto before = counts();
        std::string request = std::string(route.post ? "POST " : "GET ") + std::string(route.path) +
                              " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        // The request carries no parameters, so many routes will refuse it. That doesn't matter:
        // it has to be answered and counted, whatever the status.
        EXPECT_NE(HttpClient::Raw(server_->Port(), request).find("HTTP/1.1 "), std::string::npos);
        auto after = counts();
        ASSERT_EQ(after.size(), server::Routes().size() + 1);  // and "other"
        for (const auto& [name, n] : after) {
            long moved = n - before[name];
            // At least 1, not exactly 1, because of the metrics route: between the two readings
            // both the earlier scrape and the request under test count for it.
            if (name == route.name) EXPECT_GE(moved, 1) << name;
            else if (name == "metrics") EXPECT_EQ(moved, 1) << name;  // the scrape before
            else EXPECT_EQ(moved, 0) << name;
        }
    }
    auto before = counts();
    HttpClient::Raw(server_->Port(), "GET /vekt/nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(counts()["other"], before["other"] + 1);
}

TEST_P(TrustTest, AFullAddressGetsA503WithRetryAfterAndIdleConnectionsGoFirst) {
    server::Config config = TestConfig();
    config.max_connections_per_address = 3;
    Start(config);
    OpenSocket one(server_->Port()), two(server_->Port()), three(server_->Port());
    std::string refused = HttpClient::Raw(server_->Port(), "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusLine(refused), "HTTP/1.1 503 Service Unavailable") << refused;
    EXPECT_NE(refused.find("Retry-After: 1"), std::string::npos) << refused;
    EXPECT_NE(refused.find("too_many_connections"), std::string::npos) << refused;

    // Near the global cap, the longest idle connections are closed for new ones.
    config = TestConfig();
    // Half of 4 is 2, so the three idle connections are already past the mark when the next client
    // arrives, and room has to be made from the oldest on.
    config.max_connections = 4;
    config.shed_idle_percent = 50;
    Start(config);
    OpenSocket idle1(server_->Port()), idle2(server_->Port()), idle3(server_->Port());
    // Lets the server take in all three first, so that idle1 has been idle when the new client
    // connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HttpClient other(server_->Port());
    EXPECT_EQ(other.Get("/healthz").status, 200);
    EXPECT_TRUE(idle1.ClosedByServer(1000));
    EXPECT_GE(Counter(other, "bladewave_connections_shed_idle_total"), 1);
    // Room was made by closing idle connections; the newcomer wasn't measured against the limit
    // per address, though all of them come from loopback.
    EXPECT_EQ(Counter(other, "bladewave_connections_refused_per_address_total"), 0);
}

TEST_P(TrustTest, LoginsNewAccountsAndWritesAreLimited) {
    server::Config config = TestConfig();
    // At 0.001 per second a new allowance takes 1000 seconds to come, so within the test only the
    // burst counts.
    config.new_accounts_per_second = 0.001;
    config.new_account_burst = 2;
    config.writes_per_second = 0.001;
    config.write_burst = 3;
    Start(config);
    nlohmann::json a = Login("first"), b = Login("second");
    HttpResult third = client_->Get(LoginTarget("third"));
    EXPECT_EQ(third.status, 429) << third.body;
    EXPECT_EQ(third.json.value("code", ""), "too_many_new_accounts");
    EXPECT_EQ(third.json.value("success", true), false);
    EXPECT_SUCCESS(Call("curweapon", Login("first")));  // a known device still logs in
    a = Login("first");
    // The level starts at 1 and these three calls bring it to 4. A refused fourth call that still
    // took effect would show as 5 below. The logins above must not have used up the account's
    // three writes.
    for (int i = 0; i < 3; ++i) EXPECT_SUCCESS(Call("liantixiuling", a, "id=2"));
    EXPECT_REFUSED(Call("liantixiuling", a, "id=2"), 429, "too_many_requests");
    EXPECT_EQ(Call("curliantixiuling", a).json["data"][1], 4);  // the refused one changed nothing
    EXPECT_SUCCESS(Call("liantixiuling", b, "id=2"));           // the limit is the account's own

    config = TestConfig();
    config.logins_per_second = 0.001;
    config.login_burst = 2;
    Start(config);
    Login("x");
    Login("x");
    // The same device each time, so it's the number of logins that is limited here and not the
    // number of new accounts.
    HttpResult limited = client_->Get(LoginTarget("x"));
    EXPECT_EQ(limited.status, 429) << limited.body;
    EXPECT_EQ(limited.json.value("code", ""), "too_many_logins");
    EXPECT_EQ(Counter(*client_, "bladewave_limited_logins_total"), 1);
}

// Another connection holds the database; the server answers by its
// deadline instead of waiting, and serves what needs no lock meanwhile.
TEST_P(TrustTest, AHeldDatabaseIsAnsweredByTheDeadline) {
    server::Config config = TestConfig();
    // The deadline is far below the busy timeout, so the answer must come from the server's own
    // clock and not from the database giving up on the lock.
    config.storage_deadline_ms = 300;
    config.busy_timeout_ms = 3000;
    Start(config);
    // Both accounts log in before the lock is taken, since a login writes to the database too.
    nlohmann::json a = Login("held"), b = Login("free");
    std::unique_ptr<server::SqlConnection> holder;
    if (GetParam() == "sqlite") {
        holder = std::make_unique<server::SqliteConnection>(url_->substr(7), "NORMAL", 1000);
        holder->Begin(server::AccountStore::Mode::Write);  // SQLite's one write lock
    } else {
        holder = std::make_unique<server::PostgresConnection>(*url_);
        holder->Begin(server::AccountStore::Mode::Write);
        static const server::SqlStatement kHold{"SELECT uid FROM accounts WHERE uid = $1 FOR UPDATE"};
        holder->Query(kHold, {int64_t{a["uid"].get<int>()}});  // the one account's row
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_REFUSED(Call("liantixiuling", a, "id=2"), 503, "storage_timeout");
    // Between the 300 ms deadline and the 3000 ms busy timeout: a slow machine still passes, while
    // a server that waited for the database would not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_SUCCESS(Call("curweapon", b));  // reads are not held
    EXPECT_EQ(client_->Get("/healthz").status, 200);
    // PostgreSQL locks only the row of account a. SQLite has one write lock for the whole
    // database, so there a write by b would be held as well.
    if (GetParam() == "postgresql") {
        EXPECT_SUCCESS(Call("liantixiuling", b, "id=2"));  // nor other accounts
    }
    holder->Rollback();
    holder.reset();
    // The worker may still be busy with the held write just after the release, so b's write is
    // tried up to 50 times, 100 ms apart. Its success also gives the abandoned write its chance to
    // land before account a is read.
    for (int i = 0; i < 50; ++i) {
        HttpResult r = Call("liantixiuling", b, "id=2");
        if (r.status == 200) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The write that was answered storage_timeout did not land later.
    EXPECT_EQ(Call("curliantixiuling", a).json["data"][1], 1);
    EXPECT_GE(Counter(*client_, "bladewave_storage_timeouts_total"), 1);
}

// The test below this line is included too: GoogleTest matches tests with their parameters when it
// starts up, not in the order of the file.
INSTANTIATE_TEST_SUITE_P(Db, TrustTest, ::testing::Values("sqlite", "postgresql"), DbName);

TEST_P(TrustTest, AnOldDesktopAccountMovesToItsNewNameOnce) {
    // An old desktop name is twelve hexadecimal digits, the new one 64 characters. The last case
    // uses a device name of another form, which must not move.
    const std::string old_name = "0A1B2C3D4E5F";
    const std::string new_name = std::string(64, 'c');
    nlohmann::json old = Login(old_name);  // made by an old client
    // Raises the level from 1 to 2, so that the moved account can be told from a new one by what
    // it holds and not only by its uid.
    EXPECT_SUCCESS(Call("liantixiuling", old, "id=2"));
    auto login = [&](const std::string& account, const std::string& device) {
        return client_->Get("/vekt/login?channel=0&version=1.0&platform=PC&account=" + account + "&device=" + device)
            .json;
    };
    nlohmann::json moved = login(new_name, old_name);
    EXPECT_EQ(moved["uid"], old["uid"]);
    EXPECT_EQ(Call("curliantixiuling", moved).json["data"][1], 2);  // with what it had
    // By now the account is found under its new name, so sending the old one along again has
    // nothing left to move.
    EXPECT_EQ(login(new_name, old_name)["uid"], old["uid"]);        // and again, nothing moves twice
    // The hardware address no longer opens it: whoever sends it now gets a new account.
    EXPECT_NE(Login(old_name)["uid"], old["uid"]);
    // Only an old desktop name moves, and only to a name that is free.
    nlohmann::json other = Login("android-serial");
    EXPECT_NE(login(std::string(64, 'd'), "android-serial")["uid"], other["uid"]);
}
