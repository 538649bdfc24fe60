#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "server/AccountStore.h"

namespace server {

// A statement written once with $1, $2, … placeholders, each number used in
// order. `postgres` replaces `text` on PostgreSQL when the two differ.
struct SqlStatement {
    const char* text;
    const char* postgres = nullptr;
};

using SqlParam = std::variant<int64_t, double, std::string_view>;

// Result rows as text cells, as both databases can give them.
class SqlRows {
public:
    SqlRows() = default;
    SqlRows(int columns) : columns_(columns) {}
    size_t Count() const { return columns_ ? cells_.size() / columns_ : 0; }
    const std::string& Text(size_t row, int col) const { return cells_[row * columns_ + col]; }
    int64_t Int(size_t row, int col) const;
    double Real(size_t row, int col) const;
    void Add(std::string cell) { cells_.push_back(std::move(cell)); }

private:
    int columns_ = 0;
    std::vector<std::string> cells_;
};

// The little that the account store needs of an SQL database connection.
// Every statement is prepared once per connection and bound by parameter.
class SqlConnection {
public:
    enum class Dialect { Sqlite, Postgres };

    virtual ~SqlConnection() = default;
    virtual Dialect Kind() const = 0;

    virtual void Begin(AccountStore::Mode mode) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;  // never throws
    virtual bool InTransaction() const = 0;
    // After a failure: true when the database answered it, so a commit
    // that failed is known not to have happened. False when unknown.
    virtual bool Answered() const { return false; }

    // Runs a statement of static storage; its prepared form is kept per connection.
    virtual SqlRows Query(const SqlStatement& statement, const SqlParam* params, size_t count) = 0;
    SqlRows Query(const SqlStatement& statement, std::initializer_list<SqlParam> params) {
        return Query(statement, params.begin(), params.size());
    }
    SqlRows Query(const SqlStatement& statement, const std::vector<SqlParam>& params) {
        return Query(statement, params.data(), params.size());
    }

    // Runs a statement whose rows nobody reads (a write). A connection may
    // hold it back and send it together with the next statement that waits
    // for an answer, or with the commit: a failure then shows there, and
    // the transaction fails as a whole. In order with every other statement.
    virtual void Send(const SqlStatement& statement, const SqlParam* params, size_t count) {
        Query(statement, params, count);
    }
    void Send(const SqlStatement& statement, std::initializer_list<SqlParam> params) {
        Send(statement, params.begin(), params.size());
    }
    void Send(const SqlStatement& statement, const std::vector<SqlParam>& params) {
        Send(statement, params.data(), params.size());
    }

    // Runs a script of plain statements without parameters (the schema).
    virtual void Script(const std::string& sql) = 0;
};

}  // namespace server
