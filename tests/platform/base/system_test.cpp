#include "platform/base/base.h"
#include "tests/support/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

std::string ReadBytes(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "(none)";
    char buf[64];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// The names in a folder, one a line, sorted.
std::string Entries(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += n + "\n";
    return out;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A file replaced whole: the new bytes with the mode asked for (no umask), nothing left
// beside it, the old file kept when the folder cannot take a new one.
TEST(ReplaceFileWhole, NewBytesInOneStepAndNothingBeside) {
    TempDir dir;
    std::string path = dir.path + "/Standings.dat";
    struct Case {
        const char* bytes;
        int mode;
        bool durable;
    } cases[] = {{"first\r\n", 0644, true}, {"", 0600, false}, {"third", 0640, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(ReplaceFileWhole(path, c.bytes, c.mode, c.durable), 0) << c.bytes;
        EXPECT_EQ(ReadBytes(path), c.bytes);
        EXPECT_EQ(ModeOf(path), unsigned(c.mode));
        EXPECT_EQ(Entries(dir.path), "Standings.dat\n");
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
        EXPECT_EQ(ReadBytes(path), "third");
    }
}

// A file the user made read-only is never replaced, whether it was so before the new bytes
// were written or became so meanwhile; nothing of the new file is left.
TEST(ReplaceFileWhole, ReadOnlyFilesAreKept) {
    TempDir dir;
    std::string path = dir.path + "/Roster.dat";
    WriteBytes(path, "kept\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    bool notStarted = false;
    EXPECT_EQ(ReplaceFileWhole(path, "lost", 0644, true, &notStarted), EACCES);
    EXPECT_TRUE(notStarted);

    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    FileReplacement r;
    ASSERT_EQ(BeginFileReplacement(path, &r), 0);
    fputs("lost", r.stream);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(CommitFileReplacement(&r, kKeepFileMode, true), EACCES);
    EXPECT_EQ(r.stream, nullptr);
    EXPECT_EQ(ReadBytes(path), "kept\n");
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(Entries(dir.path), "Roster.dat\n");
}

// Written in pieces: nothing is seen beside the file while it is written, the bytes read
// back before they go in, the old file's permissions kept (or a new file's usual ones), and
// an abandoned one leaves nothing.
TEST(FileReplacement, UnseenUntilCommittedAndReadableBack) {
    TempDir dir;
    std::string path = dir.path + "/Standings.dat";
    WriteBytes(path, "old\n");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    FileReplacement r;
    ASSERT_EQ(BeginFileReplacement(path, &r), 0);
    EXPECT_TRUE(r.named.empty()); // this file system makes files without a name
    fputs("new ", r.stream);
    fputs("bytes\n", r.stream);
    EXPECT_EQ(Entries(dir.path), "Standings.dat\n");
    rewind(r.stream);
    char back[16] = {};
    ASSERT_NE(fgets(back, sizeof back, r.stream), nullptr);
    EXPECT_STREQ(back, "new bytes\n");
    EXPECT_EQ(ReadBytes(path), "old\n");
    ASSERT_EQ(CommitFileReplacement(&r, kKeepFileMode, false), 0);
    EXPECT_EQ(ReadBytes(path), "new bytes\n");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Entries(dir.path), "Standings.dat\n");

    ASSERT_EQ(BeginFileReplacement(path, &r), 0);
    fputs("dropped", r.stream);
    AbandonFileReplacement(&r);
    EXPECT_EQ(ReadBytes(path), "new bytes\n");
    EXPECT_EQ(Entries(dir.path), "Standings.dat\n");

    mode_t mask = umask(022);
    std::string fresh = dir.path + "/Roster.dat";
    ASSERT_EQ(BeginFileReplacement(fresh, &r), 0);
    ASSERT_EQ(CommitFileReplacement(&r, kKeepFileMode, true), 0);
    umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0644u);
}

// A writer killed halfway leaves nothing, at any point before its rename.
TEST(FileReplacement, AKilledWriterLeavesNothing) {
    TempDir dir;
    std::string path = dir.path + "/Season.dat";
    WriteBytes(path, "old\n");
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE(stage);
        pid_t child = fork();
        if (child == 0) {
            FileReplacement r;
            if (BeginFileReplacement(path, &r) != 0)
                _exit(1);
            if (stage > 0)
                fputs(std::string(100000, 'x').c_str(), r.stream);
            if (stage > 1)
                fflush(r.stream);
            raise(SIGKILL);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Entries(dir.path), "Season.dat\n");
        EXPECT_EQ(ReadBytes(path), "old\n");
    }
}

// What killed writers left under a name is removed; what a live writer holds, and anything
// that only looks like it, is not.
TEST(RemoveStaleReplacements, OnlyDeadWritersFiles) {
    TempDir dir;
    std::string path = dir.path + "/Standings.dat";
    WriteBytes(path, "data\n");
    WriteBytes(path + ".new-Ab3dE9", "left by a killed writer");
    WriteBytes(path + ".new-short", "not our name");
    WriteBytes(dir.path + "/Roster.dat.new-Ab3dE9", "another file's");
    ASSERT_EQ(symlink("/etc/passwd", (path + ".new-LINK01").c_str()), 0);
    WriteBytes(path + ".new-LIVE01", "being written");
    int live = open((path + ".new-LIVE01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    RemoveStaleReplacements(path);
    EXPECT_EQ(Entries(dir.path), "Roster.dat.new-Ab3dE9\nStandings.dat\nStandings.dat.new-LINK01\n"
                                 "Standings.dat.new-LIVE01\nStandings.dat.new-short\n");
    close(live); // the writer is gone
    RemoveStaleReplacements(path);
    EXPECT_EQ(Entries(dir.path), "Roster.dat.new-Ab3dE9\nStandings.dat\nStandings.dat.new-LINK01\n"
                                 "Standings.dat.new-short\n");
    EXPECT_EQ(ReadBytes(path), "data\n");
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
