// A stand-in for bladewave-verify in the server's tests: it speaks the
// verifier's --serve protocol, and its "record" is a line of text that says
// what to do:
//   win SEED LEVEL KILLS      a win with that many kills
//   refuse SEED LEVEL CODE    a refusal with that code
//   slow SEED LEVEL MS        a win with 7 kills after MS milliseconds
//   crash SEED LEVEL          the process dies without an answer
//   hang SEED LEVEL           the process never answers
// A record whose seed or level is not the job's is refused
// record_mismatch, as the real verifier refuses a record of another ticket;
// a start state without its role is refused record_malformed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    bool serve = false;
    for (int i = 1; i < argc; ++i) serve = serve || std::string(argv[i]) == "--serve";
    if (!serve) return 2;
    std::string line;
    while (std::getline(std::cin, line)) {
        nlohmann::json job;
        try {
            job = nlohmann::json::parse(line);
        } catch (const nlohmann::json::exception&) {
            std::cout << R"({"job":-1,"verdict":"refused","code":"bad_job"})" << std::endl;
            return 2;
        }
        const int64_t id = job.at("job").get<int64_t>();
        std::string record(job.at("record_bytes").get<size_t>(), '\0');
        if (!record.empty() && !std::cin.read(record.data(), static_cast<std::streamsize>(record.size()))) return 3;
        std::istringstream in(record);
        std::string action, seed, arg;
        int level = 0;
        in >> action >> seed >> level >> arg;
        nlohmann::json answer = {{"job", id}};
        auto refuse = [&](const std::string& code) {
            answer["verdict"] = "refused";
            answer["code"] = code;
            answer["detail"] = "fake verifier";
        };
        auto win = [&](int kills) {
            answer.update({{"verdict", "win"},
                           {"kills", kills},
                           {"hero_level", 9},
                           {"seconds", 230.5},
                           {"frames", 13830},
                           {"hash", "00112233aabbccdd"}});
        };
        if (!job.at("start").is_object() || !job.at("start").contains("role")) refuse("record_malformed");
        else if (seed != job.at("seed").get<std::string>() || level != job.at("level").get<int>())
            refuse("record_mismatch");
        else if (action == "win") win(std::stoi(arg));
        else if (action == "refuse") refuse(arg);
        else if (action == "slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
            win(7);
        } else if (action == "crash") _exit(9);
        else if (action == "hang") {
            while (true) std::this_thread::sleep_for(std::chrono::seconds(60));
        } else refuse("record_malformed");
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
