// Verified wins over real HTTP on SQLite and PostgreSQL: tickets, the
// record's report and its refusals, the body's limits, and the plain
// report's rules (refused while verification is on, timed while it is off).
#include "ApiFixture.h"

#include <regex>
#include <thread>

class VerifyTest : public ApiFixture {
protected:
    struct Ticket {
        std::string id, seed;
    };
    Ticket NewTicket(const nlohmann::json& login, int level) {
        HttpResult r = Call("battleticket", login, "level=" + std::to_string(level));
        EXPECT_SUCCESS(r);
        return {r.json.value("ticket", ""), r.json.value("seed", "")};
    }
    // `login` with the session of `other`: well formed, not this account's.
    static nlohmann::json WithSessionOf(nlohmann::json login, const nlohmann::json& other) {
        login["session"] = other["session"];
        return login;
    }
    static std::string RecordTarget(const nlohmann::json& login, int level, const std::string& ticket) {
        return "/vekt/levelpassedrecord?" + Credentials(login, "level=" + std::to_string(level) + "&ticket=" + ticket);
    }
    // A POST on a fresh connection; `headers` are more whole lines.
    HttpResult Post(const std::string& target, const std::string& body, const std::string& headers = "") {
        std::string bytes = "POST " + target +
                            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                            "Content-Type: application/octet-stream\r\n" +
                            headers;
        if (headers.find("Transfer-Encoding") == std::string::npos)
            bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return Parse(HttpClient::Raw(server_->Port(), bytes + "\r\n" + body, 10000));
    }
    HttpResult Report(const nlohmann::json& login, int level, const Ticket& t, const std::string& action,
                      const std::string& arg = "") {
        return Post(RecordTarget(login, level, t.id), action + " " + t.seed + " " + std::to_string(level) + " " + arg);
    }
    static HttpResult Parse(const std::string& reply) {
        HttpResult r;
        if (reply.size() < 12) return r;
        r.status = std::stoi(reply.substr(9, 3));
        size_t end = reply.find("\r\n\r\n");
        if (end != std::string::npos) r.body = reply.substr(end + 4);
        r.json = nlohmann::json::parse(r.body, nullptr, false);
        return r;
    }
    // Everything a refusal must leave as it was: the account's replies and its ledger.
    std::string Snapshot(const nlohmann::json& login) {
        std::string s;
        for (const char* e : {"curliantixiuling", "curweapon", "curskill"}) s += Call(e, login).body;
        s += Call("chengjiu", login, "kills=0").body;
        auto db = server::AccountDatabase::Open(*url_, {});
        db->Connect()->Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
            s += " ledger rows: " + std::to_string(tx.GetLedger(login["uid"].get<int>()).size());
            return true;
        });
        return s;
    }
};

TEST_P(VerifyTest, AVerifiedWinIsPaidAsThePlainReportIsAndCountsItsKills) {
    nlohmann::json a = Login("verified"), plain = Login("plain");
    Ticket t = NewTicket(a, 2);
    EXPECT_TRUE(std::regex_match(t.id, std::regex("[A-Za-z0-9_-]{1,64}"))) << t.id;
    EXPECT_TRUE(std::regex_match(t.seed, std::regex("[0-9]{1,20}"))) << t.seed;
    Ticket other = NewTicket(a, 2);  // a new ticket: a new seed, and the old one stays good
    EXPECT_NE(other.id, t.id);
    EXPECT_NE(other.seed, t.seed);

    HttpResult won = Report(a, 2, t, "win", "7");
    EXPECT_SUCCESS(won);
    // The same reply as the plain report of the same win.
    EXPECT_EQ(won.body, Call("levelpassed", plain, "level=2").body);
    EXPECT_EQ(won.json["CurChapterLv"], 2);
    EXPECT_EQ(Call("chengjiu", a, "kills=0").json["counters"]["KillEnemyCount"], 7);
    EXPECT_EQ(Call("chengjiu", plain, "kills=0").json["counters"]["KillEnemyCount"], 0);
    // The older ticket of the same battle chapter was not voided by the newer one.
    EXPECT_SUCCESS(Report(a, 2, other, "win", "100"));  // an earlier chapter won again; kills capped at one battle's
    EXPECT_EQ(Call("chengjiu", a, "kills=0").json["counters"]["KillEnemyCount"], 7 + 12);

    // The ledger names the endpoint.
    auto db = server::AccountDatabase::Open(*url_, {});
    size_t rows = 0;
    db->Connect()->Run(server::AccountStore::Mode::Read, [&](server::AccountTx& tx) {
        for (const auto& e : tx.GetLedger(a["uid"].get<int>())) rows += e.endpoint == "levelpassedrecord";
        return true;
    });
    EXPECT_GT(rows, 0u);
    EXPECT_NE(client_->Get("/metrics").body.find("bladewave_verifications_total{verdict=\"win\"} 2"),
              std::string::npos);
}

TEST_P(VerifyTest, ARefusedReportChangesNothing) {
    server::Config config = TestConfig();
    config.ticket_seconds = 60;
    config.max_record_bytes = 1000;
    Start(config);
    nlohmann::json a = Login("careful"), b = Login("bystander");
    Ticket mine = NewTicket(a, 2), theirs = NewTicket(b, 2);
    const std::string before = Snapshot(a);
    struct Case {
        std::string target, body;
        int status;
        const char* code;
    };
    const std::string good = "win " + mine.seed + " 2 7";
    const Case cases[] = {
        {RecordTarget(a, 2, "no-such-ticket"), good, 400, "unknown_ticket"},
        {RecordTarget(a, 2, theirs.id), "win " + theirs.seed + " 2 7", 400, "unknown_ticket"},
        {RecordTarget(a, 2, "not.a.ticket"), good, 400, "unknown_ticket"},
        {RecordTarget(a, 1, mine.id), "win " + mine.seed + " 1 7", 400, "ticket_level"},
        {RecordTarget(a, 2, mine.id), "win 12345 2 7", 400, "record_mismatch"},
        {RecordTarget(a, 2, mine.id), "refuse " + mine.seed + " 2 record_not_won", 400, "record_not_won"},
        {RecordTarget(a, 2, mine.id), "refuse " + mine.seed + " 2 record_diverged", 400, "record_diverged"},
        {RecordTarget(a, 2, mine.id), "refuse " + mine.seed + " 2 something_else", 503, "verifier_unavailable"},
        {RecordTarget(a, 2, mine.id), "crash " + mine.seed + " 2", 503, "verifier_unavailable"},
        {RecordTarget(a, 2, mine.id), "", 400, "record_malformed"},
        {RecordTarget(a, 2, mine.id), good + std::string(1000, ' '), 413, "record_too_large"},
        {RecordTarget(a, 9, mine.id), good, 400, "bad_level"},
        {RecordTarget(a, 2, mine.id) + "&extra=1", good, 400, "bad_parameters"},
        {RecordTarget(WithSessionOf(a, b), 2, mine.id), good, 401, "bad_session"},
    };
    for (const auto& c : cases) EXPECT_REFUSED(Post(c.target, c.body), c.status, c.code) << c.target << " " << c.body;
    EXPECT_REFUSED(client_->Get(RecordTarget(a, 2, mine.id)), 405, "method_not_allowed");
    EXPECT_EQ(Snapshot(a), before);

    // None of them used the ticket up; the good report does, once.
    EXPECT_SUCCESS(Post(RecordTarget(a, 2, mine.id), good));
    const std::string after = Snapshot(a);
    EXPECT_REFUSED(Post(RecordTarget(a, 2, mine.id), good), 409, "ticket_used");
    EXPECT_EQ(Snapshot(a), after);

    // A ticket lasts its time, and no longer.
    Ticket late = NewTicket(a, 2);
    server_->AdvanceClock(61 * 1000);
    EXPECT_REFUSED(Report(a, 2, late, "win", "7"), 400, "unknown_ticket");
    EXPECT_EQ(Snapshot(a), after);
}

TEST_P(VerifyTest, AnAccountKeepsItsNewestTicketsOnly) {
    server::Config config = TestConfig();
    config.max_open_tickets = 2;
    Start(config);
    nlohmann::json a = Login("hoarder");
    std::vector<Ticket> t;
    for (int i = 0; i < 3; ++i) {
        t.push_back(NewTicket(a, 2));
        server_->AdvanceClock(1);
    }
    EXPECT_REFUSED(Report(a, 2, t[0], "win", "1"), 400, "unknown_ticket");
    EXPECT_SUCCESS(Report(a, 2, t[1], "win", "1"));
    EXPECT_SUCCESS(Report(a, 2, t[2], "win", "1"));
    // The operator's delete takes its tickets and passes along.
    auto db = server::AccountDatabase::Open(*url_, {});
    bool deleted = false;
    db->Connect()->Run(server::AccountStore::Mode::Write, [&](server::AccountTx& tx) {
        deleted = tx.DeleteAccount(a["uid"].get<int>());
        return deleted;
    });
    EXPECT_TRUE(deleted);
}

TEST_P(VerifyTest, TwoReportsOfOneTicketAtOncePayOnce) {
    nlohmann::json a = Login("twice");
    Ticket t = NewTicket(a, 2);
    // Both pass the ticket's check before either is granted: the replay takes a while.
    HttpResult r[2];
    std::thread one([&] { r[0] = Report(a, 2, t, "slow", "300"); });
    std::thread two([&] { r[1] = Report(a, 2, t, "slow", "300"); });
    one.join();
    two.join();
    int won = 0, refused = 0;
    for (const auto& x : r) {
        won += x.json.value("success", "") == "success";
        refused += IsRefusal(x, 409, "ticket_used") ? 1 : 0;
    }
    EXPECT_EQ(won, 1) << r[0].body << " " << r[1].body;
    EXPECT_EQ(refused, 1) << r[0].body << " " << r[1].body;
    // One first clear's souls and kills, not a replay's on top.
    HttpResult progress = Call("chengjiu", a, "kills=0");
    EXPECT_EQ(progress.json["counters"]["KillEnemyCount"], 7);
    nlohmann::json weapon = Call("weapon", a, "id=1").json;  // 100 souls of the 250
    EXPECT_EQ(weapon["LingHun"], 150);
}

TEST_P(VerifyTest, TheRecordsBodyIsTakenByLengthOrChunkedWithinItsLimitAndNowhereElse) {
    server::Config config = TestConfig();
    config.max_record_bytes = 2000;
    Start(config);
    nlohmann::json a = Login("bodies");
    Ticket t = NewTicket(a, 2);
    const std::string record = "win " + t.seed + " 2 7 " + std::string(1500, 'x');
    auto chunked = [](const std::string& body) {
        std::string out;
        for (size_t at = 0; at < body.size(); at += 700) {
            std::string part = body.substr(at, 700);
            char size[16];
            std::snprintf(size, sizeof size, "%zx", part.size());
            out += std::string(size) + "\r\n" + part + "\r\n";
        }
        return out + "0\r\n\r\n";
    };
    const std::string te = "Transfer-Encoding: chunked\r\n";
    // Over the limit by length (said up front) or by chunks.
    EXPECT_REFUSED(Post(RecordTarget(a, 2, t.id), record + std::string(600, 'x')), 413, "record_too_large");
    EXPECT_REFUSED(Post(RecordTarget(a, 2, t.id), chunked(record + std::string(600, 'x')), te), 413,
                   "record_too_large");
    // Codings other than plain chunked are not taken.
    EXPECT_REFUSED(Post(RecordTarget(a, 2, t.id), chunked(record), "Transfer-Encoding: gzip, chunked\r\n"), 400,
                   "bad_transfer_encoding");
    // A client that waits for "100 Continue" gets it.
    std::string waiting = HttpClient::Raw(server_->Port(),
                                          "POST " + RecordTarget(a, 2, t.id) +
                                              " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                                              "Content-Length: 5\r\n\r\n",
                                          500);
    EXPECT_EQ(waiting.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
    // Within it, chunked.
    EXPECT_SUCCESS(Post(RecordTarget(a, 2, t.id), chunked(record), te));
    // A request after a body on the same connection is a request of its own.
    std::string two =
        HttpClient::Raw(server_->Port(), "POST " + RecordTarget(a, 2, "gone") +
                                             " HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nwin "
                                             "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(two.substr(0, 12), "HTTP/1.1 400") << two;
    EXPECT_NE(two.find("unknown_ticket"), std::string::npos) << two;
    EXPECT_NE(two.find("HTTP/1.1 200 OK"), std::string::npos) << two;
    // Every other path still takes no body, and no POST.
    const uint16_t port = server_->Port();
    std::string get_with_body =
        HttpClient::Raw(port, "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(get_with_body.substr(0, 12), "HTTP/1.1 413") << get_with_body;
    EXPECT_NE(get_with_body.find("body_not_allowed"), std::string::npos);
    std::string post_elsewhere = HttpClient::Raw(port, "POST /vekt/levelpassed?" + Credentials(a, "level=2") +
                                                           " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(post_elsewhere.substr(0, 12), "HTTP/1.1 405") << post_elsewhere;
    std::string chunked_elsewhere =
        HttpClient::Raw(port, "POST /healthz HTTP/1.1\r\nHost: x\r\n" + te + "\r\n0\r\n\r\n");
    EXPECT_EQ(chunked_elsewhere.substr(0, 12), "HTTP/1.1 400") << chunked_elsewhere;
}

TEST_P(VerifyTest, WhileVerificationIsOnThePlainReportIsRefused) {
    server::Config config = TestConfig();
    config.verify_enabled = true;
    Start(config);
    nlohmann::json a = Login("proven");
    const std::string before = Snapshot(a);
    EXPECT_REFUSED(Call("levelpassed", a, "level=2"), 403, "record_required");
    EXPECT_EQ(Snapshot(a), before);
    EXPECT_SUCCESS(Report(a, 2, NewTicket(a, 2), "win", "3"));
}

// Chapter 1 plays wave 1: 4 enemies 2.5 s apart after a first wait of
// 2.5 s, so its shortest win is 10 s; chapter 2 adds wave 2's 4 enemies
// 1 s apart: 2.5 + 4 × 2.5 + 3 × 1 = 15.5 s.
TEST_P(VerifyTest, WhileVerificationIsOffAPlainPassWaitsForTheShortestBattle) {
    ConfigTables tables = TestTables();
    tables.RushEnemyJson.data[0]->rushspeed = 2.5f;
    tables.RushEnemyJson.data[1]->rushspeed = 1.0f;
    tables.RushEnemyJson.data[2]->rushspeed = 1.0f;
    Start(TestConfig(), 4, tables);
    nlohmann::json a = Login("quick");
    const std::string before = Snapshot(a);
    std::string raw = HttpClient::Raw(server_->Port(), "GET /vekt/levelpassed?" + Credentials(a, "level=2") +
                                                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(raw.substr(0, 12), "HTTP/1.1 429") << raw;
    EXPECT_NE(raw.find("Retry-After: 10\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("\"code\":\"pass_too_soon\""), std::string::npos) << raw;
    server_->AdvanceClock(9500);
    EXPECT_REFUSED(Call("levelpassed", a, "level=2"), 429, "pass_too_soon");
    EXPECT_EQ(Snapshot(a), before);
    server_->AdvanceClock(500);
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));  // a battle's worth of time: paid, chapter 2 opens

    // Once per battle: the next pass needs chapter 2's whole shortest battle again.
    EXPECT_REFUSED(Call("levelpassed", a, "level=2"), 429, "pass_too_soon");
    server_->AdvanceClock(14000);
    EXPECT_REFUSED(Call("levelpassed", a, "level=2"), 429, "pass_too_soon");
    server_->AdvanceClock(1000);
    EXPECT_SUCCESS(Call("levelpassed", a, "level=2"));
    // A new login starts the time again: it opens no battle sooner.
    server_->AdvanceClock(15000);
    a = Login("quick");
    EXPECT_REFUSED(Call("levelpassed", a, "level=2"), 429, "pass_too_soon");
    // A verified win needs no wait.
    EXPECT_SUCCESS(Report(a, 2, NewTicket(a, 2), "win", "3"));
}

INSTANTIATE_TEST_SUITE_P(Db, VerifyTest, ::testing::Values("sqlite", "postgresql"), DbName);
