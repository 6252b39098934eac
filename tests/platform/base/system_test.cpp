#include "platform/base/base.h"
#include "tests/support/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/tw-base-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(Wfopen, BackslashIsASeparatorAndPathsAreUtf8) {
    TempDir dir;
    std::u16string path = Wide(dir.path) + u"\\Montr\u00e9al.dat";
    FILE* out = _wfopen(path.c_str(), u"w");
    ASSERT_NE(out, nullptr);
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

// A file replaced whole: the new bytes with the mode asked for (no umask), nothing left
// beside it, the old file kept when the folder cannot take a new one.
TEST(ReplaceFileWhole, NewBytesInOneStepAndNothingBeside) {
    TempDir dir;
    std::string path = dir.path + "/Standings.dat";
    auto read = [&] {
        std::string out;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return std::string("(none)");
        char buf[64];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
        return out;
    };
    auto entries = [&] {
        std::string names;
        DIR* d = opendir(dir.path.c_str());
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names += name + "\n";
        }
        closedir(d);
        return names;
    };
    struct Case {
        const char* bytes;
        unsigned mode;
        bool durable;
    } cases[] = {{"first\r\n", 0644, true}, {"", 0600, false}, {"third", 0640, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(ReplaceFileWhole(path, c.bytes, c.mode, c.durable), 0) << c.bytes;
        EXPECT_EQ(read(), c.bytes);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(entries(), "Standings.dat\n");
    }

    bool notStarted = false;
    EXPECT_EQ(ReplaceFileWhole(dir.path + "/none/Standings.dat", "x", 0644, true, &notStarted),
              ENOENT);
    EXPECT_TRUE(notStarted);
    if (geteuid() != 0) { // a folder the user may not write to keeps what it holds
        ASSERT_EQ(chmod(dir.path.c_str(), 0500), 0);
        notStarted = false;
        EXPECT_EQ(ReplaceFileWhole(path, "lost", 0644, true, &notStarted), EACCES);
        EXPECT_TRUE(notStarted);
        chmod(dir.path.c_str(), 0700);
        EXPECT_EQ(read(), "third");
    }
}

TEST(Clock, TestsReplaceAndRestoreIt) {
    FixedClock fixed;
    SetClock(&fixed);
    EXPECT_EQ(CurrentClock()->NowMs(), 5u);
    SetClock(nullptr);
    EXPECT_EQ(CurrentClock(), SystemClock());
    uint64_t a = SystemClock()->NowMs();
    Sleep(20);
    EXPECT_GE(SystemClock()->NowMs() - a, 19u);
    SYSTEMTIME now{};
    SystemClock()->LocalTime(&now);
    EXPECT_GE(now.wYear, 2000);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
}

} // namespace
