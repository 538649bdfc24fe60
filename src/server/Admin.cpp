/*
 * Carries out one operator command on the account database and returns the exit code. Account
 * commands open the database, which brings its schema up to date, and do their work in one
 * transaction of one store. A helper gives up by throwing Failure; the transaction then rolls back
 * and RunAdmin prints the reason. Backup and restore branch off earlier and work on the SQLite
 * file itself or start PostgreSQL's own tools.
 */
#include "server/Admin.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>

#include "server/AccountDatabase.h"
#include "server/JsonWriter.h"
#include "server/LedgerTx.h"
#include "server/Migrations.h"
#include "server/Query.h"
#include "server/SqliteConnection.h"

namespace server {

const char* const kAdminUsage =
    "usage: bladewave-admin [--db URL] [--config FILE] COMMAND\n"
    "  show --uid UID | --device NAME   the account, its balances and its ledger\n"
    "  set UID WHAT VALUE               correct a balance (Gold, LingShi, LingHun, CurChapterLv,\n"
    "                                   fragment:ID); the change is a ledger row of endpoint \"admin\"\n"
    "  ban UID [REASON]                 refuse the account's logins and end its session\n"
    "  unban UID\n"
    "  export UID                       the account and its ledger as JSON\n"
    "  delete UID --yes                 remove the account and everything kept about it\n"
    "  backup FILE                      a copy of the whole database (SQLite: online backup;\n"
    "                                   PostgreSQL: pg_dump --format=custom)\n"
    "  restore FILE --yes               replace the database with a backup (PostgreSQL: pg_restore)\n"
    "  PostgreSQL only: --print shows the pg_dump/pg_restore command instead of running it;\n"
    "  --pg-bin DIR names the folder of pg_dump and pg_restore (default: the PATH)\n";

namespace {

using Mode = AccountStore::Mode;

// How a command gives up. The code becomes the exit code: 1 when the work could not be done, 2
// when the command was written wrongly, which also prints the usage. It is not a std::exception,
// so RunAdmin catches it separately.
struct Failure {
    int code;
    std::string what;
};

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Gives UTC in whole seconds and drops the milliseconds: 1500 becomes "1970-01-01T00:00:01Z".
std::string Iso(int64_t ms) {
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string AdminRequestId() {
    static const char* kDigits = "0123456789abcdef";
    uint64_t v = std::mt19937_64{std::random_device{}()}();
    std::string id(16, '0');
    // Fills the id from the right, four bits a turn, so a small value keeps its leading zeros: 47
    // ends in "2f" after fourteen zeros.
    for (int i = 15; i >= 0; --i, v >>= 4) id[static_cast<size_t>(i)] = kDigits[v & 15];
    return id;
}

int32_t ParseUid(const std::string& s) {
    // The upper bound is the largest int32, so the cast below cannot lose anything; "0" is refused
    // as a uid.
    auto v = Query::ParseInteger(s, 1, std::numeric_limits<int32_t>::max());
    if (!v) throw Failure{2, "not a uid: " + s};
    return static_cast<int32_t>(*v);
}

// The account of --uid or --device; throws when there is none.
int32_t FindAccount(AccountTx& tx, const std::vector<std::string>& args, size_t at) {
    // `at` is the index of the option, which must be followed by exactly one value: with `at` 1,
    // "show --uid 7" has the three words needed. The reads of args[at] and args[at + 1] below rely
    // on this check.
    if (args.size() != at + 2) throw Failure{2, "name the account: --uid UID or --device NAME"};
    if (args[at] == "--uid") {
        int32_t uid = ParseUid(args[at + 1]);
        // The device lookup serves as the test that the account exists; it takes no lock, which
        // suits the read transaction of "show".
        if (!tx.GetDevice(uid)) throw Failure{1, "no account " + std::to_string(uid)};
        return uid;
    }
    if (args[at] == "--device") {
        auto uid = tx.FindAccount(args[at + 1]);
        if (!uid) throw Failure{1, "no account of device \"" + args[at + 1] + "\""};
        return *uid;
    }
    throw Failure{2, "name the account: --uid UID or --device NAME"};
}

int32_t ExistingUid(AccountTx& tx, const std::string& text) {
    int32_t uid = ParseUid(text);
    // Locking both proves that the account exists and holds its row until the transaction ends, so
    // a server request for the same account cannot slip in between the reads and writes that
    // follow.
    if (!tx.LockAccount(uid)) throw Failure{1, "no account " + std::to_string(uid)};
    return uid;
}

void Show(AccountTx& tx, int32_t uid, std::ostream& out) {
    // The caller has checked that the account exists; value() throws if it has no role.
    auto role = tx.GetRole(uid).value();
    out << "account " << uid << ", device \"" << tx.GetDevice(uid).value_or("") << "\"\n";
    out << "Gold " << role.Gold << ", LingShi " << role.LingShi << ", LingHun " << role.LingHun << ", CurChapterLv "
        << role.CurChapterLv << "\n";
    out << "fragments:";
    for (const auto& f : tx.GetFragments(uid)) out << " " << f.id << "x" << f.num;
    out << "\n";
    auto ban = tx.GetBan(uid);
    out << "banned: " << (ban ? *ban : std::string("no")) << "\n";
    auto ledger = tx.GetLedger(uid);
    out << "ledger (" << ledger.size() << " rows):\n";
    for (const auto& e : ledger)
        out << "  " << e.id << "  " << Iso(e.time_ms) << "  " << e.endpoint << "  " << e.request << "  " << e.what
            << "  " << e.before << " -> " << e.after << "\n";
}

void Export(AccountTx& tx, int32_t uid, std::ostream& out) {
    // Only bare members go into the writer, with no outer object begun; the enclosing braces are
    // added when it is printed.
    JsonWriter j;
    j.Key("uid").Int(uid).Key("device").String(tx.GetDevice(uid).value_or(""));
    j.Key("role").Record(tx.GetRole(uid).value());
    j.Key("attributes").BeginArray();
    for (const auto& [id, level] : tx.GetAttributes(uid))
        j.BeginObject().Key("id").Int(id).Key("level").Int(level).EndObject();
    j.EndArray();
    j.Key("weapons").List(tx.GetWeapons(uid));
    j.Key("skills").List(tx.GetSkills(uid));
    j.Key("fragments").List(tx.GetFragments(uid));
    j.Key("counters").BeginObject();
    for (const auto& [name, value] : tx.GetCounters(uid)) j.Key(name).Int(value);
    j.EndObject();
    j.Key("achievement_steps").BeginArray();
    for (const auto& [type, step] : tx.GetAchievementSteps(uid))
        j.BeginObject().Key("type").Int(type).Key("step").Int(step).EndObject();
    j.EndArray();
    auto ban = tx.GetBan(uid);
    j.Key("banned").Bool(ban.has_value());
    // The reason is written only for a banned account, so a reader of the JSON should look at
    // "banned" first.
    if (ban) j.Key("ban_reason").String(*ban);
    j.Key("ledger").BeginArray();
    for (const auto& e : tx.GetLedger(uid))
        j.BeginObject()
            .Key("id")
            .Int(e.id)
            .Key("what")
            .String(e.what)
            .Key("before")
            .Int(e.before)
            .Key("after")
            .Int(e.after)
            .Key("endpoint")
            .String(e.endpoint)
            .Key("request")
            .String(e.request)
            .Key("time_ms")
            .Int(e.time_ms)
            .EndObject();
    j.EndArray();
    out << "{" << j.Members() << "}\n";
}

// An operator's correction, through the ledger like every other change.
void Set(AccountTx& raw, const std::vector<std::string>& args, std::ostream& out) {
    if (args.size() != 4) throw Failure{2, "set UID WHAT VALUE"};
    // From here on reads and writes go through the ledger wrapper, which is given the endpoint
    // "admin", a fresh request id and the time for its rows. A change made on `raw` would bypass
    // it.
    LedgerTx tx(raw, LedgerSource{"admin", AdminRequestId(), NowMs()});
    int32_t uid = ExistingUid(tx, args[1]);
    const std::string& what = args[2];
    auto value = Query::ParseInteger(args[3], 0, std::numeric_limits<int32_t>::max());
    if (!value) throw Failure{2, "VALUE must be 0 to 2147483647, got " + args[3]};
    const int32_t v = static_cast<int32_t>(*value);
    auto role = tx.GetRole(uid).value();
    int32_t before = 0;
    if (what == "Gold" || what == "LingShi" || what == "LingHun" || what == "CurChapterLv") {
        // The reference binds to the chosen field, so one piece of code serves all four names. The
        // last arm can only be CurChapterLv, since the condition above lets no other name in.
        int32_t& field = what == "Gold"      ? role.Gold
                         : what == "LingShi" ? role.LingShi
                         : what == "LingHun" ? role.LingHun
                                             : role.CurChapterLv;
        // Comparing addresses tells which field was chosen: 0 is allowed for a balance but not for
        // the chapter.
        if (&field == &role.CurChapterLv && v < 1) throw Failure{2, "CurChapterLv starts at 1"};
        before = field;
        field = v;
        // The whole role is written back, so its other fields must be the ones read under the
        // lock.
        tx.PutRole(uid, role);
    } else if (what.rfind("fragment:", 0) == 0) {
        // 9 is the length of "fragment:", so "fragment:12" gives the id 12.
        auto id = Query::ParseInteger(what.substr(9), 1, std::numeric_limits<int32_t>::max());
        if (!id) throw Failure{2, "fragment:ID wants a fragment id, got " + what};
        // When the account has no entry for this fragment, `before` stays 0.
        for (const auto& f : tx.GetFragments(uid))
            if (f.id == *id) before = f.num;
        tx.PutFragment(uid, FragmentsItem{static_cast<int32_t>(*id), v});
    } else {
        throw Failure{2, "WHAT is Gold, LingShi, LingHun, CurChapterLv or fragment:ID, got " + what};
    }
    // Must come before the transaction ends, so that the new value and its ledger row are
    // committed or dropped together.
    tx.Flush();
    out << "account " << uid << ": " << what << " " << before << " -> " << v << "\n";
}

void Ban(AccountTx& tx, const std::vector<std::string>& args, bool ban, std::ostream& out) {
    // A ban may carry any number of words as its reason; an unban takes the uid and nothing else.
    if (args.size() < 2 || (!ban && args.size() != 2)) throw Failure{2, ban ? "ban UID [REASON]" : "unban UID"};
    int32_t uid = ExistingUid(tx, args[1]);
    std::string reason;
    // Joins the remaining words with single spaces, so a reason needs no quotes: "ban 7 sold gold"
    // stores "sold gold".
    for (size_t i = 2; i < args.size(); ++i) reason += (reason.empty() ? "" : " ") + args[i];
    if (reason.empty()) reason = "banned by the operator";
    // An empty optional lifts the ban. The time is passed in seconds, unlike the milliseconds of
    // the ledger.
    tx.PutBan(uid, ban ? std::optional<std::string>(reason) : std::nullopt, NowMs() / 1000);
    if (ban) {
        // The session in use ends now: the next request asks for a login, which is refused.
        if (auto s = tx.GetSession(uid)) {
            // AccountTx has no call to remove a session, so its end is moved back to the epoch
            // instead; an account without a session is skipped.
            s->expires_at = 0;
            tx.PutSession(uid, *s);
        }
        out << "account " << uid << " banned: " << reason << "\n";
    } else {
        out << "account " << uid << " may log in again\n";
    }
}

// PostgreSQL's own tools, run without a shell; the password goes in their
// environment, not on the command line that every user of the machine sees.
struct PgCommand {
    std::string url_without_password;
    std::string password;
};

// Turns "p%40w" into "p@w". A '%' that is not followed by two hex digits is kept as it is, so
// "50%" stays "50%".
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The length test comes first so that both digits exist, and the casts are needed because
        // isxdigit is undefined for a negative char. After these checks stoi cannot fail.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Takes the password out of the user part of a URL: after the scheme, "u:p%40w@h/db" gives the
// password "p@w" and leaves "u@h/db". A URL without a password comes back unchanged.
PgCommand SplitPassword(const std::string& url) {
    PgCommand c{url, ""};
    size_t scheme = url.find("://");
    if (scheme == std::string::npos) return c;
    size_t start = scheme + 3;
    size_t slash = url.find('/', start);
    // Searches backwards from the first slash after the host, so an '@' in the path is not taken
    // for the end of the user part.
    size_t at = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < start) return c;
    size_t colon = url.find(':', start);
    // A colon behind the '@' belongs to the port, as in "u@h:5432/db", so there is no password to
    // take out.
    if (colon == std::string::npos || colon > at) return c;
    c.password = PercentDecode(url.substr(colon + 1, at - colon - 1));
    c.url_without_password = url.substr(0, colon) + url.substr(at);
    return c;
}

int RunTool(const std::vector<std::string>& argv, const std::string& password, bool print_only, std::ostream& out) {
    // The quotes around an argument with a space are only for this printed line; the tool gets
    // each argument as it is.
    for (const auto& a : argv) out << (a.find(' ') == std::string::npos ? a : "'" + a + "'") << " ";
    out << "\n";
    if (print_only) {
        if (!password.empty()) out << "(with the URL's password in PGPASSWORD)\n";
        return 0;
    }
    // Empties the buffer before the tool starts, so the command line appears ahead of the tool's
    // own output.
    out.flush();
    pid_t pid = fork();
    if (pid < 0) throw Failure{1, "cannot start " + argv[0]};
    if (pid == 0) {
        // Set in the child only; this program's own environment stays as it was.
        if (!password.empty()) setenv("PGPASSWORD", password.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null pointer. It searches the PATH only when
        // the name has no slash, so a folder given with --pg-bin is used directly.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp failed. 127 is the shell's customary code for a missing
        // command, and the parent reports it as "not found". _exit ends the child without running
        // the exit handlers or flushing the stdio buffers it copied from the parent.
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait before the tool has ended, so it is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A tool killed by a signal has no exit status and counts as failed too, so WIFEXITED is asked
    // before WEXITSTATUS.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw Failure{1, argv[0] + " failed" + (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " (not found)" : "")};
    return 0;
}

// The schema version of an SQLite file: it must be an account database no newer than this program.
void CheckBackupFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) throw Failure{1, "no backup file " + path};
    int version = 0;
    try {
        SqliteConnection db(path, "NORMAL", 1000);
        db.Begin(Mode::Read);
        // An empty table gives version 0 through COALESCE and is refused below. A file without
        // this table makes the query throw, which leads to the same message.
        static const SqlStatement kVersion{"SELECT COALESCE(MAX(version), 0) FROM schema_migrations"};
        version = static_cast<int>(db.Query(kVersion, {}).Int(0, 0));
        db.Rollback();
    } catch (const StorageError&) {
        throw Failure{1, path + " is not a backup of the account database"};
    }
    if (version < 1) throw Failure{1, path + " is not a backup of the account database"};
    // Migrations only lead forward, so a newer schema is refused here, while an older one passes
    // and is migrated after the copy.
    if (version > Migrations::Latest())
        throw Failure{1, path + " has schema version " + std::to_string(version) + ", newer than this program's"};
}

int Backup(const std::string& url, const std::vector<std::string>& args, bool restore, std::ostream& out) {
    std::vector<std::string> rest;
    bool yes = false, print = false;
    std::string pg_bin;
    // Starts behind the command word. Options may stand before or after the file name; whatever is
    // not taken as an option lands in `rest`, which must end up holding one name.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--yes") yes = true;
        else if (args[i] == "--print") print = true;
        else if (args[i] == "--pg-bin" && i + 1 < args.size()) pg_bin = args[++i];
        else rest.push_back(args[i]);
    }
    if (rest.size() != 1) throw Failure{2, restore ? "restore FILE --yes" : "backup FILE"};
    const std::string& file = rest[0];
    const bool pg = url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
    if (restore && !yes && !print) throw Failure{2, "restore replaces every account: add --yes"};
    if (!restore && std::filesystem::exists(file)) throw Failure{1, file + " exists; back up to a new file"};
    if (pg) {
        PgCommand c = SplitPassword(url);
        std::string dir = pg_bin.empty() ? "" : pg_bin + "/";
        if (!restore)
            return RunTool({dir + "pg_dump", "--format=custom", "--file=" + file, "--dbname=" + c.url_without_password},
                           c.password, print, out);
        // Existing objects are dropped first, without an error for those that are absent. As
        // everything is one transaction that stops at the first error, a failed restore leaves the
        // database as it was.
        return RunTool({dir + "pg_restore", "--clean", "--if-exists", "--no-owner", "--single-transaction",
                        "--exit-on-error", "--dbname=" + c.url_without_password, file},
                       c.password, print, out);
    }
    if (url.rfind("sqlite:", 0) != 0) throw Failure{1, "backup and restore need an SQLite or PostgreSQL database"};
    const std::string db = url.substr(7);
    if (!restore) {
        // Into a file of its own first, so that a failed copy leaves no half backup behind.
        std::string part = file + ".part";
        // Clears what an interrupted earlier run may have left; removing a file that is absent is
        // no error.
        std::filesystem::remove(part);
        try {
            SqliteCopy(db, part, 5000);
        } catch (...) {
            std::filesystem::remove(part);
            throw;
        }
        // The part file lies in the same folder, so the finished backup gets its name in one step,
        // without a second copy.
        std::filesystem::rename(part, file);
        out << "backed up " << db << " to " << file << "\n";
        return 0;
    }
    // Comes before the copy because the copy replaces the live database: a wrong file must be
    // refused while the accounts are still untouched.
    CheckBackupFile(file);
    SqliteCopy(file, db, 5000);
    // A backup of an older schema is brought up to this server's.
    AccountDatabase::Open(url, {});
    out << "restored " << db << " from " << file << "\n";
    return 0;
}

}  // namespace

int RunAdmin(const std::string& url, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.empty()) throw Failure{2, "no command"};
        const std::string& command = args[0];
        // Handled before the database is opened below, since opening runs the migrations and would
        // change the database ahead of the copy.
        if (command == "backup" || command == "restore") return Backup(url, args, command == "restore", out);
        auto db = AccountDatabase::Open(url, {});
        auto store = db->Connect();
        std::optional<Failure> failed;
        // Runs a command's body as one transaction. A Failure is caught inside and turned into
        // false, so the store rolls back in its normal way, and it is kept outside the body to be
        // thrown again afterwards.
        auto run = [&](Mode mode, const std::function<void(AccountTx&)>& body) {
            store->Run(mode, [&](AccountTx& tx) {
                // The store may run the body again after a lost race. Without this reset, a
                // failure of the earlier attempt would be reported although the repeated one
                // succeeded.
                failed.reset();
                try {
                    body(tx);
                    return true;
                } catch (const Failure& f) {
                    failed = f;
                    return false;
                }
            });
            // By now Run has returned, so the transaction is over before the failure reaches the
            // handler below.
            if (failed) throw *failed;
        };
        if (command == "show") {
            run(Mode::Read, [&](AccountTx& tx) { Show(tx, FindAccount(tx, args, 1), out); });
        } else if (command == "export") {
            if (args.size() != 2) throw Failure{2, "export UID"};
            run(Mode::Read, [&](AccountTx& tx) {
                int32_t uid = ParseUid(args[1]);
                // Checked here because Export takes the role and would otherwise fail with a
                // message that does not name the account.
                if (!tx.GetDevice(uid)) throw Failure{1, "no account " + args[1]};
                Export(tx, uid, out);
            });
        } else if (command == "set") {
            run(Mode::Write, [&](AccountTx& tx) { Set(tx, args, out); });
        } else if (command == "ban" || command == "unban") {
            run(Mode::Write, [&](AccountTx& tx) { Ban(tx, args, command == "ban", out); });
        } else if (command == "delete") {
            // The count is tested first, so args[2] exists when it is compared.
            if (args.size() != 3 || args[2] != "--yes") throw Failure{2, "delete UID --yes"};
            run(Mode::Write, [&](AccountTx& tx) {
                int32_t uid = ExistingUid(tx, args[1]);
                tx.DeleteAccount(uid);
                out << "deleted account " << uid << "\n";
            });
        } else {
            throw Failure{2, "unknown command " + command};
        }
        return 0;
    } catch (const Failure& f) {
        err << "bladewave-admin: " << f.what << "\n";
        if (f.code == 2) err << kAdminUsage;
        return f.code;
    } catch (const std::exception& e) {
        // Errors of the standard library, such as a rename that fails during a backup, end here
        // with code 1 and without the usage text.
        err << "bladewave-admin: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace server
