// tarnwick-install [--server HOST[:PORT]] PREFIX
//
// The last step of an installation: cmake --install has put the bundled data files into
// PREFIX/share/tarnwick, read-only. This seeds the user's own data directory,
// $XDG_DATA_HOME/tarnwick/data (~/.local/share/tarnwick/data), from them: the season file
// belongs to the program's version and is replaced at every install, the standings and
// roster files are copied only when the user has none, so downloaded ones survive every
// reinstall. It then writes that directory as Install (and the data server as Server)
// under HKEY_LOCAL_MACHINE\Software\Vellmore\tarnwick. The user's settings in the same
// key are never touched, and running it again changes nothing.
#include "platform/registry/registry.h"
#include "res/version.h"
#include "shared/shared.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kUsage[] = "usage: tarnwick-install [--server HOST[:PORT]] PREFIX\n";

// What --help adds to the usage line; the registry file's path is filled in.
const char kHelp[] =
    "\n"
    "Registers an installation of Tarnwick for the user who runs it, as the handheld's\n"
    "installer did. Run it after cmake --install, with the same prefix.\n"
    "\n"
    "  PREFIX                the prefix of the installation: the program is PREFIX/bin/tarnwick\n"
    "                        and its bundled data and help are in PREFIX/share/tarnwick\n"
    "  --server HOST[:PORT]  the data server that File > Download fetches the standings and\n"
    "                        rosters from (HTTP, port 80 unless given); without it, a server\n"
    "                        set before is kept, and \"localhost\" is used when none ever was\n"
    "  --version             prints the version and ends\n"
    "\n"
    "It seeds your own data directory, $XDG_DATA_HOME/tarnwick/data\n"
    "(~/.local/share/tarnwick/data), from the bundle: the season file is replaced, standings\n"
    "and rosters you downloaded are kept. It writes the registry file %s\n"
    "($TARNWICK_REGISTRY, else $XDG_CONFIG_HOME/tarnwick/registry.reg): under\n"
    "HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick that directory as Install and the\n"
    "server as Server. Your settings there (team, time zone) are kept, and running it again\n"
    "changes nothing.\n";

std::string RegistryFile() {
    std::string path(RegistryFilePath(nullptr, 0), '\0');
    RegistryFilePath(path.data(), path.size() + 1);
    return path;
}

bool ValidPort(const std::string& port) {
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    long n = std::stol(port);
    return n >= 1 && n <= 65535;
}

// "host", "host:port", "[v6 address]" or "[v6 address]:port".
bool ValidServer(const std::string& server) {
    for (unsigned char c : server)
        if (c <= ' ' || c == 0x7F || c == '/' || c == '@')
            return false;
    std::string host = server, rest;
    if (!server.empty() && server[0] == '[') {
        size_t close = server.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        host = server.substr(0, close + 1);
        rest = server.substr(close + 1);
        if (!rest.empty() && rest[0] != ':')
            return false;
    } else {
        size_t colon = server.find(':');
        if (colon != std::string::npos) {
            host = server.substr(0, colon);
            rest = server.substr(colon);
        }
    }
    if (host.empty())
        return false;
    return rest.empty() || ValidPort(rest.substr(1));
}

int Fail(const std::string& message) {
    fprintf(stderr, "tarnwick-install: %s\n", message.c_str());
    return 1;
}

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

// The user's own data directory, apart from everything an install writes (a prefix of
// ~/.local puts the bundle in ~/.local/share/tarnwick, beside this sub-folder); "" when the
// user has no home folder.
std::string UserDataDirectory() {
    std::string folder = TarnwickFolder(UserFolder::Data);
    return folder.empty() ? folder : folder + "/data";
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
        bool always = strcmp(name, "Season.dat") == 0;
        std::string target = dir + "/" + name;
        // What an install or a download killed halfway left beside the file goes first.
        RemoveStaleReplacements(target);
        struct stat st;
        if (!always && lstat(target.c_str(), &st) == 0)
            continue; // downloaded or kept by the user: never replaced
        std::string bytes, old;
        if (!ReadWhole(bundle + "/" + name, &bytes)) {
            *error = "the bundled " + bundle + "/" + name +
                     " cannot be read; run cmake --install with this prefix first";
            return false;
        }
        if (always && ReadWhole(target, &old) && old == bytes)
            continue; // the same season: nothing to write
        if (!WriteAtomically(dir, name, bytes, error))
            return false;
    }
    return true;
}

LONG SetText(HKEY key, LPCWSTR name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)text.c_str(),
                          (DWORD)((text.size() + 1) * sizeof(WCHAR)));
}

} // namespace

int main(int argc, char** argv) {
    std::string server, prefix;
    bool haveServer = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            fputs(kUsage, stdout);
            printf(kHelp, RegistryFile().c_str());
            return 0;
        } else if (arg == "--version") {
            puts("tarnwick-install " TARNWICK_VERSION);
            return 0;
        } else if (arg == "--server" && i + 1 < argc) {
            server = argv[++i];
            haveServer = true;
        } else if (arg == "--server") {
            return Fail("--server needs HOST or HOST:PORT");
        } else if (arg.rfind("--server=", 0) == 0) {
            server = arg.substr(9);
            haveServer = true;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            fputs(kUsage, stderr);
            return Fail("unknown option " + arg);
        } else if (prefix.empty()) {
            prefix = arg;
        } else {
            fputs(kUsage, stderr);
            return Fail("only one PREFIX may be given");
        }
    }
    if (prefix.empty()) {
        fputs(kUsage, stderr);
        return 1;
    }
    if (haveServer && !ValidServer(server))
        return Fail("--server takes HOST or HOST:PORT (port 1 to 65535), not \"" + server + "\"");

    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(prefix, ec);
    if (ec)
        return Fail("cannot make " + prefix + " an absolute path: " + ec.message());
    std::string bundle = (dir / "share" / "tarnwick").lexically_normal().string();
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    if (UserDataDirectory().empty())
        return Fail("there is no home folder for the data directory: set HOME or XDG_DATA_HOME");
    std::string data = std::filesystem::path(UserDataDirectory()).lexically_normal().string();
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    std::u16string install = WidenUtf8(data.c_str());
    // The program appends "\Standings.dat" (14 characters) to the directory in a path of
    // 259 characters.
    if (install.size() + 14 > MAX_PATH - 1)
        return Fail("the data directory " + data +
                    " is too long for the program's paths (at "
                    "most " +
                    std::to_string(MAX_PATH - 1 - 14) + " characters)");
    std::string seedError;
    if (!SeedDataDirectory(bundle, data, &seedError))
        return Fail(seedError);

    HKEY key;
    DWORD disposition;
    LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, nullptr, 0, 0, nullptr, &key,
                                 &disposition);
    if (error != ERROR_SUCCESS)
        return Fail(Explain(error, errno));
    error = SetText(key, u"Install", install);
    if (error == ERROR_SUCCESS && haveServer)
        error = SetText(key, u"Server", WidenUtf8(server.c_str()));
    int reason = errno;
    // The values go into the file together as the key is closed.
    LONG written = RegCloseKey(key);
    if (error == ERROR_SUCCESS && written != ERROR_SUCCESS) {
        error = written;
        reason = errno;
    }
    if (error != ERROR_SUCCESS)
        return Fail(Explain(error, reason));
    printf("tarnwick-install: Install = %s%s%s (in %s), seeded from %s\n", data.c_str(),
           haveServer ? ", Server = " : "", haveServer ? server.c_str() : "",
           RegistryFile().c_str(), bundle.c_str());
    return 0;
}
