// bladewave-server: the game's account server.
//   --listen HOST:PORT   address to serve (default from the config, 127.0.0.1:8640)
//   --db URL             sqlite:PATH or postgresql://… (default sqlite:var/accounts.db)
//   --tables DIR         the sixteen tables (default assets/tables)
//   --config FILE        settings (default config/server.json)
//   --threads N          event loops (default one per core)
//   --web DIR            the browser build's page (default the config's "web", the built page)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>

#include "data/ConfigTables.h"
#include "engine/core/Log.h"
#include "engine/core/ResourceStore.h"
#include "server/AccountDatabase.h"
#include "server/Api.h"
#include "server/Config.h"
#include "server/GameRules.h"
#include "server/HttpServer.h"
#include "server/Metrics.h"
#include "server/Setup.h"
#include "server/StoragePool.h"
#include "server/VerifierPool.h"

namespace {

const char* kUsage =
    "usage: bladewave-server [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...] [--tables DIR]\n"
    "                        [--config FILE] [--threads N] [--web DIR]\n";

// A path given relative to the working folder, else the same path in the source tree.
std::string Locate(const std::string& relative, const std::string& built_in) {
    if (std::filesystem::exists(relative)) return relative;
    return built_in;
}

// bladewave-verify next to this program (as installed); in a build tree,
// the one built beside it.
std::string DefaultVerifier() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto beside = self.parent_path() / "bladewave-verify";
    if (!ec && std::filesystem::exists(beside)) return beside.string();
#ifdef BW_VERIFY_BUILT
    if (std::filesystem::exists(BW_VERIFY_BUILT)) return BW_VERIFY_BUILT;
#endif
    return ec ? std::string("bladewave-verify") : beside.string();
}

bool SplitHostPort(const std::string& s, std::string& host, uint16_t& port) {
    size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = s.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string p = s.substr(colon + 1);
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    long v = std::strtol(p.c_str(), nullptr, 10);
    if (v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen, db, tables_dir, config_path, threads_text, web_dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            out = argv[++i];
        };
        if (a == "--listen") value(listen);
        else if (a == "--db") value(db);
        else if (a == "--tables") value(tables_dir);
        else if (a == "--config") value(config_path);
        else if (a == "--threads") value(threads_text);
        else if (a == "--web") value(web_dir);
        else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << "unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }

    try {
        if (config_path.empty()) config_path = Locate("config/server.json", BW_SOURCE_ROOT "/config/server.json");
        server::Config config =
            std::filesystem::exists(config_path) ? server::LoadConfig(config_path) : server::Config{};
        if (!listen.empty()) config.listen = listen;
        if (!db.empty()) config.db = db;
        if (!threads_text.empty()) {
            config.threads = std::atoi(threads_text.c_str());
            if (config.threads < 1 || config.threads > 1024) throw std::runtime_error("--threads must be 1 to 1024");
        }
        if (tables_dir.empty()) tables_dir = Locate("assets/tables", BW_SOURCE_ROOT "/assets/tables");

        // One loop per core this process may run on (not every core of the machine), at most.
        const int threads = server::LoopsOf(config);
        if (config.threads > threads)
            engine::Log("threads: " + std::to_string(config.threads) + " asked, " + std::to_string(threads) +
                        " usable cores: running " + std::to_string(threads) + " event loops");
        server::Metrics metrics(threads);
        server::HttpOptions http = server::HttpOptionsOf(config, &metrics.counters);
        if (!SplitHostPort(config.listen, http.host, http.port))
            throw std::runtime_error("--listen wants HOST:PORT, got " + config.listen);
        http.threads = threads;
        server::HttpOptions metrics_http = server::HttpOptionsOf(config, nullptr);
        metrics_http.threads = 1;
        if (!config.metrics_listen.empty() &&
            !SplitHostPort(config.metrics_listen, metrics_http.host, metrics_http.port))
            throw std::runtime_error("metrics_listen wants HOST:PORT, got " + config.metrics_listen);

        // The page: --web must name a folder; the config's folder is served when it has been built.
        if (web_dir.empty() && !config.web.empty()) {
            std::filesystem::path configured(config.web);
            web_dir = configured.is_absolute() ? config.web : Locate(config.web, BW_SOURCE_ROOT "/" + config.web);
            if (!std::filesystem::is_directory(web_dir)) web_dir.clear();
        }
        if (!web_dir.empty()) http.web = std::make_shared<server::StaticFiles>(web_dir);

        engine::FileResourceStore store(tables_dir);
        ConfigTables tables;
        std::vector<std::string> errors;
        if (!ConfigTables::Read(store, "", tables, errors)) {
            for (const auto& e : errors) engine::Log("tables: " + e);
            throw std::runtime_error("the tables in " + tables_dir + " cannot be read");
        }
        server::GameRules rules(tables, config);

        auto database = server::AccountDatabase::Open(config.db, server::StorageOptionsOf(config));
        // The loops never wait for the database: its calls run on these workers.
        server::StoragePool pool(*database, server::PoolOptionsOf(config, threads), &metrics.counters);
        auto limits = server::LimitsOf(config);
        // The verifiers that replay the records of reported wins.
        server::VerifierPool verifier(server::VerifierOptionsOf(config, DefaultVerifier()), &metrics.counters);

        // Each connection is a file descriptor: allow as many as the system lets us.
        rlimit files{};
        if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
        }

        // The loops inherit a blocked SIGINT and SIGTERM; the main thread waits for them.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        server::HttpServer httpd(http, [&](int loop) {
            auto api = std::make_unique<server::Api>(pool, *limits, rules, config, metrics, loop);
            api->UseVerifier(&verifier);
            return api;
        });
        std::unique_ptr<server::HttpServer> metrics_httpd;
        if (!config.metrics_listen.empty()) {
            metrics_httpd = std::make_unique<server::HttpServer>(
                metrics_http, [&](int) { return std::make_unique<server::MetricsEndpoint>(metrics); });
            metrics_httpd->Start();
            std::printf("metrics on %s:%u\n", metrics_http.host.c_str(), static_cast<unsigned>(metrics_httpd->Port()));
        }
        httpd.Start();
        // The database URL may hold a password: only its kind is shown.
        engine::Log("bladewave-server: " + std::to_string(http.threads) + " loops, " + database->Kind() + " storage (" +
                    std::to_string(config.storage_workers) + " workers), tables from " + tables_dir);
        if (http.web) engine::Log("bladewave-server: the page from " + http.web->Root().string());
        std::printf("listening on %s:%u\n", http.host.c_str(), static_cast<unsigned>(httpd.Port()));
        std::fflush(stdout);

        int sig = 0;
        sigwait(&signals, &sig);
        engine::Log("bladewave-server: stopping");
        // The loops first, then the workers that may still answer into them.
        httpd.Stop();
        if (metrics_httpd) metrics_httpd->Stop();
        verifier.Stop();
        pool.Stop();
    } catch (const std::exception& e) {
        engine::Log(std::string("bladewave-server: ") + e.what());
        return 1;
    }
    return 0;
}
