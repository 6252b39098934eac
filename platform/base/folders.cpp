// The user's folders and the machine's configuration folders, as the freedesktop
// base-directory rules define them, and the folder of the program's own installed files. Everything
// that keeps a file of the user's asks here, so the registry, the data folder, the font answers and
// the desktop socket agree on where home is.
#include "platform/base/base.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The variable's value when it is an absolute path; "" when it is unset, empty or relative.
std::string AbsoluteFrom(const char* variable) {
    const char* value = getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = AbsoluteFrom("HOME");
    if (!home.empty())
        return home;
    const passwd* account = getpwuid(getuid());
    if (account && account->pw_dir && account->pw_dir[0] == '/')
        return account->pw_dir;
    return "";
}

} // namespace

std::string UserFolderPath(UserFolder folder) {
    struct Rule {
        const char* variable;
        const char* underHome; // null: no default
    };
    static constexpr Rule kRules[] = {
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_RUNTIME_DIR", nullptr},
    };
    const Rule& rule = kRules[static_cast<int>(folder)];
    std::string path = AbsoluteFrom(rule.variable);
    if (!path.empty() || !rule.underHome)
        return path;
    std::string home = HomeFolder();
    return home.empty() ? home : home + rule.underHome;
}

std::string TarnwickFolder(UserFolder folder) {
    std::string base = UserFolderPath(folder);
    return base.empty() ? base : base + "/tarnwick";
}

bool MakeFolders(const std::string& dir) {
    if (dir.empty())
        return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string ProgramFilesFolder() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string bin(self);
    size_t slash = bin.find_last_of('/');
    if (slash == std::string::npos)
        return "";
    bin.resize(slash);
    slash = bin.find_last_of('/');
    std::string prefix = slash == std::string::npos ? std::string(".") : bin.substr(0, slash);
    return prefix + "/share/tarnwick";
}

std::vector<std::string> SiteConfigFolders() {
    const char* list = getenv("XDG_CONFIG_DIRS");
    if (!list || !*list)
        return {"/etc/xdg"};
    std::vector<std::string> folders;
    std::string entry;
    for (const char* p = list;; ++p) {
        if (*p == ':' || *p == 0) {
            if (!entry.empty() && entry[0] == '/')
                folders.push_back(entry);
            entry.clear();
            if (*p == 0)
                break;
        } else {
            entry.push_back(*p);
        }
    }
    return folders;
}
