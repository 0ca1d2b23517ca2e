/*
 * Tests the process-wide log writer, driven only through its free functions: SetLogFileName picks
 * the file (nullptr means the default file), SetLogLevel picks the outputs, SetLogCopyToStderr
 * adds a copy, and LogMessage formats and writes one line. Per the case table, level 0 writes
 * nowhere, level 1 writes to stdout, level 2 to the file and level 3 to both. LogMessage returns
 * the length of the formatted text, or 0 at level 0, even when the file cannot be opened. Each
 * test works in its own TempDir, and the fixture's TearDown resets the shared state afterwards.
 */
#include "Helpers.h"
#include "LogWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Puts the log state back for the next test of this process.
class LogWriter : public ::testing::Test {
protected:
    void TearDown() override {
        SetLogFileName(nullptr);
        SetLogLevel(LOG_LEVEL_FILE_AND_STDOUT);
        SetLogCopyToStderr(false);
    }
    TempDir dir;
};

TEST_F(LogWriter, EveryLineReachesTheFileAtOnce) {
    const std::string path = dir.File("app.log");
    SetLogFileName(path.c_str());
    SetLogLevel(LOG_LEVEL_FILE);
    EXPECT_EQ(GetLogLevel(), LOG_LEVEL_FILE);
    // "query sql=" is 10 characters, "select 1" is 8 and the newline is 1, which makes 19.
    EXPECT_EQ(LogMessage("query sql=%s\n", "select 1"), 19);
    // Read while the writer still holds the file open.
    EXPECT_EQ(TempDir::Read(path), "query sql=select 1\n");
    LogMessage("%d", 2);
    EXPECT_EQ(TempDir::Read(path), "query sql=select 1\n2");
}

TEST_F(LogWriter, AppendsToAnExistingFile) {
    const std::string path = dir.Write("old.log", "before\n");
    SetLogFileName(path.c_str());
    SetLogLevel(LOG_LEVEL_FILE);
    LogMessage("after\n");
    EXPECT_EQ(TempDir::Read(path), "before\nafter\n");
}

TEST_F(LogWriter, LevelsChooseTheOutputs) {
    const std::string path = dir.File("levels.log");
    SetLogFileName(path.c_str());
    struct Case {
        int level;
        bool toFile;
        bool toStdout;
    };
    // Each case is {level, file, stdout}: 0 writes nowhere, 1 to stdout only, 2 to the file only,
    // 3 to both.
    const Case cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        // The file is removed before each case so that the read below sees only this case's line.
        unlink(path.c_str());
        SetLogFileName(path.c_str());  // reopen after the unlink
        SetLogLevel(c.level);
        ::testing::internal::CaptureStdout();
        const int result = LogMessage("level %d\n", c.level);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // "level N\n" is 8 characters. Level 0 writes nothing and returns 0.
        EXPECT_EQ(result, c.level == 0 ? 0 : 8) << c.level;
        const std::string expected = "level " + std::to_string(c.level) + "\n";
        EXPECT_EQ(out, c.toStdout ? expected : "") << c.level;
        EXPECT_EQ(TempDir::Read(path), c.toFile ? expected : "") << c.level;
    }
}

TEST_F(LogWriter, LongLinesAreWhole) {
    const std::string path = dir.File("long.log");
    SetLogFileName(path.c_str());
    SetLogLevel(LOG_LEVEL_FILE);
    // At 50000 characters, the file must still receive the whole formatted line and not only its
    // start.
    const std::string big(50000, 'L');
    LogMessage("%s\n", big.c_str());
    EXPECT_EQ(TempDir::Read(path), big + "\n");
}

TEST_F(LogWriter, DefaultFileBesideTheProgram) {
    SetLogFileName(nullptr);
    SetLogLevel(LOG_LEVEL_FILE);
    // The default name is GetModulePathPart(0), then "/", then GetModulePathPart(3) and ".log".
    const std::string expected =
        std::string(GetModulePathPart(0).CStr()) + "/" + GetModulePathPart(3).CStr() + ".log";
    // A negative size means the file does not exist yet, and it counts as 0 below.
    const long long before = FileSizeOf(expected.c_str());
    LogMessage("default log line\n");
    EXPECT_STREQ(GetLogFileName().CStr(), expected.c_str());
    // "default log line\n" is 7+1+3+1+4+1 = 17 characters added to whatever was there.
    EXPECT_EQ(FileSizeOf(expected.c_str()), (before < 0 ? 0 : before) + 17);
    SetLogFileName(nullptr);
    // The default file is deleted only when this test created it.
    if (before < 0) unlink(expected.c_str());
}

TEST_F(LogWriter, UnopenableFileIsSkippedAndRetried) {
    const std::string path = dir.File("later/x.log");
    SetLogFileName(path.c_str());
    SetLogLevel(LOG_LEVEL_FILE);
    // The directory is missing, so the line is lost, but the return is still its formatted length
    // of 5.
    EXPECT_EQ(LogMessage("lost\n"), 5);
    // Once the directory exists, the next line opens the file and a note of the one lost line is
    // written first.
    dir.MakeDir("later");
    LogMessage("kept\n");
    EXPECT_EQ(TempDir::Read(path),
              "the log file could not be written (No such file or directory); lines lost: 1\nkept\n");
}

TEST_F(LogWriter, TheStderrCopyHasEveryLineTheLevelWrites) {
    const std::string path = dir.File("copy.log");
    SetLogCopyToStderr(true);
    for (int level : {0, 1, 2, 3}) {
        unlink(path.c_str());
        SetLogFileName(path.c_str());
        SetLogLevel(level);
        ::testing::internal::CaptureStderr();
        LogMessage("service line %d\n", level);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string expected = "service line " + std::to_string(level) + "\n";
        // The stderr copy follows the level's own outputs: nothing at 0, and the line at 1, 2 and
        // 3.
        EXPECT_EQ(err, level == 0 ? "" : expected) << level;
        // The file, as before, receives the line only at levels 2 and 3.
        EXPECT_EQ(TempDir::Read(path), level >= 2 ? expected : "") << level;
    }
}

TEST_F(LogWriter, AnUnopenableFileIsToldOnStderrOnce) {
    const std::string path = dir.File("missing/x.log");
    SetLogFileName(path.c_str());
    SetLogLevel(LOG_LEVEL_FILE);
    SetLogCopyToStderr(true);
    ::testing::internal::CaptureStderr();
    LogMessage("first\n");
    LogMessage("second\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The open failure is reported once, before the first line. The second failed attempt adds no
    // second report, and each line is still copied.
    EXPECT_EQ(err, "cannot write the log file " + path + ": No such file or directory\nfirst\nsecond\n");
}

}  // namespace
