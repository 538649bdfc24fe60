#pragma once
#include <string>
#include <unordered_map>

#include "server/SqlConnection.h"

struct pg_conn;

namespace server {

// A connection to PostgreSQL through libpq. Statements are prepared on first
// use; a connection that broke is opened again at the next transaction.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Dialect Kind() const override { return Dialect::Postgres; }
    void Begin(AccountStore::Mode mode) override;
    void Commit() override;
    void Rollback() override;
    using SqlConnection::Query;
    SqlRows Query(const SqlStatement& statement, const SqlParam* params, size_t count) override;
    void Script(const std::string& sql) override;

private:
    void Connect();
    void EnsureOpen();

    std::string url_;
    pg_conn* conn_ = nullptr;
    std::unordered_map<const SqlStatement*, std::string> prepared_;
};

}  // namespace server
