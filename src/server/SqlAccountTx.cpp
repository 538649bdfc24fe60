/*
 * Reads and writes the rows of an account through parameterised SQL on a connection whose
 * transaction the caller has opened. Statements are constants or are built once on first use, and
 * each method binds its values and turns the text cells that come back into records. Reads, and
 * writes whose outcome matters, wait for an answer through Query; plain writes go through Send, so
 * their failure may show only at a later statement or the commit. LockAccount comes first in a
 * request: it fills locked_, from which role, session and attributes are then served, and their
 * Put methods keep that copy in step.
 */
#include "server/SqlAccountTx.h"

#include <algorithm>
#include <climits>

#include "server/RoleFields.h"

namespace server {

namespace {

// Gives the role columns in the order of RoleFields(), which AddRoleParams and RoleOf follow too,
// so a value meets its column by position alone. `table` is a prefix with its dot: "a." gives
// a."x", a."y". The quotes let a field name be an SQL keyword or hold capitals.
std::string RoleColumnList(const std::string& table = "") {
    std::string s;
    for (const auto& f : RoleFields()) {
        if (!s.empty()) s += ", ";
        s += table + "\"" + std::string(f.name) + "\"";
    }
    return s;
}

// Statements that name every role column, built once from the field list.
struct RoleStatements {
    // The SqlStatement members point into these strings, so the strings must stay unchanged, and
    // the object unmoved, for as long as a statement is used.
    std::string create_text, get_text, put_text, lock_text, lock_pg;
    SqlStatement create, get, put;
    // Locks the account's row and reads what a request of the account
    // reads next anyway, its session and its role: one statement for three.
    SqlStatement lock;

    RoleStatements() {
        std::string cols = RoleColumnList();
        std::string values = "$1, $2, $3";
        std::string sets;
        // $1 to $3 are device, platform and creation time, so the role fields begin at $4: with
        // five fields the last is $8.
        for (size_t n = 4; n < 4 + RoleFields().size(); ++n) values += ", $" + std::to_string(n);
        int k = 1;
        for (const auto& f : RoleFields()) {
            if (!sets.empty()) sets += ", ";
            // k is raised before use, so the first field gets $2; $1 is the uid in the WHERE
            // clause.
            sets += "\"" + std::string(f.name) + "\" = $" + std::to_string(++k);
        }
        create_text = "INSERT INTO accounts (device, platform, created_at, " + cols + ") VALUES (" + values +
                      ") ON CONFLICT (device) DO NOTHING RETURNING uid";
        get_text = "SELECT " + cols + " FROM accounts WHERE uid = $1";
        put_text = "UPDATE accounts SET " + sets + " WHERE uid = $1";
        // The LEFT JOIN keeps the account's row when it has no session. The leading 0 or 1 tells
        // that case apart from a session whose cells happen to be empty. LockAccount reads these
        // columns by position: flag 0, session 1 to 3, role from 4.
        lock_text = "SELECT CASE WHEN s.uid IS NULL THEN 0 ELSE 1 END, s.token_hash, s.login_time, s.expires_at, " +
                    RoleColumnList("a.") + " FROM accounts a LEFT JOIN sessions s ON s.uid = a.uid WHERE a.uid = $1";
        // OF a limits the row lock to accounts. PostgreSQL refuses to lock the nullable side of an
        // outer join, so a bare FOR UPDATE would fail here.
        lock_pg = lock_text + " FOR UPDATE OF a";
        // Pointers are taken only now that the texts are complete, since a later append could move
        // their characters.
        create = {create_text.c_str()};
        get = {get_text.c_str()};
        put = {put_text.c_str()};
        lock = {lock_text.c_str(), lock_pg.c_str()};
    }
};

// Built at the first call, which C++ makes once even when threads race for it, and handed out by
// reference so the inner pointers hold.
const RoleStatements& Role() {
    static const RoleStatements statements;
    return statements;
}

// Appends one parameter per role field after those already in `params`. A field has either its
// integer or its real member pointer set, and that choice decides whether it is bound as int64_t
// or double.
void AddRoleParams(std::vector<SqlParam>& params, const RoleBaseData& role) {
    for (const auto& f : RoleFields()) {
        if (f.integer) params.emplace_back(int64_t{role.*(f.integer)});
        else params.emplace_back(double{role.*(f.real)});
    }
}

const SqlStatement kFind{"SELECT uid FROM accounts WHERE device = $1"};
// RETURNING gives a row for each account changed, so callers can count rows instead of asking for
// an update count.
const SqlStatement kRename{"UPDATE accounts SET device = $1 WHERE uid = $2 RETURNING uid"};
const SqlStatement kGetSession{"SELECT token_hash, login_time, expires_at FROM sessions WHERE uid = $1"};
// One session per account: a new login overwrites the row, and the former token hash is gone.
const SqlStatement kPutSession{
    "INSERT INTO sessions (uid, token_hash, login_time, expires_at) VALUES ($1, $2, $3, $4)"
    " ON CONFLICT (uid) DO UPDATE SET token_hash = excluded.token_hash, login_time = excluded.login_time,"
    " expires_at = excluded.expires_at"};
// The order by attr_id is needed beyond display: PutAttribute searches the kept list by halves.
const SqlStatement kGetAttributes{"SELECT attr_id, level FROM attributes WHERE uid = $1 ORDER BY attr_id"};
const SqlStatement kPutAttribute{
    "INSERT INTO attributes (uid, attr_id, level) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, attr_id) DO UPDATE SET level = excluded.level"};
const SqlStatement kGetWeapons{
    "SELECT weapon_id, lvl, exp, unlocked, used FROM weapons WHERE uid = $1 ORDER BY weapon_id"};
const SqlStatement kPutWeapon{
    "INSERT INTO weapons (uid, weapon_id, lvl, exp, unlocked, used) VALUES ($1, $2, $3, $4, $5, $6)"
    " ON CONFLICT (uid, weapon_id) DO UPDATE SET lvl = excluded.lvl, exp = excluded.exp,"
    " unlocked = excluded.unlocked, used = excluded.used"};
// GetSkills starts a new item whenever the id changes, so all rows of one skill must come
// together.
const SqlStatement kGetSkills{"SELECT skill_id, slot, level FROM skill_ranks WHERE uid = $1 ORDER BY skill_id, slot"};
const SqlStatement kPutSkill{
    "INSERT INTO skill_ranks (uid, skill_id, slot, level) VALUES ($1, $2, $3, $4)"
    " ON CONFLICT (uid, skill_id, slot) DO UPDATE SET level = excluded.level"};
const SqlStatement kGetFragments{"SELECT item_id, num FROM fragments WHERE uid = $1 ORDER BY item_id"};
const SqlStatement kPutFragment{
    "INSERT INTO fragments (uid, item_id, num) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, item_id) DO UPDATE SET num = excluded.num"};

const SqlStatement kGetCounters{"SELECT name, value FROM counters WHERE uid = $1 ORDER BY name"};
const SqlStatement kPutCounter{
    "INSERT INTO counters (uid, name, value) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, name) DO UPDATE SET value = excluded.value"};
// The addition happens inside the database, with no read before it, and stops at the int32
// maximum: 2147483600 plus 100 is stored as 2147483647. The PostgreSQL text widens the sum to
// bigint, so that it can pass the limit before LEAST cuts it. SQLite uses its two-argument MIN for
// the same.
const SqlStatement kAddCounter{
    "INSERT INTO counters (uid, name, value) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, name) DO UPDATE SET value = MIN(counters.value + excluded.value, 2147483647)",
    "INSERT INTO counters (uid, name, value) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, name) DO UPDATE SET value = LEAST(counters.value::bigint + excluded.value, 2147483647)"};
const SqlStatement kGetSteps{"SELECT type, step FROM achievement_steps WHERE uid = $1 ORDER BY type"};
const SqlStatement kPutStep{
    "INSERT INTO achievement_steps (uid, type, step) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid, type) DO UPDATE SET step = excluded.step"};
// A transaction id counts once per account. A repeat inserts nothing and so returns no row, even
// if its placement or day differs.
const SqlStatement kAddAdvertView{
    "INSERT INTO advert_views (uid, trans_id, placement, day) VALUES ($1, $2, $3, $4)"
    " ON CONFLICT (uid, trans_id) DO NOTHING RETURNING uid"};
const SqlStatement kCountAdvertViews{
    "SELECT COUNT(*) FROM advert_views WHERE uid = $1 AND placement = $2 AND day = $3"};

// Ledger rows go in by up to kLedgerBatch in one statement: a request's rows
// are one insert.
constexpr size_t kLedgerBatch = 8;
// A prepared statement has a fixed number of placeholders, so each row count from 1 to
// kLedgerBatch has its own text. As in RoleStatements, the statements point into strings of the
// same object.
struct LedgerStatements {
    std::string texts[kLedgerBatch];
    SqlStatement add[kLedgerBatch];  // add[n - 1] inserts n rows
    LedgerStatements() {
        for (size_t n = 1; n <= kLedgerBatch; ++n) {
            std::string& t = texts[n - 1];
            t = "INSERT INTO ledger (uid, what, before_value, after_value, endpoint, request_id, at_ms) VALUES ";
            for (size_t r = 0; r < n; ++r) {
                t += r ? ", (" : "(";
                // Seven parameters per row, numbered on across rows: row 0 takes $1 to $7, row 1
                // takes $8 to $14, and a full batch of eight ends at $56.
                for (size_t c = 1; c <= 7; ++c) t += (c > 1 ? ", $" : "$") + std::to_string(r * 7 + c);
                t += ")";
            }
            add[n - 1] = {t.c_str()};
        }
    }
};
const LedgerStatements& Ledger() {
    static const LedgerStatements statements;
    return statements;
}
const SqlStatement kGetLedger{
    "SELECT id, what, before_value, after_value, endpoint, request_id, at_ms FROM ledger WHERE uid = $1 ORDER BY id"};
const SqlStatement kGetBan{"SELECT reason FROM bans WHERE uid = $1"};
const SqlStatement kPutBan{
    "INSERT INTO bans (uid, reason, banned_at) VALUES ($1, $2, $3)"
    " ON CONFLICT (uid) DO UPDATE SET reason = excluded.reason, banned_at = excluded.banned_at"};
const SqlStatement kLiftBan{"DELETE FROM bans WHERE uid = $1"};
const SqlStatement kGetDevice{"SELECT device FROM accounts WHERE uid = $1"};
// An account's rows, the children first.
const SqlStatement kDeletes[] = {
    {"DELETE FROM ledger WHERE uid = $1"},
    {"DELETE FROM bans WHERE uid = $1"},
    {"DELETE FROM sessions WHERE uid = $1"},
    {"DELETE FROM attributes WHERE uid = $1"},
    {"DELETE FROM weapons WHERE uid = $1"},
    {"DELETE FROM skill_ranks WHERE uid = $1"},
    {"DELETE FROM fragments WHERE uid = $1"},
    {"DELETE FROM counters WHERE uid = $1"},
    {"DELETE FROM achievement_steps WHERE uid = $1"},
    {"DELETE FROM advert_views WHERE uid = $1"},
    {"DELETE FROM battle_tickets WHERE uid = $1"},
    {"DELETE FROM battle_passes WHERE uid = $1"},
};
const SqlStatement kDeleteAccount{"DELETE FROM accounts WHERE uid = $1 RETURNING uid"};

// The seed is kept as decimal text: all 64 bits, in both databases.
const SqlStatement kAddTicket{
    "INSERT INTO battle_tickets (ticket, uid, level, seed, start_state, created_ms, used)"
    " VALUES ($1, $2, $3, $4, $5, $6, 0)"};
const SqlStatement kDropExpiredTickets{"DELETE FROM battle_tickets WHERE uid = $1 AND created_ms < $2"};
// Beyond `keep` tickets of the account, the oldest go.
const SqlStatement kDropOldTickets{
    "DELETE FROM battle_tickets WHERE uid = $1 AND ticket IN (SELECT ticket FROM battle_tickets WHERE uid = $1"
    " ORDER BY created_ms DESC, ticket LIMIT -1 OFFSET $2)",
    "DELETE FROM battle_tickets WHERE uid = $1 AND ticket IN (SELECT ticket FROM battle_tickets WHERE uid = $1"
    " ORDER BY created_ms DESC, ticket OFFSET $2)"};
const SqlStatement kGetTicket{
    "SELECT uid, level, seed, start_state, created_ms, used FROM battle_tickets WHERE ticket = $1"};
// The test for used = 0 and the change to 1 are one statement, so of two attempts on a ticket only
// one gets a row back.
const SqlStatement kUseTicket{
    "UPDATE battle_tickets SET used = 1 WHERE ticket = $1 AND uid = $2 AND used = 0 RETURNING uid"};
const SqlStatement kGetLastPass{"SELECT passed_ms FROM battle_passes WHERE uid = $1"};
const SqlStatement kPutLastPass{
    "INSERT INTO battle_passes (uid, passed_ms) VALUES ($1, $2)"
    " ON CONFLICT (uid) DO UPDATE SET passed_ms = excluded.passed_ms"};

// Ids, levels and counts are int32_t in the records, while SqlRows parses every integer as 64
// bits.
int32_t I32(const SqlRows& rows, size_t r, int c) { return static_cast<int32_t>(rows.Int(r, c)); }

}  // namespace

std::optional<int32_t> SqlAccountTx::FindAccount(const std::string& device) {
    SqlRows rows = db_.Query(kFind, {std::string_view(device)});
    if (rows.Count() == 0) return std::nullopt;
    return I32(rows, 0, 0);
}

// A device that already has an account gives nullopt and leaves that account as it was. The new
// account is not locked by this; LockAccount still has to be called for it to be held in locked_.
std::optional<int32_t> SqlAccountTx::CreateAccount(const std::string& device, const std::string& platform,
                                                   const RoleBaseData& role, int64_t now) {
    std::vector<SqlParam> params{std::string_view(device), std::string_view(platform), now};
    AddRoleParams(params, role);
    SqlRows rows = db_.Query(Role().create, params);
    if (rows.Count() == 0) return std::nullopt;
    return I32(rows, 0, 0);
}

bool SqlAccountTx::RenameAccount(int32_t uid, const std::string& device) {
    return db_.Query(kRename, {std::string_view(device), int64_t{uid}}).Count() == 1;
}

// False means there is no such account, and an account held before stays held. Locking a second
// account replaces the copy of the first, though the database keeps both row locks to the
// transaction's end.
bool SqlAccountTx::LockAccount(int32_t uid) {
    if (locked_ && locked_->uid == uid) return true;
    SqlRows rows = db_.Query(Role().lock, {int64_t{uid}});
    if (rows.Count() == 0) return false;
    // emplace starts from an empty record, so no session or attribute list of a previously held
    // account survives.
    SqlLockedAccount& held = locked_.emplace();
    held.uid = uid;
    if (rows.Int(0, 0) != 0) held.session = SessionRecord{rows.Text(0, 1), rows.Int(0, 2), rows.Int(0, 3)};
    held.role = RoleOf(rows, 4);
    return true;
}

// Reads row 0 only, with the role's columns starting at `first`: 0 for GetRole, 4 for the lock
// statement, whose flag and session come before.
RoleBaseData SqlAccountTx::RoleOf(const SqlRows& rows, int first) {
    RoleBaseData role;
    int c = first;
    for (const auto& f : RoleFields()) {
        if (f.integer) role.*(f.integer) = I32(rows, 0, c);
        else role.*(f.real) = static_cast<float>(rows.Real(0, c));
        ++c;
    }
    return role;
}

// For the held account the copy answers, including what PutRole wrote since. Any other uid is read
// from the database without a lock.
std::optional<RoleBaseData> SqlAccountTx::GetRole(int32_t uid) {
    if (locked_ && locked_->uid == uid) return locked_->role;
    SqlRows rows = db_.Query(Role().get, {int64_t{uid}});
    if (rows.Count() == 0) return std::nullopt;
    return RoleOf(rows, 0);
}

// Writes every role column, so a caller changes a role by reading it whole, editing it and putting
// it back. The held copy is replaced too, or a later GetRole in the transaction would return the
// old values.
void SqlAccountTx::PutRole(int32_t uid, const RoleBaseData& role) {
    std::vector<SqlParam> params{int64_t{uid}};
    AddRoleParams(params, role);
    db_.Send(Role().put, params);
    if (locked_ && locked_->uid == uid) locked_->role = role;
}

// An empty session in the held copy is itself the answer: the lock statement found none and none
// was put since, so no query follows.
std::optional<SessionRecord> SqlAccountTx::GetSession(int32_t uid) {
    if (locked_ && locked_->uid == uid) return locked_->session;
    SqlRows rows = db_.Query(kGetSession, {int64_t{uid}});
    if (rows.Count() == 0) return std::nullopt;
    return SessionRecord{rows.Text(0, 0), rows.Int(0, 1), rows.Int(0, 2)};
}

void SqlAccountTx::PutSession(int32_t uid, const SessionRecord& s) {
    db_.Send(kPutSession, {int64_t{uid}, std::string_view(s.token_hash), s.time, s.expires_at});
    if (locked_ && locked_->uid == uid) locked_->session = s;
}

// The first read for the held account is kept and serves later calls. An empty list is kept as
// well, since the optional tells "read, none there" from "not read yet".
std::vector<std::pair<int32_t, int32_t>> SqlAccountTx::GetAttributes(int32_t uid) {
    const bool held = locked_ && locked_->uid == uid;
    if (held && locked_->attributes) return *locked_->attributes;
    SqlRows rows = db_.Query(kGetAttributes, {int64_t{uid}});
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t r = 0; r < rows.Count(); ++r) out.emplace_back(I32(rows, r, 0), I32(rows, r, 1));
    if (held) locked_->attributes = out;
    return out;
}

// If the list was not read yet there is nothing to update, and the next GetAttributes fetches the
// new level from the database.
void SqlAccountTx::PutAttribute(int32_t uid, int32_t id, int32_t level) {
    db_.Send(kPutAttribute, {int64_t{uid}, int64_t{id}, int64_t{level}});
    if (!locked_ || locked_->uid != uid || !locked_->attributes) return;
    auto& known = *locked_->attributes;
    // INT32_MIN makes the key sort no later than any pair with this id, so the search lands on the
    // id itself or on its insertion point. With {3,1} and {7,2} kept, putting id 7 overwrites the
    // second pair, and putting id 5 inserts between them, which keeps the order.
    auto it = std::lower_bound(known.begin(), known.end(), std::pair<int32_t, int32_t>{id, INT32_MIN});
    if (it != known.end() && it->first == id) it->second = level;
    else known.insert(it, {id, level});
}

std::vector<WeaponInfo> SqlAccountTx::GetWeapons(int32_t uid) {
    SqlRows rows = db_.Query(kGetWeapons, {int64_t{uid}});
    std::vector<WeaponInfo> out;
    for (size_t r = 0; r < rows.Count(); ++r) {
        WeaponInfo w;
        w.id = I32(rows, r, 0);
        w.lvl = I32(rows, r, 1);
        w.exp = I32(rows, r, 2);
        w.unlock = rows.Int(r, 3) != 0;
        w.used = rows.Int(r, 4) != 0;
        out.push_back(w);
    }
    return out;
}

// SqlParam has no boolean, so the flags travel as 0 or 1 and GetWeapons reads any nonzero value as
// true.
void SqlAccountTx::PutWeapon(int32_t uid, const WeaponInfo& w) {
    db_.Send(kPutWeapon, {int64_t{uid}, int64_t{w.id}, int64_t{w.lvl}, int64_t{w.exp}, int64_t{w.unlock ? 1 : 0},
                          int64_t{w.used ? 1 : 0}});
}

// Folds one row per slot into one item per skill, with the slot as index into prop.
std::vector<SkillItem> SqlAccountTx::GetSkills(int32_t uid) {
    SqlRows rows = db_.Query(kGetSkills, {int64_t{uid}});
    std::vector<SkillItem> out;
    for (size_t r = 0; r < rows.Count(); ++r) {
        int32_t id = I32(rows, r, 0);
        size_t slot = static_cast<size_t>(rows.Int(r, 1));
        if (out.empty() || out.back().id != id) out.push_back(SkillItem{id, {}});
        auto& prop = out.back().prop;
        // Slots without a row are filled with 0: rows for slots 0 and 2 with levels 2 and 5 give
        // prop {2, 0, 5}.
        if (prop.size() <= slot) prop.resize(slot + 1, 0);
        prop[slot] = I32(rows, r, 2);
    }
    return out;
}

// One upsert per slot. Rows of slots past the end of prop are left alone, so a shorter prop does
// not remove them, and an empty one writes nothing.
void SqlAccountTx::PutSkill(int32_t uid, const SkillItem& skill) {
    for (size_t slot = 0; slot < skill.prop.size(); ++slot)
        db_.Send(kPutSkill, {int64_t{uid}, int64_t{skill.id}, static_cast<int64_t>(slot), int64_t{skill.prop[slot]}});
}

std::vector<FragmentsItem> SqlAccountTx::GetFragments(int32_t uid) {
    SqlRows rows = db_.Query(kGetFragments, {int64_t{uid}});
    std::vector<FragmentsItem> out;
    for (size_t r = 0; r < rows.Count(); ++r) out.push_back(FragmentsItem{I32(rows, r, 0), I32(rows, r, 1)});
    return out;
}

void SqlAccountTx::PutFragment(int32_t uid, const FragmentsItem& f) {
    db_.Send(kPutFragment, {int64_t{uid}, int64_t{f.id}, int64_t{f.num}});
}

std::map<std::string, int32_t> SqlAccountTx::GetCounters(int32_t uid) {
    SqlRows rows = db_.Query(kGetCounters, {int64_t{uid}});
    std::map<std::string, int32_t> out;
    for (size_t r = 0; r < rows.Count(); ++r) out[rows.Text(r, 0)] = I32(rows, r, 1);
    return out;
}

void SqlAccountTx::PutCounter(int32_t uid, const std::string& name, int32_t value) {
    db_.Send(kPutCounter, {int64_t{uid}, std::string_view(name), int64_t{value}});
}

// Creates the counter with `by` when it does not exist. Unlike PutCounter it needs no earlier
// GetCounters, and it does not report the new value.
void SqlAccountTx::AddCounter(int32_t uid, const std::string& name, int32_t by) {
    db_.Send(kAddCounter, {int64_t{uid}, std::string_view(name), int64_t{by}});
}

std::vector<std::pair<int32_t, int32_t>> SqlAccountTx::GetAchievementSteps(int32_t uid) {
    SqlRows rows = db_.Query(kGetSteps, {int64_t{uid}});
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t r = 0; r < rows.Count(); ++r) out.emplace_back(I32(rows, r, 0), I32(rows, r, 1));
    return out;
}

void SqlAccountTx::PutAchievementStep(int32_t uid, int32_t type, int32_t step) {
    db_.Send(kPutStep, {int64_t{uid}, int64_t{type}, int64_t{step}});
}

// True only when the view is new. This has to wait for the answer, so it uses Query although it is
// a write.
bool SqlAccountTx::AddAdvertView(int32_t uid, const std::string& trans_id, const std::string& placement, int64_t day) {
    return db_.Query(kAddAdvertView, {int64_t{uid}, std::string_view(trans_id), std::string_view(placement), day})
               .Count() == 1;
}

// COUNT(*) without grouping returns exactly one row even when nothing matches, so row 0 can be
// read unchecked.
int32_t SqlAccountTx::CountAdvertViews(int32_t uid, const std::string& placement, int64_t day) {
    return I32(db_.Query(kCountAdvertViews, {int64_t{uid}, std::string_view(placement), day}), 0, 0);
}

// Splits the entries into batches in their given order: 19 entries become inserts of 8, 8 and 3
// rows. No entries means no statement. The text parameters are views into `entries`.
void SqlAccountTx::AddLedger(const std::vector<LedgerEntry>& entries) {
    std::vector<SqlParam> params;
    for (size_t at = 0; at < entries.size(); at += kLedgerBatch) {
        size_t n = std::min(kLedgerBatch, entries.size() - at);
        params.clear();
        for (size_t i = at; i < at + n; ++i) {
            const LedgerEntry& e = entries[i];
            params.insert(params.end(), {int64_t{e.uid}, std::string_view(e.what), e.before, e.after,
                                         std::string_view(e.endpoint), std::string_view(e.request), e.time_ms});
        }
        db_.Send(Ledger().add[n - 1], params);
    }
}

std::vector<LedgerEntry> SqlAccountTx::GetLedger(int32_t uid) {
    SqlRows rows = db_.Query(kGetLedger, {int64_t{uid}});
    std::vector<LedgerEntry> out;
    for (size_t r = 0; r < rows.Count(); ++r)
        out.push_back(LedgerEntry{rows.Int(r, 0), uid, rows.Text(r, 1), rows.Int(r, 2), rows.Int(r, 3), rows.Text(r, 4),
                                  rows.Text(r, 5), rows.Int(r, 6)});
    return out;
}

std::optional<std::string> SqlAccountTx::GetBan(int32_t uid) {
    SqlRows rows = db_.Query(kGetBan, {int64_t{uid}});
    if (rows.Count() == 0) return std::nullopt;
    return rows.Text(0, 0);
}

// A reason sets the ban or replaces the present one with its time; nullopt lifts it, which does
// nothing if there is none.
void SqlAccountTx::PutBan(int32_t uid, const std::optional<std::string>& reason, int64_t now) {
    if (reason) db_.Send(kPutBan, {int64_t{uid}, std::string_view(*reason), now});
    else db_.Send(kLiftBan, {int64_t{uid}});
}

std::optional<std::string> SqlAccountTx::GetDevice(int32_t uid) {
    SqlRows rows = db_.Query(kGetDevice, {int64_t{uid}});
    if (rows.Count() == 0) return std::nullopt;
    return rows.Text(0, 0);
}

// Expired tickets go first, those created strictly before the limit. The new ticket is inserted
// before the trim so that it counts towards `keep`: with keep 3 and five rows, the three newest by
// created_ms stay.
void SqlAccountTx::AddTicket(const BattleTicket& t, int64_t expired_before_ms, int keep) {
    db_.Send(kDropExpiredTickets, {int64_t{t.uid}, expired_before_ms});
    std::string seed = std::to_string(t.seed);
    db_.Send(kAddTicket, {std::string_view(t.id), int64_t{t.uid}, int64_t{t.level}, std::string_view(seed),
                          std::string_view(t.start_state), t.created_ms});
    db_.Send(kDropOldTickets, {int64_t{t.uid}, int64_t{keep}});
}

// Finds a ticket whatever its owner, age or state; the caller has uid, created_ms and used to
// judge by.
std::optional<BattleTicket> SqlAccountTx::GetTicket(const std::string& id) {
    SqlRows rows = db_.Query(kGetTicket, {std::string_view(id)});
    if (rows.Count() == 0) return std::nullopt;
    BattleTicket t;
    t.id = id;
    t.uid = I32(rows, 0, 0);
    t.level = I32(rows, 0, 1);
    // The seed may use the top bit, which int64_t cannot hold, so it is parsed from text as
    // unsigned; stoull throws if the text does not start with a number.
    t.seed = std::stoull(rows.Text(0, 2));
    t.start_state = rows.Text(0, 3);
    t.created_ms = rows.Int(0, 4);
    t.used = rows.Int(0, 5) != 0;
    return t;
}

// False covers an unknown ticket, one of another account and one already used, without telling
// them apart.
bool SqlAccountTx::UseTicket(const std::string& id, int32_t uid) {
    return db_.Query(kUseTicket, {std::string_view(id), int64_t{uid}}).Count() == 1;
}

std::optional<int64_t> SqlAccountTx::GetLastPass(int32_t uid) {
    SqlRows rows = db_.Query(kGetLastPass, {int64_t{uid}});
    if (rows.Count() == 0) return std::nullopt;
    return rows.Int(0, 0);
}

void SqlAccountTx::PutLastPass(int32_t uid, int64_t time_ms) { db_.Send(kPutLastPass, {int64_t{uid}, time_ms}); }

// True when the account's own row existed; the rows in the other tables are deleted in either
// case.
bool SqlAccountTx::DeleteAccount(int32_t uid) {
    // The copy is dropped first, or GetRole and GetSession would go on answering for a deleted
    // account, even in a following request when the copy is carried over.
    if (locked_ && locked_->uid == uid) locked_.reset();
    for (const SqlStatement& s : kDeletes) db_.Query(s, {int64_t{uid}});
    return db_.Query(kDeleteAccount, {int64_t{uid}}).Count() == 1;
}

}  // namespace server
