// bladewave-verify as the server runs it: job after job on its standard
// input, one line each on its output, and no SDL in the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "SimTestSupport.h"
#include "battle/BattleInput.h"
#include "engine/scene/World.h"
#include "sim/AutoplayBot.h"
#include "sim/BattleSession.h"

using simtest::SimTest;

namespace {

// Pairs a battle played inside the test process with the real binary run through a shell: bytes
// from BotRecord follow a Job header in the text that Run feeds to standard input.
class VerifyProgramTest : public SimTest {
protected:
    // Steps the battle at 60 frames per game second until it ends. The 1800-second cap turns a
    // battle that never finishes into a failed Won check instead of a hang. The checks are EXPECT
    // because gtest's ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> BotRecord(uint64_t seed) {
        BattleSession session(*store);
        BattleSession::Setup setup;
        setup.seed = seed;
        setup.profile = account;
        std::string error;
        EXPECT_TRUE(session.Open(setup, error)) << error;
        session.World().CreateObject("AutoplayBot")->AddComponent<AutoplayBot>();
        while (!session.Ended() && session.GameSeconds() < 1800) session.Frame(1.0f / 60);
        EXPECT_TRUE(session.Won());
        return EncodeRecord(BattleInput::Of(session.World())->Record());
    }
    // status receives the raw value from std::system, so callers must decode it with WIFEXITED and
    // WEXITSTATUS. The process id in the directory name keeps test processes running at the same
    // time apart.
    std::string Run(const std::string& input, int& status) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("bw-verify-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The unnamed stream closes at the end of this statement, so the input is flushed before
        // the shell opens it.
        std::ofstream(dir / "in", std::ios::binary) << input;
        const std::string cmd = std::string("'") + BW_VERIFY_BINARY + "' --serve --server-config '" + BW_SERVER_CONFIG +
                                "' < '" + (dir / "in").string() + "' > '" + (dir / "out").string() + "'";
        status = std::system(cmd.c_str());
        std::ifstream out(dir / "out");
        std::stringstream s;
        s << out.rdbuf();
        std::filesystem::remove_all(dir);
        return s.str();
    }
};

// start is pasted in as raw JSON, and an empty one leaves the key out. bytes must equal the number
// of record bytes appended after the newline, since that count marks where the next header begins.
std::string Job(int job, uint64_t seed, const std::string& start, size_t bytes) {
    return "{\"job\":" + std::to_string(job) + ",\"seed\":\"" + std::to_string(seed) + "\",\"level\":2" +
           (start.empty() ? "" : ",\"start\":" + start) + ",\"record_bytes\":" + std::to_string(bytes) + "}\n";
}

TEST_F(VerifyProgramTest, PlaysJobAfterJobAndStopsAtAHeaderItCannotRead) {
    const std::vector<uint8_t> record = BotRecord(3);
    const std::string bytes(record.begin(), record.end());
    std::string input;
    input += Job(1, 3, "", record.size()) + bytes;
    input += Job(2, 4, "", record.size()) + bytes;                   // another seed
    input += Job(3, 3, R"({"weapons": 5})", record.size()) + bytes;  // a start state that does not read
    // The body is really sent in full: job 5 can win only if these bytes are consumed and its
    // header is found right after them.
    input += Job(4, 3, "", 262145) + std::string(262145, 'x');       // too many bytes, skipped whole
    input += Job(5, 3, R"({"role": {"CurChapterLv": 1}})", record.size()) + bytes;
    input += "not a job\n";
    input += Job(6, 3, "", record.size()) + bytes;  // never read
    int status = 0;
    const std::string out = Run(input, status);
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    // This one is an ASSERT because the checks below index lines up to 5.
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0]["job"], 1);
    EXPECT_EQ(lines[0]["verdict"], "win");
    EXPECT_EQ(lines[0]["hash"].get<std::string>().size(), 16u);
    EXPECT_GT(lines[0]["kills"].get<int>(), 0);
    EXPECT_EQ(lines[1]["code"], "record_mismatch");
    EXPECT_EQ(lines[2]["job"], 3);
    EXPECT_EQ(lines[2]["code"], "bad_job");
    EXPECT_EQ(lines[3]["code"], "record_too_large");
    EXPECT_EQ(lines[4]["verdict"], "win");
    // Jobs 2 to 4 fail in between, so an equal hash also shows that they leave nothing behind that
    // alters a later battle.
    EXPECT_EQ(lines[4]["hash"], lines[0]["hash"]) << "the same battle, job after job";
    EXPECT_EQ(lines[5], nlohmann::json::parse(R"({"job":-1,"verdict":"refused","code":"bad_job"})"));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;

    // The end of the input ends the program well.
    Run(Job(1, 3, "", record.size()) + bytes, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(VerifyProgram, LinksNoSdl) {
    const std::string cmd = std::string("ldd '") + BW_VERIFY_BINARY + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string libs;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) libs += buf;
    pclose(p);
    // Proves that ldd printed a real listing; with empty output the SDL check below would pass for
    // nothing.
    ASSERT_NE(libs.find("libc.so"), std::string::npos) << libs;
    EXPECT_EQ(libs.find("SDL"), std::string::npos) << libs;
}

}  // namespace
