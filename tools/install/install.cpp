// tarnwick-install [--server HOST[:PORT]] PREFIX
//
// The last step of an installation: cmake --install has put the bundled data files into
// PREFIX/share/tarnwick, read-only. This seeds the user's own data directory,
// $XDG_DATA_HOME/tarnwick/data (~/.local/share/tarnwick/data), from them: the season file
// belongs to the program's version and is replaced at every install, the standings and
// roster files are copied only when the user has none, so downloaded ones survive every
// reinstall. It then writes that directory as Install (and the data server as Server)
// under HKEY_LOCAL_MACHINE\Software\Vellmore\tarnwick. The user's settings in the same
// key are never touched, and running it again changes nothing. The work itself is
// setup.cpp's, which the program also does at its first start.
#include "res/version.h"
#include "tools/install/setup.h"

#include <cstdio>
#include <filesystem>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    std::string server, prefix;
    bool haveServer = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            fputs(kUsage, stdout);
            printf(kHelp, tw::setup::RegistryFile().c_str());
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
    std::string data, error;
    if (!tw::setup::SetUpForUser(bundle, haveServer ? &server : nullptr, &data, &error))
        return Fail(error);
    printf("tarnwick-install: Install = %s%s%s (in %s), seeded from %s\n", data.c_str(),
           haveServer ? ", Server = " : "", haveServer ? server.c_str() : "",
           tw::setup::RegistryFile().c_str(), bundle.c_str());
    return 0;
}
