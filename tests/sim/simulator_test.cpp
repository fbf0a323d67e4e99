/*
 * Each test runs a script through a fresh Simulator with seed 1, over a temporary folder of its
 * own, and checks the exit status, the output and the errors. Malformed lines stop the script with
 * status 2 and name the line and the word; a failed expect, or a picture that cannot be written,
 * gives status 1. Dump, set and hash print JSON, and savefile writes the save file into the
 * folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/simulator.h"

namespace sg {
namespace {

struct Result {
    int status;
    std::string out, err;
};

class SimulatorTest : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The folder's name joins gtest's random seed and the test name so that tests do not
        // collide. It is removed first in case an earlier run left one behind.
        dir = std::filesystem::temp_directory_path() /
              ("smallgame-simtest-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Result run(const std::string& script) {
        // Each call builds a new Simulator, so no game state carries between calls, but files left
        // in dir do.
        Simulator sim(SimulatorOptions{dir.string(), 1});
        std::istringstream in(script);
        std::ostringstream out, err;
        const int status = sim.run(in, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(SimulatorTest, BadInputNamesTheLineAndTheWordAndStops) {
    struct Case {
        const char* script;
        const char* mentions;
    };
    // The number cases show the bounds: grid indexes 80 and -1, a value too large for the field,
    // nan, and a negative clock are all refused rather than clamped.
    const Case cases[] = {
        {"frame\nbogus 1\nhash\n", "line 2: unknown command 'bogus'"},
        {"set noSuchField 3\n", "line 1: unknown field 'noSuchField'"},
        {"set brickGrid 80 1\n", "index out of range '80'"},
        {"set brickGrid -1 1\n", "index out of range '-1'"},
        {"frame x\n", "bad number 'x'"},
        {"move 1 2.5\n", "bad number '2.5'"},
        {"set ballX 99999999999\n", "bad number '99999999999'"},
        {"set ballDirX nan\n", "bad number 'nan'"},
        {"clock -1\n", "bad number '-1'"},
        {"dump ballX nothing\n", "unknown field 'nothing'"},
        {"focus sideways\n", "'sideways'"},
        {"tap 1\n", "takes 2 arguments"},
        {"set ballX\n", "takes 2 to 3 arguments"},
        {"set brickGrid 3\n", "needs an index"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.script);
        EXPECT_EQ(r.status, 2) << c.script;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.script << " -> " << r.err;
    }
    // What was printed before the fault stays; nothing after it runs.
    const Result r = run("dump gameState\nfly\ndump gameState\n");
    EXPECT_EQ(r.out, "{\"gameState\":1}\n");
}

TEST_F(SimulatorTest, DumpSetAndHashSpeakJson) {
    // lastFrameTick takes 4294967295, the largest 32-bit unsigned value, and prints it back whole.
    // Text after '#' and blank lines are skipped, and gameState 62 is in force for the three
    // frames before the hash.
    const Result r = run("frame\n"
                         "dump gameState frameInterval\n"
                         "set ballDirX -0.5\n"
                         "set brickGrid 3 7\n"
                         "set lastFrameTick 4294967295\n"
                         "dump ballDirX creditsY scoreDigits lastFrameTick\n"
                         "set gameState 62 # comments are ignored\n"
                         "\n"
                         "frame 3\n"
                         "hash\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\"gameState\":-1,\"frameInterval\":25}\n"
                     "{\"ballDirX\":-0.5,\"creditsY\":340.0,\"scoreDigits\":[0,0,0,0],"
                     "\"lastFrameTick\":4294967295}\n"
                     "{\"hash\":\"1100fdb97cd50325\"}\n");
}

TEST_F(SimulatorTest, SaveFileIsWrittenInTheGamesEncoding) {
    // "57 12" lands in tatGK.dat with a zero byte after each character: UTF-16 little-endian
    // without a mark, 10 bytes for 5 characters.
    const Result r = run("savefile 57 12\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream file(dir / "tatGK.dat", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes, std::string("5\0"
                                 "7\0"
                                 " \0"
                                 "1\0"
                                 "2\0",
                                 10));
}

TEST_F(SimulatorTest, ExpectStopsWithStatusOneOnAMismatch) {
    // keyState takes an index before its value; both expectations hold after one frame, so the
    // status is 0.
    EXPECT_EQ(run("frame\nexpect gameState -1\nexpect keyState 38 0\n").status, 0);
    // The mismatch stops the script with status 1, so the dump after it prints nothing.
    const Result r = run("frame\nexpect gameState 50\ndump gameState\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("expected gameState = 50, got -1"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(run("set gameState 62\nframe\nexpect hash 1100fdb97cd50325\n").status, 0);
    EXPECT_EQ(run("set gameState 62\nframe\nexpect hash 0000000000000000\n").status, 1);
}

TEST_F(SimulatorTest, PngWritesAPicture) {
    const auto path = (dir / "frame.png").string();
    ASSERT_EQ(run("frame 2\npng " + path + "\n").status, 0);
    std::ifstream file(path, std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    // A PNG file's signature holds "PNG" at bytes 1 to 3; byte 0 is not a letter.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // A folder that does not exist is a failure to run the line, status 1, not a malformed line.
    EXPECT_EQ(run("png /nonexistent-folder/x.png\n").status, 1);
}

} // namespace
} // namespace sg
