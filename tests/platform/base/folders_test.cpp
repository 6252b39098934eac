/*
 * Tests how the user's folders are resolved from HOME and the XDG variables, how MakeFolders
 * creates a nested path, and how XDG_CONFIG_DIRS is split into a list. Each case builds an
 * Environment that clears the six variables it touches, sets only the case's values, and restores
 * everything when it goes out of scope, so cases never leak into one another. For a relative or
 * missing HOME, the expected path is built from the account's home directory in the password
 * database.
 */
#include "platform/base/base.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets the variables a case names (null: unset) and puts every one back afterwards.
class Environment {
  public:
    // Every one of the six names is saved and cleared before the case's pairs are applied, so a
    // pair whose value is null stays unset while an empty string is set as empty.
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"}) {
            const char* old = getenv(name);
            // The flag separates a variable that was set to an empty string from one that was
            // unset, because the destructor restores those two differently.
            saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
            unsetenv(name);
        }
        for (auto& [name, value] : values)
            if (value)
                setenv(name, value, 1);
    }
    ~Environment() {
        for (const Saved& s : saved_) {
            if (s.set)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

  private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

// Returns an empty string when the uid has no password entry or the entry has no directory.
std::string AccountHome() {
    const passwd* account = getpwuid(getuid());
    return account && account->pw_dir ? account->pw_dir : "";
}

TEST(UserFolders, FollowTheBaseDirectoryRules) {
    std::string account = AccountHome();
    // The fallback cases append to this value, so it must be absolute or empty; an empty one makes
    // the expectation "/.config".
    ASSERT_EQ(account.empty() ? '/' : account[0], '/');
    struct Case {
        const char* what;
        const char* home;
        const char* xdg; // the folder's own variable
        UserFolder folder;
        std::string path;
    } cases[] = {
        {"config from its variable", "/h", "/x", UserFolder::Config, "/x"},
        {"config under home", "/h", nullptr, UserFolder::Config, "/h/.config"},
        {"config: an empty variable", "/h", "", UserFolder::Config, "/h/.config"},
        {"config: a relative variable", "/h", "rel/x", UserFolder::Config, "/h/.config"},
        {"data from its variable", "/h", "/x", UserFolder::Data, "/x"},
        {"data under home", "/h", nullptr, UserFolder::Data, "/h/.local/share"},
        {"cache from its variable", "/h", "/x", UserFolder::Cache, "/x"},
        {"cache under home", "/h", "relative", UserFolder::Cache, "/h/.cache"},
        {"runtime from its variable", "/h", "/run/user/7", UserFolder::Runtime, "/run/user/7"},
        {"runtime has no default", "/h", nullptr, UserFolder::Runtime, ""},
        {"runtime: a relative variable", "/h", "run", UserFolder::Runtime, ""},
        {"a relative HOME: the account's", "h", nullptr, UserFolder::Config, account + "/.config"},
        {"no HOME: the account's", nullptr, nullptr, UserFolder::Data, account + "/.local/share"},
    };
    const char* variables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                               "XDG_RUNTIME_DIR"};
    for (const Case& c : cases) {
        // Indexing by the enumerator's value assumes Config, Data, Cache and Runtime are 0 to 3 in
        // that order; for example, UserFolder::Cache selects XDG_CACHE_HOME.
        Environment env{{"HOME", c.home}, {variables[static_cast<int>(c.folder)], c.xdg}};
        EXPECT_EQ(UserFolderPath(c.folder), c.path) << c.what;
        // The app folder is the resolved path plus "/tarnwick", for example "/h/.cache/tarnwick",
        // and is empty whenever the base folder is empty.
        EXPECT_EQ(TarnwickFolder(c.folder), c.path.empty() ? "" : c.path + "/tarnwick") << c.what;
    }
}

// Only the config and cache variables are set, so Data must fall back to HOME rather than borrow
// one of them, and Runtime must stay empty.
TEST(UserFolders, ADifferentFolderIsNeverTakenForAnother) {
    Environment env{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_CACHE_HOME", "/k"}};
    EXPECT_EQ(UserFolderPath(UserFolder::Config), "/c");
    EXPECT_EQ(UserFolderPath(UserFolder::Data), "/h/.local/share");
    EXPECT_EQ(UserFolderPath(UserFolder::Cache), "/k");
    EXPECT_EQ(UserFolderPath(UserFolder::Runtime), "");
}

// The folders above are made as needed, private to the user; a file in the way is said so.
TEST(MakeFolders, MakesWhatIsMissingPrivateAndRefusesAFileInTheWay) {
    char tmpl[] = "/tmp/tw-folders-XXXXXX";
    std::string root = mkdtemp(tmpl);
    EXPECT_TRUE(MakeFolders(root + "/a/b/c"));
    for (const char* made : {"/a", "/a/b", "/a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(stat((root + made).c_str(), &st), 0) << made;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
        // Every level created must have owner-only permissions, not just the last one.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // A path that already exists counts as success, not as an error.
    EXPECT_TRUE(MakeFolders(root + "/a/b")); // there already
    std::ofstream(root + "/file") << "x";
    // "/file" is a regular file, and "/file/sub" passes through one; both must fail with ENOTDIR.
    for (const char* blocked : {"/file", "/file/sub"}) {
        // errno is cleared first so the check sees only what MakeFolders set.
        errno = 0;
        EXPECT_FALSE(MakeFolders(root + blocked)) << blocked;
        EXPECT_EQ(errno, ENOTDIR) << blocked;
    }
    std::system(("rm -rf '" + root + "'").c_str());
}

// The /etc/xdg default applies only when the variable is unset or empty; a value whose entries are
// all dropped, like "rel", gives an empty list.
TEST(SiteConfigFolders, ListedInOrderAbsoluteOnly) {
    struct Case {
        const char* value;
        std::vector<std::string> folders;
    } cases[] = {
        {nullptr, {"/etc/xdg"}},
        {"", {"/etc/xdg"}},
        {"/a", {"/a"}},
        {"/a:/b/c", {"/a", "/b/c"}},
        {"/a::rel:/b:", {"/a", "/b"}},
        {"rel", {}},
    };
    for (const Case& c : cases) {
        Environment env{{"XDG_CONFIG_DIRS", c.value}};
        EXPECT_EQ(SiteConfigFolders(), c.folders) << (c.value ? c.value : "(unset)");
    }
}

} // namespace
