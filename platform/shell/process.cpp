// Starting programs: the help viewer with the program's help file, others on PATH.
#include "platform/shell/shell.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Starts args[0] (looked up on PATH) with args. When failure is not empty, the program's
// own output is dropped (a viewer's warnings are no business of ours), and a program that
// cannot be started or that ends with an error is reported on stderr with that text, in
// one line.
bool Spawn(const std::vector<std::string>& args, const std::string& failure = std::string()) {
    if (args.empty() || args[0].empty())
        return false;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!failure.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (!failure.empty())
            std::fprintf(stderr, "tarnwick: cannot start %s; %s\n", args[0].c_str(),
                         failure.c_str());
        return false;
    }
    // Nothing of the child is kept; a thread of its own collects its end.
    std::thread([pid, program = args[0], failure] {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!failure.empty() && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            std::fprintf(stderr, "tarnwick: %s failed (status %d); %s\n", program.c_str(),
                         WIFEXITED(status) ? WEXITSTATUS(status) : -1, failure.c_str());
    }).detach();
    return true;
}

// A file:// URI of an absolute path: every byte but the unreserved characters and "/" is
// percent-encoded, so a blank, "#" or "%" in a folder's name stays part of the path.
std::string FileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool IsHelpViewer(const std::string& app) {
    std::string base =
        app.substr(app.find_last_of("/\\") == std::string::npos ? 0 : app.find_last_of("/\\") + 1);
    for (auto& c : base)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return base == "peghelp.exe" || base == "peghelp";
}

} // namespace

BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, SECURITY_ATTRIBUTES* procAttrs,
                    SECURITY_ATTRIBUTES* threadAttrs, BOOL inheritHandles, DWORD flags,
                    LPVOID environment, LPCWSTR currentDirectory, STARTUPINFOW* startup,
                    PROCESS_INFORMATION* info) {
    (void)procAttrs;
    (void)threadAttrs;
    (void)inheritHandles;
    (void)flags;
    (void)environment;
    (void)currentDirectory;
    (void)startup;
    if (info)
        *info = PROCESS_INFORMATION{};
    std::string app = NarrowUtf8(application);
    std::string cmd = NarrowUtf8(commandLine);
    std::vector<std::string> args;
    std::string failure; // the line on stderr when the help viewer fails
    if (IsHelpViewer(app)) {
        // The command line names the help file and its topic: "file.html#Topic".
        std::string file = cmd, topic;
        size_t hash = cmd.find('#');
        if (hash != std::string::npos) {
            file = cmd.substr(0, hash);
            topic = cmd.substr(hash);
        }
        std::string dir = ProgramFilesFolder();
        if (dir.empty()) {
            std::fprintf(stderr, "tarnwick: no help: cannot tell where the program is installed\n");
            return FALSE;
        }
        std::string path = dir + "/" + file;
        const char* viewer = getenv("TARNWICK_HELP_VIEWER");
        args = {viewer && *viewer ? viewer : "xdg-open", FileUri(path) + topic};
        failure = "the help is the file " + path;
    } else {
        if (!app.empty())
            args.push_back(app);
        size_t i = 0;
        while (i < cmd.size()) {
            while (i < cmd.size() && cmd[i] == ' ')
                ++i;
            size_t j = cmd.find(' ', i);
            if (j == std::string::npos)
                j = cmd.size();
            if (j > i)
                args.push_back(cmd.substr(i, j - i));
            i = j;
        }
    }
    if (!Spawn(args, failure)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
