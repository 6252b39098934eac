// The single-instance lock: which folder holds it, what a second taker learns, and the
// folders that are passed over (another user's, one that is no folder, one that cannot be
// written).
#include "platform/host/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tw::host::InstanceLock;
using tw::host::InstanceRole;

namespace {

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tw-instance-XXXXXX";
        dir = mkdtemp(tmpl);
        unsetenv("TARNWICK_DESKTOP");
        setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        mkdir((dir + "/runtime").c_str(), 0700);
    }
    void TearDown() override {
        for (auto& lock : held)
            tw::host::ReleaseInstanceLock(&lock);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
        std::system(("chmod -R u+rwx '" + dir + "'; rm -rf '" + dir + "'").c_str());
    }
    InstanceLock Take() {
        notes.clear();
        error.clear();
        InstanceLock lock = tw::host::TakeInstanceLock(&notes, &error);
        if (lock.role == InstanceRole::kFirst)
            held.push_back(lock);
        return lock;
    }
    std::string Primary() const { return dir + "/runtime/tarnwick/desktop.sock"; }
    std::string Fallback() const { return dir + "/cache/tarnwick/desktop.sock"; }

    std::string dir;
    std::vector<std::string> notes;
    std::string error;
    std::vector<InstanceLock> held;
};

TEST_F(SingleInstance, TheFirstHoldsItAndASecondLearnsWhereItAnswers) {
    InstanceLock first = Take();
    ASSERT_EQ(first.role, InstanceRole::kFirst) << error;
    EXPECT_EQ(first.socketPath, Primary());
    EXPECT_TRUE(notes.empty());
    InstanceLock second = Take();
    EXPECT_EQ(second.role, InstanceRole::kSecond);
    EXPECT_EQ(second.socketPath, Primary());
    EXPECT_EQ(second.runningPid, long(getpid()));
    // Released (as when the first copy ends, however it ends): the next start is first.
    tw::host::ReleaseInstanceLock(&held[0]);
    EXPECT_EQ(Take().role, InstanceRole::kFirst);
}

TEST_F(SingleInstance, AnUnusableRuntimeFolderIsPassedOverAndSaidSo) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& folder); // the runtime folder's tarnwick folder
        const char* reason;
        bool needsRoot, needsUser;
    } cases[] = {
        {"belongs to another user",
         [](const std::string& f) {
             mkdir(f.c_str(), 0700);
             (void)!chown(f.c_str(), 65534, 65534);
         },
         "belongs to another user", true, false},
        {"is a file", [](const std::string& f) { std::ofstream(f) << "x"; }, "is not a folder",
         false, false},
        {"cannot be written",
         [](const std::string& f) {
             mkdir(f.c_str(), 0700);
             chmod(f.c_str(), 0500);
         },
         "Permission denied", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.needsRoot && geteuid() != 0) || (c.needsUser && geteuid() == 0))
            continue; // root writes anywhere; only root can give a folder away
        std::system(("rm -rf '" + dir + "/runtime/tarnwick' '" + dir + "/cache'").c_str());
        c.spoil(dir + "/runtime/tarnwick");
        InstanceLock lock = Take();
        ASSERT_EQ(lock.role, InstanceRole::kFirst) << error;
        EXPECT_EQ(lock.socketPath, Fallback());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(dir + "/runtime/tarnwick"), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find(c.reason), std::string::npos) << notes[0];
        struct stat st {};
        ASSERT_EQ(stat((dir + "/cache/tarnwick").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // A second start finds the first where it went.
        InstanceLock second = Take();
        EXPECT_EQ(second.role, InstanceRole::kSecond);
        EXPECT_EQ(second.socketPath, Fallback());
        tw::host::ReleaseInstanceLock(&held.back());
    }
}

TEST_F(SingleInstance, ACopyInTheFallbackFolderCountsWhenTheRuntimeFolderIsBack) {
    // A copy that started while the runtime folder was unusable holds the fallback lock.
    std::system(("mkdir -p '" + dir + "/cache/tarnwick'").c_str());
    int other = open((Fallback() + ".instance").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    InstanceLock lock = Take();
    EXPECT_EQ(lock.role, InstanceRole::kSecond);
    EXPECT_EQ(lock.socketPath, Fallback());
    close(other);
    EXPECT_EQ(Take().role, InstanceRole::kFirst);
}

TEST_F(SingleInstance, NoUsableFolderMeansNoLockAndAReason) {
    std::ofstream(dir + "/runtime/tarnwick") << "x";
    std::ofstream(dir + "/cache") << "x"; // not even a folder to make one in
    InstanceLock lock = Take();
    EXPECT_EQ(lock.role, InstanceRole::kNone);
    EXPECT_NE(error.find("cache"), std::string::npos) << error;
    EXPECT_EQ(notes.size(), 2u);
}

TEST_F(SingleInstance, AnExplicitSocketKeepsItsLockBesideIt) {
    std::string path = dir + "/elsewhere/desktop.sock";
    setenv("TARNWICK_DESKTOP", path.c_str(), 1);
    InstanceLock lock = Take();
    unsetenv("TARNWICK_DESKTOP");
    ASSERT_EQ(lock.role, InstanceRole::kFirst) << error;
    EXPECT_EQ(lock.socketPath, path);
    EXPECT_EQ(access((path + ".instance").c_str(), F_OK), 0);
}

} // namespace
