/*
 * Brings an account database on SQLite or PostgreSQL up to the newest schema. The macros hold the
 * SQL that both dialects share, Steps() puts it together into numbered scripts, and Apply runs
 * those that the database has not recorded yet. A step and its record are committed together, so
 * after a failure the earlier steps stay and the next Apply goes on from there.
 */
#include "server/Migrations.h"

#include <ctime>
#include <string>
#include <vector>

namespace server {

namespace {

// One schema version with its script for each dialect. A script may hold many statements, which is
// why Apply passes it to Script and not to Query.
struct Step {
    int version;
    const char* sqlite;
    const char* postgres;
};

// Role columns carry the role record's field names.
#define BW_ROLE_COLUMNS(INT, REAL)                  \
    "\"LingHun\" " INT                              \
    " NOT NULL DEFAULT 0 CHECK (\"LingHun\" >= 0)," \
    "\"TianCiQiYuanCount\" " INT                    \
    " NOT NULL DEFAULT 0,"                          \
    "\"Gold\" " INT                                 \
    " NOT NULL DEFAULT 0 CHECK (\"Gold\" >= 0),"    \
    "\"EeachExp\" " INT                             \
    " NOT NULL DEFAULT 0,"                          \
    "\"LingShi\" " INT                              \
    " NOT NULL DEFAULT 0 CHECK (\"LingShi\" >= 0)," \
    "\"BaseExp\" " INT                              \
    " NOT NULL DEFAULT 0,"                          \
    "\"EnemyAttackSpeed\" " REAL                    \
    " NOT NULL DEFAULT 0,"                          \
    "\"CurChapterLv\" " INT                         \
    " NOT NULL DEFAULT 1,"                          \
    "\"BaseCrt\" " REAL                             \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseExpBuf\" " REAL                          \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseAttack\" " INT                           \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseCD\" " REAL                              \
    " NOT NULL DEFAULT 0,"                          \
    "\"EnemyMoveSpeed\" " REAL                      \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseDefened\" " REAL                         \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseMiss\" " REAL                            \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseHp\" " INT                               \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseHealthy\" " INT                          \
    " NOT NULL DEFAULT 0,"                          \
    "\"GetDimondCount\" " INT                       \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseHealLv\" " INT                           \
    " NOT NULL DEFAULT 0,"                          \
    "\"BaseSpeed\" " REAL " NOT NULL DEFAULT 0"

// These tables refer to accounts, so they have to come after it in a script. The keys set how many
// rows an account can have: one session, one row per attribute, weapon or item, and one row per
// slot of a skill. The CHECKs make the database itself refuse a negative exp or num.
#define BW_CHILD_TABLES                                                                                   \
    "CREATE TABLE sessions (uid INTEGER PRIMARY KEY REFERENCES accounts(uid),"                            \
    " token_hash TEXT NOT NULL, login_time BIGINT NOT NULL, expires_at BIGINT NOT NULL);"                 \
    "CREATE TABLE attributes (uid INTEGER NOT NULL REFERENCES accounts(uid), attr_id INTEGER NOT NULL,"   \
    " level INTEGER NOT NULL, PRIMARY KEY (uid, attr_id));"                                               \
    "CREATE TABLE weapons (uid INTEGER NOT NULL REFERENCES accounts(uid), weapon_id INTEGER NOT NULL,"    \
    " lvl INTEGER NOT NULL, exp INTEGER NOT NULL CHECK (exp >= 0), unlocked INTEGER NOT NULL,"            \
    " used INTEGER NOT NULL, PRIMARY KEY (uid, weapon_id));"                                              \
    "CREATE TABLE skill_ranks (uid INTEGER NOT NULL REFERENCES accounts(uid), skill_id INTEGER NOT NULL," \
    " slot INTEGER NOT NULL, level INTEGER NOT NULL, PRIMARY KEY (uid, skill_id, slot));"                 \
    "CREATE TABLE fragments (uid INTEGER NOT NULL REFERENCES accounts(uid), item_id INTEGER NOT NULL,"    \
    " num INTEGER NOT NULL CHECK (num >= 0), PRIMARY KEY (uid, item_id));"

// The key (uid, trans_id) admits a transaction id once per account; two accounts may each hold the
// same id. The index leads to one account's views of a placement on a day without reading its
// other views.
#define BW_PROGRESS_TABLES                                                                              \
    "CREATE TABLE counters (uid INTEGER NOT NULL REFERENCES accounts(uid), name TEXT NOT NULL,"         \
    " value INTEGER NOT NULL CHECK (value >= 0), PRIMARY KEY (uid, name));"                             \
    "CREATE TABLE achievement_steps (uid INTEGER NOT NULL REFERENCES accounts(uid),"                    \
    " type INTEGER NOT NULL, step INTEGER NOT NULL, PRIMARY KEY (uid, type));"                          \
    "CREATE TABLE advert_views (uid INTEGER NOT NULL REFERENCES accounts(uid), trans_id TEXT NOT NULL," \
    " placement TEXT NOT NULL, day BIGINT NOT NULL, PRIMARY KEY (uid, trans_id));"                      \
    "CREATE INDEX advert_views_by_day ON advert_views (uid, placement, day);"

// ID is the type of the id column, which the dialects write differently, and INDEX is SQL placed
// right after the ledger table, so it can already name it. A ledger row has no foreign key to
// accounts, while a ban has one and is limited to one per account.
#define BW_LEDGER_TABLES(ID, INDEX)                                                              \
    "CREATE TABLE ledger (id " ID                                                                \
    ", uid INTEGER NOT NULL, what TEXT NOT NULL,"                                                \
    " before_value BIGINT NOT NULL, after_value BIGINT NOT NULL, endpoint TEXT NOT NULL,"        \
    " request_id TEXT NOT NULL, at_ms BIGINT NOT NULL);" INDEX                                   \
    "CREATE TABLE bans (uid INTEGER PRIMARY KEY REFERENCES accounts(uid), reason TEXT NOT NULL," \
    " banned_at BIGINT NOT NULL);"

// The accounts made before the ledger open it with what they hold, so that
// every account's rows explain its balance from nothing.
#define BW_OPENING_ROW(WHAT, VALUE, FROM, NOW)                                               \
    "INSERT INTO ledger (uid, what, before_value, after_value, endpoint, request_id, at_ms)" \
    " SELECT uid, " WHAT ", 0, " VALUE ", 'migration', '', " NOW " FROM " FROM " WHERE " VALUE " <> 0;"
// An account with 500 Gold gets the row 'Gold' from 0 to 500, and its weapon 3 at lvl 5 the row
// 'weapon:3' from 0 to 5; values of 0 get no row. The tables read here come from step 1, so this
// can only run after it. NOW has to be in milliseconds, the unit of at_ms: SQLite's whole seconds
// are multiplied, so 1700000000 becomes 1700000000000.
#define BW_OPENING_ROWS(NOW)                                                           \
    BW_OPENING_ROW("'Gold'", "\"Gold\"", "accounts", NOW)                              \
    BW_OPENING_ROW("'LingShi'", "\"LingShi\"", "accounts", NOW)                        \
    BW_OPENING_ROW("'LingHun'", "\"LingHun\"", "accounts", NOW)                        \
    BW_OPENING_ROW("'CurChapterLv'", "\"CurChapterLv\"", "accounts", NOW)              \
    BW_OPENING_ROW("'attribute:' || attr_id", "level", "attributes", NOW)              \
    BW_OPENING_ROW("'weapon:' || weapon_id", "lvl", "weapons", NOW)                    \
    BW_OPENING_ROW("'skill:' || skill_id || ':' || slot", "level", "skill_ranks", NOW) \
    BW_OPENING_ROW("'fragment:' || item_id", "num", "fragments", NOW)

// A ticket is found by its own text, and the index serves the search for one account's tickets by
// time. battle_passes has uid as its whole key, so it holds one time per account and not a
// history.
#define BW_BATTLE_TABLES                                                                                   \
    "CREATE TABLE battle_tickets (ticket TEXT PRIMARY KEY, uid INTEGER NOT NULL REFERENCES accounts(uid)," \
    " level INTEGER NOT NULL, seed TEXT NOT NULL, start_state TEXT NOT NULL, created_ms BIGINT NOT NULL,"  \
    " used INTEGER NOT NULL DEFAULT 0);"                                                                   \
    "CREATE INDEX battle_tickets_by_account ON battle_tickets (uid, created_ms);"                          \
    "CREATE TABLE battle_passes (uid INTEGER PRIMARY KEY REFERENCES accounts(uid),"                        \
    " passed_ms BIGINT NOT NULL);"

// Built once, at the first call. The versions must rise from entry to entry: Latest reads the last
// one, and Apply compares each with the highest recorded number. A database that has recorded a
// step does not run it again, so editing an old script changes new databases only; a change for
// existing ones needs a new step at the end.
const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {1,
         "CREATE TABLE accounts (uid INTEGER PRIMARY KEY AUTOINCREMENT, device TEXT NOT NULL UNIQUE,"
         " platform TEXT NOT NULL, created_at BIGINT NOT NULL," BW_ROLE_COLUMNS("INTEGER", "REAL") ");" BW_CHILD_TABLES,
         "CREATE TABLE accounts (uid INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
         " device TEXT NOT NULL UNIQUE, platform TEXT NOT NULL, created_at BIGINT NOT NULL," BW_ROLE_COLUMNS(
             "INTEGER", "REAL") ");" BW_CHILD_TABLES},
        // What the shop, the achievements and the adverts keep: progress
        // counters, the claimed achievement steps, and every rewarded advert
        // view by its transaction id (a repeated callback pays nothing).
        {2, BW_PROGRESS_TABLES, BW_PROGRESS_TABLES},
        // Every change of a balance or a level as a row (the account's
        // history, which explains its balance), and the operator's bans.
        // SQLite's ledger has no index by account: its one writer would
        // write the index's pages of every account in each group commit,
        // which cost a third of the write rate. Only the operator's tool
        // reads an account's rows, with one pass over the table.
        {3,
         BW_LEDGER_TABLES("INTEGER PRIMARY KEY", "") BW_OPENING_ROWS("CAST(strftime('%s', 'now') AS INTEGER) * 1000"),
         BW_LEDGER_TABLES("BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY",
                          "CREATE INDEX ledger_by_account ON ledger (uid, id);")
             BW_OPENING_ROWS("CAST(extract(epoch FROM now()) * 1000 AS BIGINT)")},
        // Battle tickets (the seed and the starting account of a battle whose
        // win comes with its record) and when each account's last pass was
        // accepted (the plain report's time rule).
        {4, BW_BATTLE_TABLES, BW_BATTLE_TABLES},
    };
    return steps;
}

#undef BW_ROLE_COLUMNS
#undef BW_BATTLE_TABLES
#undef BW_CHILD_TABLES
#undef BW_PROGRESS_TABLES
#undef BW_LEDGER_TABLES
#undef BW_OPENING_ROW
#undef BW_OPENING_ROWS

// MAX over an empty table is NULL; COALESCE turns it into 0, so that a new database starts with
// step 1.
const SqlStatement kCurrent{"SELECT COALESCE(MAX(version), 0) FROM schema_migrations"};
// version is the primary key, so recording a step twice fails and takes the whole transaction
// back. applied_at is in seconds, unlike the milliseconds of the ledger.
const SqlStatement kRecord{"INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)"};

}  // namespace

int Migrations::Latest() { return Steps().back().version; }

// Must be called outside a transaction, since it begins and ends its own. On a database that is
// already up to date it changes nothing.
void Migrations::Apply(SqlConnection& db) {
    const bool pg = db.Kind() == SqlConnection::Dialect::Postgres;
    // The version table gets its own transaction ahead of the loop, because every step begins by
    // reading it.
    db.Begin(AccountStore::Mode::Write);
    try {
        // CREATE TABLE IF NOT EXISTS can still fail on PostgreSQL when two sessions run it at the
        // same moment, so the lock comes first. It belongs to the transaction and is released by
        // the commit or the rollback. The steps below take the same number, so they wait for this
        // part too.
        if (pg) db.Script("SELECT pg_advisory_xact_lock(7305001)");
        db.Script(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at BIGINT NOT NULL)");
        db.Commit();
    } catch (...) {
        // Ends the transaction before the error goes on, so that the caller does not get the
        // connection back with one open.
        db.Rollback();
        throw;
    }
    for (const Step& step : Steps()) {
        db.Begin(AccountStore::Mode::Write);
        try {
            // One server migrates at a time; the others then find the step done.
            if (pg) db.Script("SELECT pg_advisory_xact_lock(7305001)");
            // Read again for each step and only under the lock: another server may have finished
            // this step since the last turn of the loop.
            SqlRows rows = db.Query(kCurrent, {});
            int current = static_cast<int>(rows.Int(0, 0));
            // Has to come before the test for a finished step, which a newer database would pass:
            // with 4 as the latest step, a database at 5 would look complete.
            if (current > Latest())
                throw StorageError("the database schema is version " + std::to_string(current) +
                                       ", newer than this server's " + std::to_string(Latest()),
                                   false);
            // A database at version 2 skips steps 1 and 2 and runs 3 and 4. Nothing was written,
            // so the rollback only ends the transaction and frees the lock.
            if (current >= step.version) {
                db.Rollback();
                continue;
            }
            // The script and its record share the transaction. Both databases can roll back CREATE
            // TABLE, so a step that fails halfway leaves neither tables nor a record.
            db.Script(pg ? step.postgres : step.sqlite);
            db.Query(kRecord, {int64_t{step.version}, int64_t{time(nullptr)}});
            db.Commit();
        } catch (...) {
            // The error for a newer database, thrown above, passes through here as well.
            db.Rollback();
            throw;
        }
    }
}

}  // namespace server
