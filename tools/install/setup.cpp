// The user's part of an installation: the data directory seeded from the bundle, and the
// key that points the program at it.
#include "tools/install/setup.h"

#include "platform/registry/registry.h"
#include "shared/shared.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace tw::setup {

namespace {

// What went wrong with the registry file; reason: errno right after the call that failed.
std::string Explain(LONG error, int reason) {
    std::string file = RegistryFile();
    if (error == ERROR_BADDB)
        return "the registry file " + file +
               " is not a registry export that can be read; it was left as it is. Repair or "
               "remove it and run tarnwick-install again.";
    if (error == ERROR_ACCESS_DENIED)
        return "cannot write the registry file " + file + ": " + strerror(reason) +
               " (it is read-only, or in a folder that is); it was left as it is";
    return "cannot write the registry file " + file + ": " + strerror(reason) + " (error " +
           std::to_string(error) + ")";
}

bool ReadWhole(const std::string& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return !in.bad();
}

// Puts bytes in place of dir/name in one step (platform/base: files replaced whole). The
// user's file is either the old one or the whole new one; one the user made read-only is
// kept.
bool WriteAtomically(const std::string& dir, const std::string& name, const std::string& bytes,
                     std::string* error) {
    std::string path = dir + "/" + name;
    bool notStarted = false;
    int err = ReplaceFileWhole(path, bytes, 0644, true, &notStarted);
    if (err == 0)
        return true;
    struct stat st;
    if (notStarted && lstat(path.c_str(), &st) == 0)
        *error = "cannot replace " + path + ": " + strerror(err) +
                 " (it is read-only, or in a folder that is); it was left as it is";
    else
        *error =
            (notStarted ? "cannot write in " + dir : "cannot write " + path) + ": " + strerror(err);
    return false;
}

// Puts the bundle's copy of name into dir: always (the season file, which belongs to the
// program's version), or only when dir has none (standings and rosters, once there, are the
// user's). *written (if given) tells whether anything was written.
bool SeedFile(const std::string& bundle, const std::string& dir, const char* name, bool always,
              std::string* error, bool* written = nullptr) {
    if (written)
        *written = false;
    std::string target = dir + "/" + name;
    struct stat st;
    if (!always && lstat(target.c_str(), &st) == 0)
        return true; // downloaded or kept by the user: never replaced
    std::string bytes, old;
    if (!ReadWhole(bundle + "/" + name, &bytes)) {
        *error = "the bundled " + bundle + "/" + name + " cannot be read";
        return false;
    }
    if (always && ReadWhole(target, &old) && old == bytes)
        return true; // the same season: nothing to write
    if (!WriteAtomically(dir, name, bytes, error))
        return false;
    if (written)
        *written = true;
    return true;
}

// Seeds the user's data directory from the bundle. The season file always follows the
// bundle; the standings and roster files are the user's once there.
bool SeedDataDirectory(const std::string& bundle, const std::string& dir, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot make the data directory " + dir + ": " + ec.message();
        return false;
    }
    for (const char* name : {"Season.dat", "Standings.dat", "Roster.dat"}) {
        // What an install or a download killed halfway left beside the file goes first.
        RemoveStaleReplacements(dir + "/" + name);
        if (!SeedFile(bundle, dir, name, strcmp(name, "Season.dat") == 0, error))
            return false;
    }
    return true;
}

LONG SetText(HKEY key, LPCWSTR name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(),
                          (DWORD)((text.size() + 1) * sizeof(WCHAR)));
}

} // namespace

std::string UserDataDirectory() {
    std::string folder = TarnwickFolder(UserFolder::Data);
    if (folder.empty())
        return folder;
    std::string dir = std::filesystem::path(folder + "/data").lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string RegistryFile() {
    std::string path(RegistryFilePath(nullptr, 0), '\0');
    RegistryFilePath(path.data(), path.size() + 1);
    return path;
}

bool SetUpForUser(const std::string& bundle, const std::string* server, std::string* data,
                  std::string* error) {
    std::string dir = UserDataDirectory();
    if (dir.empty()) {
        *error = "there is no home folder for the data directory: set HOME or XDG_DATA_HOME";
        return false;
    }
    std::u16string install = WidenUtf8(dir.c_str());
    // The program appends "\Standings.dat" (14 characters) to the directory in a path of
    // 259 characters.
    if (install.size() + 14 > MAX_PATH - 1) {
        *error = "the data directory " + dir + " is too long for the program's paths (at most " +
                 std::to_string(MAX_PATH - 1 - 14) + " characters)";
        return false;
    }
    if (!SeedDataDirectory(bundle, dir, error))
        return false;

    HKEY key;
    DWORD disposition;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, nullptr, 0, 0, nullptr, &key,
                                  &disposition);
    if (result != ERROR_SUCCESS) {
        *error = Explain(result, errno);
        return false;
    }
    result = SetText(key, u"Install", install);
    if (result == ERROR_SUCCESS && server)
        result = SetText(key, u"Server", WidenUtf8(server->c_str()));
    int reason = errno;
    // The values go into the file together as the key is closed.
    LONG written = RegCloseKey(key);
    if (result == ERROR_SUCCESS && written != ERROR_SUCCESS) {
        result = written;
        reason = errno;
    }
    if (result != ERROR_SUCCESS) {
        *error = Explain(result, reason);
        return false;
    }
    *data = dir;
    return true;
}

bool SeasonFollowsBundle(const std::string& bundle, const std::string& data, bool* replaced,
                         std::string* error) {
    return SeedFile(bundle, data, "Season.dat", true, error, replaced);
}

} // namespace tw::setup
