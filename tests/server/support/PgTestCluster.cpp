/*
 * Hands out databases on a shared PostgreSQL server, creating one per call over libpq. The state
 * folder comes from the environment or from a cluster started on first need. Two files in it tell
 * the outcome: absent holds the reason for having no server, url the connection string.
 */
#include "PgTestCluster.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include <libpq-fe.h>

namespace {

// A missing file reads as an empty string, which is how NewDatabase notices that there is no url.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A cluster of this process only, for runs outside CTest.
struct OwnCluster {
    std::string dir;
    OwnCluster() {
        dir = (std::filesystem::temp_directory_path() / ("bw-pg-own-" + std::to_string(getpid()))).string();
        std::string cmd = "bash '" BW_PG_SCRIPT "' start '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("could not start the test PostgreSQL");
    }
    ~OwnCluster() {
        std::string cmd = "bash '" BW_PG_SCRIPT "' stop '" + dir + "'";
        [[maybe_unused]] int rc = std::system(cmd.c_str());
    }
};

std::string StateDir() {
    if (const char* d = std::getenv("BW_TEST_PG_DIR")) return d;
    // Built on the first call without the variable and destroyed at exit, which runs the stop
    // command. If the start throws, the next call tries again.
    static OwnCluster own;
    return own.dir;
}

}  // namespace

std::optional<std::string> PgTestCluster::NewDatabase(std::string& why) {
    static std::mutex mutex;
    static std::atomic<int> counter{0};
    std::lock_guard<std::mutex> lock(mutex);
    std::filesystem::path dir = StateDir();
    if (std::filesystem::exists(dir / "absent")) {
        why = ReadFile(dir / "absent");
        return std::nullopt;
    }
    std::string url = ReadFile(dir / "url");
    if (url.empty()) throw std::runtime_error("the test PostgreSQL did not start (no url in " + dir.string() + ")");
    // The pid keeps processes on one cluster apart, the counter the calls within a process: 4321
    // gets bwtest_4321_0, then bwtest_4321_1.
    std::string name = "bwtest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The text belongs to the connection, so it is copied before PQfinish.
        std::string msg = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + msg);
    }
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string msg = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("CREATE DATABASE failed: " + msg);
    // Swaps the last path segment: a url ending in /postgres comes back ending in /bwtest_4321_0.
    return url.substr(0, url.rfind('/') + 1) + name;
}
