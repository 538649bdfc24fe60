// bladewave-admin: the operator's tool for the account database.
//   --db URL       sqlite:PATH or postgresql://… (default: the config's, as the server)
//   --config FILE  settings (default config/server.json)
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "server/Admin.h"
#include "server/Config.h"

// Splits the command line into leading options and the command's words, settles which database URL
// to use, and hands both to RunAdmin, whose result becomes the exit code.
int main(int argc, char** argv) {
    std::string db, config_path;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Options count only before the first command word; from then on everything goes to the
        // command untouched, so in "--db A x --db B" the URL is A and the command is x, --db, B.
        if ((a == "--db" || a == "--config") && command.empty()) {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << server::kAdminUsage;
                return 2;
            }
            (a == "--db" ? db : config_path) = argv[++i];
        } else if ((a == "--help" || a == "-h") && command.empty()) {
            std::cout << server::kAdminUsage;
            return 0;
        } else {
            command.push_back(a);
        }
    }
    // With a URL given, no config is read, so a broken one cannot stop the tool.
    if (db.empty()) {
        try {
            if (config_path.empty())
                config_path = std::filesystem::exists("config/server.json") ? "config/server.json"
                                                                            : BW_SOURCE_ROOT "/config/server.json";
            // A path that does not exist gives the default settings, even one named by --config;
            // an exception while loading exits with 1.
            server::Config config =
                std::filesystem::exists(config_path) ? server::LoadConfig(config_path) : server::Config{};
            db = config.db;
        } catch (const std::exception& e) {
            std::cerr << "bladewave-admin: " << e.what() << "\n";
            return 1;
        }
    }
    return server::RunAdmin(db, command, std::cout, std::cerr);
}
