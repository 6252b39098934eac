// The single-instance lock: it is found by every start of the user whatever the start's
// runtime folder, what a second taker learns, and the socket folders that are passed over
// (another user's, one that is no folder, one that cannot be written).
#include "platform/host/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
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
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/runtime").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
        mkdir((dir + "/runtime").c_str(), 0700);
    }
    void TearDown() override {
        for (auto& lock : held)
            tw::host::ReleaseInstanceLock(&lock);
        unsetenv("XDG_CONFIG_HOME");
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
    // Released (as when the first copy ends, however it ends): the next start is first, and
    // the notice for second starts is gone with the copy.
    tw::host::ReleaseInstanceLock(&held[0]);
    EXPECT_NE(access((dir + "/config/tarnwick/instance").c_str(), F_OK), 0);
    EXPECT_EQ(Take().role, InstanceRole::kFirst);
}

// A second start finds the running copy whatever its own runtime folder, and also when the
// running copy's notice, socket folder or runtime folder was removed meanwhile.
TEST_F(SingleInstance, EveryStartOfTheUserFindsTheLock) {
    ASSERT_EQ(Take().role, InstanceRole::kFirst) << error;
    struct Case {
        const char* name;
        void (*change)(const std::string& dir);
        std::string socketPath; // what the second learns ("" for its own first path)
    } cases[] = {
        {"another runtime folder",
         [](const std::string& d) { setenv("XDG_RUNTIME_DIR", (d + "/elsewhere").c_str(), 1); },
         "primary"},
        {"no runtime folder", [](const std::string&) { unsetenv("XDG_RUNTIME_DIR"); }, "primary"},
        {"a socket of its own",
         [](const std::string& d) { setenv("TARNWICK_DESKTOP", (d + "/mine.sock").c_str(), 1); },
         "primary"},
        {"the notice removed",
         [](const std::string& d) {
             unlink((d + "/config/tarnwick/instance").c_str());
             setenv("XDG_RUNTIME_DIR", (d + "/runtime").c_str(), 1);
         },
         ""},
        {"the runtime folder removed",
         [](const std::string& d) { std::system(("rm -rf '" + d + "/runtime'").c_str()); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(dir);
        InstanceLock second = Take();
        EXPECT_EQ(second.role, InstanceRole::kSecond);
        if (!c.socketPath.empty()) {
            EXPECT_EQ(second.socketPath, Primary());
        }
        unsetenv("TARNWICK_DESKTOP");
    }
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

// Without a folder for the socket the copy still runs alone: only other processes cannot
// reach it. Without a config folder to lock there is no way to be sure of that.
TEST_F(SingleInstance, NoSocketFolderStillLocksNoConfigFolderDoesNot) {
    std::ofstream(dir + "/runtime/tarnwick") << "x";
    std::ofstream(dir + "/cache") << "x"; // not even a folder to make one in
    InstanceLock lock = Take();
    EXPECT_EQ(lock.role, InstanceRole::kFirst) << error;
    EXPECT_EQ(lock.socketPath, "");
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(Take().role, InstanceRole::kSecond);
    tw::host::ReleaseInstanceLock(&held.back());

    std::system(("rm -rf '" + dir + "/config'").c_str());
    std::ofstream(dir + "/config") << "x";
    lock = Take();
    EXPECT_EQ(lock.role, InstanceRole::kNone);
    EXPECT_NE(error.find(dir + "/config/tarnwick"), std::string::npos) << error;
}

// Nothing is made through a link planted where the lock's files go.
TEST_F(SingleInstance, PlantedLinksAreNotFollowed) {
    mkdir((dir + "/config").c_str(), 0700);
    mkdir((dir + "/config/tarnwick").c_str(), 0700);
    std::string target = dir + "/target";
    ASSERT_EQ(symlink(target.c_str(), (dir + "/config/tarnwick/instance").c_str()), 0);
    InstanceLock lock = Take();
    ASSERT_EQ(lock.role, InstanceRole::kFirst) << error;
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/config/tarnwick/instance").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)); // the link was replaced, not written through
}

TEST_F(SingleInstance, AnExplicitSocketIsWhereItAnswers) {
    std::string path = dir + "/elsewhere/desktop.sock";
    setenv("TARNWICK_DESKTOP", path.c_str(), 1);
    InstanceLock lock = Take();
    unsetenv("TARNWICK_DESKTOP");
    ASSERT_EQ(lock.role, InstanceRole::kFirst) << error;
    EXPECT_EQ(lock.socketPath, path);
    EXPECT_EQ(Take().socketPath, path);
}

} // namespace
