/*
 * Tests of the platform base layer's file, error and clock pieces. _wfopen must treat a backslash
 * as a separator, take UTF-8 paths and leave line ends alone, and it must report failures through
 * the last-error code. The last error is kept separately for each thread, and the replaceable
 * clock must return to the system clock once it is cleared.
 */
#include "platform/base/base.h"
#include "tests/support/text.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp creates the folder with a unique suffix; the destructor removes it along with
        // everything in it.
        char tmpl[] = "/tmp/tw-base-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(Wfopen, BackslashIsASeparatorAndPathsAreUtf8) {
    TempDir dir;
    // The backslash has to become a separator and the accented letter its two UTF-8 bytes, so that
    // the plain fopen below finds the same file.
    std::u16string path = Wide(dir.path) + u"\\Montr\u00e9al.dat";
    FILE* out = _wfopen(path.c_str(), u"w");
    ASSERT_NE(out, nullptr);
    // CR LF, a lone LF and a byte that is not valid UTF-8 on its own show that the file is written
    // exactly as given.
    const char bytes[] = "a\r\nb\n\xe9";
    ASSERT_EQ(fwrite(bytes, 1, sizeof bytes - 1, out), sizeof bytes - 1);
    fclose(out);

    FILE* in = fopen((dir.path + "/Montr\xc3\xa9"
                                 "al.dat")
                         .c_str(),
                     "rb");
    ASSERT_NE(in, nullptr);
    char back[16] = {};
    EXPECT_EQ(fread(back, 1, sizeof back, in), sizeof bytes - 1); // no line-end translation
    EXPECT_EQ(memcmp(back, bytes, sizeof bytes - 1), 0);
    fclose(in);

    char native[128];
    PathToNative(native, sizeof native, u"a\\b/c");
    EXPECT_STREQ(native, "a/b/c");
}

TEST(Wfopen, FailureSetsTheLastError) {
    SetLastError(0);
    EXPECT_EQ(_wfopen(u"/nonexistent-tw\\Season.dat", u"r"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    // "q" is not a valid mode, so the call fails on its arguments rather than on the file.
    EXPECT_EQ(_wfopen(u"/tmp/x", u"q"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // A folder where a data file should be is no file to read.
    TempDir dir;
    std::u16string folder = Wide(dir.path) + u"\\Standings.dat";
    ASSERT_EQ(mkdir((dir.path + "/Standings.dat").c_str(), 0700), 0);
    SetLastError(0);
    EXPECT_EQ(_wfopen(folder.c_str(), u"r"), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_MORE_DATA);
    DWORD other = 1;
    // A new thread starts with no error set, whatever this thread has set.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MORE_DATA);
    EXPECT_EQ(ErrorFromErrno(ENOENT), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ErrorFromErrno(EACCES), (DWORD)ERROR_ACCESS_DENIED);
}

struct FixedClock : Clock {
    uint64_t ms = 5;
    uint64_t NowMs() override { return ms; }
    void LocalTime(SYSTEMTIME* out) override { *out = SYSTEMTIME{2004, 1, 4, 1, 0, 0, 0, 0}; }
};

TEST(Clock, TestsReplaceAndRestoreIt) {
    FixedClock fixed;
    SetClock(&fixed);
    EXPECT_EQ(CurrentClock()->NowMs(), 5u);
    SetClock(nullptr);
    // Passing null restores the system clock rather than leaving no clock at all.
    EXPECT_EQ(CurrentClock(), SystemClock());
    uint64_t a = SystemClock()->NowMs();
    Sleep(20);
    // Allows one millisecond of slack below the 20 ms slept.
    EXPECT_GE(SystemClock()->NowMs() - a, 19u);
    SYSTEMTIME now{};
    SystemClock()->LocalTime(&now);
    EXPECT_GE(now.wYear, 2000);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
}

} // namespace
