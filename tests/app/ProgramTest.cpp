/*
 * Runs the built bladewave program through the shell and judges it from outside, by its exit code,
 * its printed text and its screenshots. Each test has a temporary folder: Write puts scripts
 * there, Run starts the program and captures both output streams, and Read brings files back for
 * comparison.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() / ("bw_program_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(File(name)) << text; }
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs bladewave; returns its exit code, with what it printed in `out`.
    int Run(const std::string& args, std::string* out = nullptr) const {
        std::string log = File("out.txt");
        // The shell splits `args` at spaces, so paths passed in it must not contain any.
        int status = std::system((std::string(BW_BLADEWAVE) + " " + args + " > " + log + " 2>&1").c_str());
        if (out) *out = Read(log);
        // -1 stands for a program that did not exit by itself, such as one ended by a signal, and
        // so matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path dir_;
};

TEST_F(Program, SameSeedAndScriptPlayTheSameBattle) {
#ifndef BW_ALL_COMPONENTS
    GTEST_SKIP() << "the battle needs every part of the game built";
#endif
    for (const char* run : {"a", "b", "c"})
        Write(std::string(run) + ".txt",
              "wait 1\ndrag 200 300 400 500 1.5\nwait 2\nscreenshot " + File(std::string(run) + ".png") + "\nquit\n");
    ASSERT_EQ(Run("--headless --seed 5 --scene Fight --script " + File("a.txt")), 0);
    ASSERT_EQ(Run("--headless --seed 5 --scene Fight --script " + File("b.txt")), 0);
    ASSERT_EQ(Run("--headless --seed 6 --scene Fight --script " + File("c.txt")), 0);
    std::string a = Read(File("a.png"));
    // Read gives empty text for a missing file, and two missing pictures would compare equal.
    ASSERT_GT(a.size(), 1000u);
    EXPECT_EQ(a, Read(File("b.png")));
    // Without a differing seed, a picture that never depends on the battle would pass too.
    EXPECT_NE(a, Read(File("c.png")));
}

// Code 2 is for input refused before the run, 1 for an expectation that fails during it.
TEST_F(Program, ScriptAndCommandLineErrorsStopItWithAClearMessage) {
    std::string out;
    Write("bad.txt", "wait 1\ntap 1\n");
    EXPECT_EQ(Run("--headless --script " + File("bad.txt"), &out), 2);
    EXPECT_NE(out.find("bad.txt:2: tap needs X Y"), std::string::npos) << out;
    EXPECT_EQ(Run("--headless --seed many", &out), 2);
    EXPECT_NE(out.find("--seed needs a whole number"), std::string::npos) << out;
    Write("expect.txt", "wait 0.2\nexpect Gallery/Nowhere 1\n");
    EXPECT_EQ(Run("--headless --scene gallery --script " + File("expect.txt"), &out), 1);
    EXPECT_NE(out.find("expect.txt:2: expect: no object Gallery/Nowhere"), std::string::npos) << out;
}

}  // namespace
