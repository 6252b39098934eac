// The process entry: --help and --version are answered here, without a window; otherwise the
// desktop host runs the program over its resources (the program itself reads no argument),
// the user set up at the first start.
#include "app/app.h"
#include "platform/host/host.h"
#include "res/res.h"
#include "res/version.h"
#include "tools/install/setup.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: tarnwick [--help | --version]\n";

// What --help adds to the usage line; the registry file's path is filled in.
const char kHelp[] =
    "\n"
    "Tarnwick, a companion to the 2003-04 hockey season: the standings by division, the\n"
    "games of a day, a team's schedule and roster, the whole season, every game time in the\n"
    "time zone you choose. Only one copy runs: starting it again brings the running window\n"
    "to the front.\n"
    "\n"
    "  --help     prints this and ends\n"
    "  --version  prints the version and ends\n"
    "\n"
    "It reads the registry file %s:\n"
    "under HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick the data folder (Install, written\n"
    "at the first start or by tarnwick-install), the data server (Server) and your settings\n"
    "(Team, Index, OffSet, written by Tools > Options). The data folder, by default\n"
    "~/.local/share/tarnwick/data, holds Season.dat, Standings.dat and Roster.dat, seeded from\n"
    "the bundle in share/tarnwick beside the program's folder; File > Download replaces the\n"
    "last two.\n"
    "\n"
    "Environment:\n"
    "  TARNWICK_REGISTRY      the registry file (else $XDG_CONFIG_HOME/tarnwick/registry.reg,\n"
    "                         else ~/.config/tarnwick/registry.reg)\n"
    "  TARNWICK_SCALE         the window's first scale, 1 to 8 (else the display decides)\n"
    "  TARNWICK_DESKTOP       the automation socket that tarnwick-ctl talks to (else\n"
    "                         $XDG_RUNTIME_DIR/tarnwick/desktop.sock)\n"
    "  TARNWICK_HELP_VIEWER   the program that shows Help > Tarnwick (else xdg-open)\n"
    "  TARNWICK_CONNECT_TIMEOUT_MS, TARNWICK_STALL_TIMEOUT_MS, TARNWICK_LOW_SPEED,\n"
    "  TARNWICK_LOW_SPEED_TIME_S, TARNWICK_TRANSFER_TIMEOUT_MS\n"
    "                         when a download is given up (10 s without a connection, 15 s\n"
    "                         without a byte, 15 s under 10 bytes/s, 120 s in all)\n"
    "  SDL_VIDEODRIVER        \"offscreen\" runs without a window, driven by tarnwick-ctl\n";

// What the process does with its arguments: 0 or more when it is done (the exit code),
// -1 when the program is to run.
int AnswerArguments(int argc, char** argv) {
    bool help = false, version = false;
    std::string ignored;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            help = true;
        } else if (!std::strcmp(argv[i], "--version")) {
            version = true;
        } else {
            ignored += ignored.empty() ? " " : ", ";
            ignored += argv[i];
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        std::printf(kHelp, tw::setup::RegistryFile().c_str());
        return 0;
    }
    if (version) {
        std::puts("Tarnwick " TARNWICK_VERSION);
        return 0;
    }
    // The program takes no arguments; a launcher's leftovers must not keep it from starting.
    if (!ignored.empty())
        std::fprintf(stderr, "tarnwick: ignoring%s (see tarnwick --help)\n", ignored.c_str());
    return -1;
}

// Runs once this process is the one copy that runs: a second start never sets anything up.
int StartProgram(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    SetUpAtStart();
    return WinMain(instance, previous, commandLine, showCommand);
}

} // namespace

int main(int argc, char** argv) {
    int answered = AnswerArguments(argc, argv);
    if (answered >= 0)
        return answered;
    return HostMain(argc, argv, StartProgram, ProgramResources(), ProgramResourceCount());
}
