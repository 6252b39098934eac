// tarnwick-ctl: sends one automation request to the running Tarnwick over the desktop
// socket and prints the reply. One verb per request; see usage().
#include "platform/host/desktop_socket.h"
#include "res/version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

// The help text, printed to standard error by Usage and to standard output for -h or --help. It
// describes the same verbs as kVerbs and BuildRequest, so a change to a verb needs all three
// edited together.
const char kUsage[] =
    "usage: tarnwick-ctl [--connect-timeout MS] [--timeout MS] VERB [ARGS]\n"
    "  --connect-timeout MS       give up when the program takes no connection within MS\n"
    "                             milliseconds (default 5000: a program that is stopped)\n"
    "  --timeout MS               give up on a reply that is not in within MS milliseconds\n"
    "                             (default 30000; an idle request adds its own time-out)\n"
    "  windows                    top-level windows, topmost first\n"
    "  find TITLE                 handle of the window with that title, or null\n"
    "  activate W                 show W and make it the foreground window\n"
    "  controls W                 the controls of W in creation order\n"
    "  cells W ID                 every cell of list view ID of W\n"
    "  tap X Y                    stylus down and up at a screen point\n"
    "  drag X1 Y1 X2 Y2           stylus down, moves, up\n"
    "  hover X Y                  the mouse's pointer to a screen point, no button held\n"
    "                             (off the screen: X or Y negative); what a rest there shows\n"
    "                             is there once the program is idle\n"
    "  choose W ID INDEX          pick item INDEX of control ID as a user would\n"
    "  key NAME [MOD...]          press and release a key (tab, enter, escape, space, up,\n"
    "                             down, left, right, pageup, pagedown, home, end, f1..f12,\n"
    "                             a letter or digit) with MODs (shift, ctrl, alt) held\n"
    "  text TEXT                  type TEXT\n"
    "  wheel X Y NOTCHES          turn the wheel at a screen point (positive: up)\n"
    "  command W ID               WM_COMMAND with ID to W, as a menu pick\n"
    "  minimize W                 what the top bar's X does to W\n"
    "  screenshot PATH            write the screen as a 240 x 320 PNG\n"
    "  cursor                     \"wait\" or \"none\"\n"
    "  idle [TIMEOUT_MS]          wait until nothing is queued, painted or timed\n"
    "  raw JSON                   send JSON as it stands, print the whole reply\n"
    "  pipe                       send each line of standard input as a request over one\n"
    "                             connection, print each whole reply line\n"
    "  --version                  print the version\n"
    "W is a window handle (an integer) or the exact title of a top-level window.\n"
    "The socket is $TARNWICK_DESKTOP, else $XDG_RUNTIME_DIR/tarnwick/desktop.sock\n"
    "(/tmp/tarnwick-$UID/desktop.sock without it), else, where the program could not use\n"
    "that folder, $XDG_CACHE_HOME/tarnwick/desktop.sock (~/.cache/tarnwick/...).\n";

// How long to wait for the program: to take the connection, and for each reply.
int gConnectTimeoutMs = 5000;
// Set only through ParseLimit in main, so both limits lie between 1 and INT_MAX / 2.
// ReplyTimeoutMs adds an idle request's own wait on top of this one, and Exchange quotes
// gConnectTimeoutMs when a send times out.
int gReplyTimeoutMs = 30000;

// Returns 2 so main can end with `return Usage(...)` and exit with that status. A null problem
// prints only the help, as when no verb is given.
int Usage(const char* problem) {
    if (problem)
        std::fprintf(stderr, "tarnwick-ctl: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Base 10, and the whole text must be used: "12x" fails at *end. The empty string is refused up
// front because strtoll would read it as 0 with end at the terminator. errno is cleared first
// because strtoll sets it only on overflow.
bool ParseInt(const char* text, long long* value) {
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (*end || errno)
        return false;
    *value = v;
    return true;
}

// A window argument: all digits make a handle, anything else is a title.
json Window(const char* text) {
    long long handle;
    // A negative number such as "-3" stays a title string, because only non-negative integers
    // become handles.
    if (ParseInt(text, &handle) && handle >= 0)
        return handle;
    return text;
}

// A relative path gets the current folder prepended, so "shot.png" becomes "<cwd>/shot.png". The
// path is not normalised, so "a/../b" keeps its dots. If getcwd fails, the path goes out
// unchanged.
std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

struct Verb {
    const char* name;
    // main checks this count before it calls BuildRequest, so BuildRequest can index a[0] and the
    // numbered arguments without bounds checks.
    int args; // fixed count of arguments; -1: idle's optional one; -2: key's one to four
};

// main finds a verb by a linear scan of this table. "raw" and "pipe" appear here only so their
// argument counts get checked; they never reach BuildRequest.
const Verb kVerbs[] = {{"windows", 0}, {"find", 1},     {"activate", 1},   {"controls", 1},
                       {"cells", 2},   {"tap", 2},      {"drag", 4},       {"choose", 3},
                       {"command", 2}, {"minimize", 1}, {"screenshot", 1}, {"cursor", 0},
                       {"idle", -1},   {"raw", 1},      {"pipe", 0},       {"key", -2},
                       {"text", 1},    {"wheel", 3},    {"hover", 2}};

// Builds the request of a verb; false (with the problem) for arguments that do not fit.
bool BuildRequest(const std::string& verb, char** a, int n, json* request, std::string* problem) {
    std::vector<long long> ints;
    // Parses a[from] up to, but not including, a[to] and appends each value to ints in order. The
    // first argument outside the int range is named in problem, so "tap 3000000000 0" fails on the
    // first value.
    auto numbers = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            long long v;
            if (!ParseInt(a[i], &v) || v < INT_MIN || v > INT_MAX) {
                *problem = std::string("not an integer: ") + a[i];
                return false;
            }
            ints.push_back(v);
        }
        return true;
    };
    json& r = *request;
    r["op"] = verb;
    // Every branch reads only the arguments that main's count check guarantees. Verbs with no
    // branch, such as windows and cursor, send just {"op": ...}.
    if (verb == "find") {
        r["title"] = a[0];
    } else if (verb == "activate" || verb == "controls" || verb == "minimize") {
        r["window"] = Window(a[0]);
    } else if (verb == "cells" || verb == "command") {
        if (!numbers(1, 2))
            return false;
        r["window"] = Window(a[0]);
        r["id"] = ints[0];
    } else if (verb == "choose") {
        if (!numbers(1, 3))
            return false;
        r["window"] = Window(a[0]);
        r["id"] = ints[0];
        r["index"] = ints[1];
    } else if (verb == "tap" || verb == "hover") {
        if (!numbers(0, 2))
            return false;
        r["x"] = ints[0];
        r["y"] = ints[1];
    } else if (verb == "drag") {
        if (!numbers(0, 4))
            return false;
        // A drag goes out as two [x, y] pairs, so "drag 1 2 3 4" gives "from": [1, 2] and "to":
        // [3, 4].
        r["from"] = {ints[0], ints[1]};
        r["to"] = {ints[2], ints[3]};
    } else if (verb == "key") {
        // Key names and modifiers are passed as strings without any check here. "mods" is left out
        // when there are none, so "key tab" sends only op and key.
        r["key"] = a[0];
        json mods = json::array();
        for (int i = 1; i < n; ++i)
            mods.push_back(a[i]);
        if (n > 1)
            r["mods"] = mods;
    } else if (verb == "text") {
        r["text"] = a[0];
    } else if (verb == "wheel") {
        if (!numbers(0, 3))
            return false;
        r["x"] = ints[0];
        r["y"] = ints[1];
        r["notches"] = ints[2];
    } else if (verb == "screenshot") {
        // The program resolves a relative path against its own folder, not ours.
        r["path"] = Absolute(a[0]);
    } else if (verb == "idle" && n == 1) {
        if (!numbers(0, 1))
            return false;
        r["timeout_ms"] = ints[0];
    }
    return true;
}

// The reply's content: nothing for a bare ok, the value itself when there is one field
// (a string printed plainly), else the object without "ok".
void PrintContent(json reply) {
    // The reply is taken by value, so erasing "ok" leaves the caller's copy intact. For example,
    // {"ok":true,"title":"Main"} prints Main without quotes, {"ok":true,"handle":42} prints 42,
    // and two or more fields print as a compact object.
    reply.erase("ok");
    if (reply.empty())
        return;
    json shown = reply.size() == 1 ? reply.begin().value() : reply;
    if (shown.is_string())
        std::puts(shown.get<std::string>().c_str());
    else
        std::puts(shown.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
}

// How long to wait for the reply to a request line: an idle request may rightly take its
// whole timeout first.
int ReplyTimeoutMs(const std::string& line) {
    // A line that is not JSON gives a discarded value instead of an exception, so raw and pipe
    // lines that fail to parse still get the base limit. With a base of 30000,
    // {"op":"idle","timeout_ms":5000} gets 35000 and a plain idle gets 40000. A negative wait
    // counts as 0, and a huge one is capped so the sum stays at or below INT_MAX.
    int timeoutMs = gReplyTimeoutMs;
    json parsed = json::parse(line, nullptr, false);
    if (parsed.is_object() && parsed.value("op", json()) == "idle") {
        long long wait = 10000;
        if (parsed.contains("timeout_ms") && parsed["timeout_ms"].is_number_integer())
            wait = parsed["timeout_ms"].get<long long>();
        timeoutMs += static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX - timeoutMs));
    }
    return timeoutMs;
}

// Sends one request line and reads its reply line; false (with the reason) otherwise.
bool Exchange(int fd, tw::host::LineReader* reader, const std::string& line, std::string* reply,
              std::string* error) {
    // EAGAIN or EWOULDBLOCK from the write is reported as the program taking no request within the
    // connect limit. Any other write failure is reported as a closed connection.
    if (!tw::host::WriteAll(fd, line + "\n")) {
        *error = errno == EAGAIN || errno == EWOULDBLOCK
                     ? "the program took no request within " + std::to_string(gConnectTimeoutMs) +
                           " ms (is it stopped?)"
                     : "the program closed the connection";
        return false;
    }
    int limit = ReplyTimeoutMs(line);
    // The time limit covers this one reply. Any bytes the reader already holds beyond the line
    // stay in it for the next call.
    tw::host::LineReader::Result got = reader->Read(reply, SIZE_MAX / 2, limit);
    if (got == tw::host::LineReader::kLine)
        return true;
    *error = got == tw::host::LineReader::kTimeout
                 ? "no reply within " + std::to_string(limit) + " ms (is the program stopped?)"
                 : "the program closed the connection";
    return false;
}

// A time limit given on the command line: a whole number of milliseconds, at least 1.
bool ParseLimit(const char* text, int* ms) {
    long long v;
    // Refuses "0", negative values and the empty value that main passes when an option comes last
    // with nothing after it.
    if (!ParseInt(text, &v) || v < 1 || v > INT_MAX / 2)
        return false;
    *ms = int(v);
    return true;
}

// A missing "ok", or an "ok" that is not true, counts as failure. *reply is filled even then, so
// main can read its "error" field.
bool IsOk(const std::string& replyLine, json* reply) {
    *reply = json::parse(replyLine, nullptr, false);
    return reply->is_object() && reply->value("ok", false) == true;
}

int Pipe(int fd) {
    // One reader lasts for the whole connection, so a reply that arrives buffered with an earlier
    // read is not lost between lines.
    tw::host::LineReader reader(fd);
    std::string line, replyLine, error;
    bool allOk = true;
    char* chunk = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&chunk, &cap, stdin)) >= 0) {
        line.assign(chunk, static_cast<size_t>(n));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Lines with only spaces or tabs are skipped, and trailing CR and LF were trimmed above,
        // so CRLF input works too.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // A transport failure ends the whole run with status 1. A reply that is merely not ok is
        // still printed, the run goes on, and the final status becomes 1.
        if (!Exchange(fd, &reader, line, &replyLine, &error)) {
            std::fprintf(stderr, "tarnwick-ctl: %s\n", error.c_str());
            std::free(chunk);
            return 1;
        }
        std::puts(replyLine.c_str());
        json reply;
        // IsOk comes first so it runs on every reply, even after an earlier failure.
        allOk = IsOk(replyLine, &reply) && allOk;
    }
    std::free(chunk);
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The options come before the verb.
    int first = 1;
    // Options come before the verb and take "--timeout 500" or "--timeout=500". --help and
    // --version stop the loop and are handled as verbs.
    while (first < argc && std::strncmp(argv[first], "--", 2) == 0 &&
           std::strcmp(argv[first], "--help") != 0 && std::strcmp(argv[first], "--version") != 0) {
        std::string option = argv[first];
        std::string value;
        size_t equals = option.find('=');
        if (equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        } else if (first + 1 < argc) {
            value = argv[++first];
        }
        int* limit = option == "--connect-timeout" ? &gConnectTimeoutMs
                     : option == "--timeout"       ? &gReplyTimeoutMs
                                                   : nullptr;
        if (!limit)
            return Usage(("unknown option: " + option).c_str());
        if (!ParseLimit(value.c_str(), limit))
            return Usage(
                (option + " takes a number of milliseconds, not \"" + value + "\"").c_str());
        ++first;
    }
    // Shifts the arguments so argv[1] is the verb whatever options came first. For example,
    // "tarnwick-ctl --timeout 500 tap 1 2" leaves first at 3, argc at 4 and argv[1] at "tap".
    argc -= first - 1;
    argv += first - 1;
    if (argc < 2)
        return Usage(nullptr);
    std::string verb = argv[1];
    if (verb == "-h" || verb == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (verb == "--version") {
        std::puts("tarnwick-ctl " TARNWICK_VERSION);
        return 0;
    }
    const Verb* known = nullptr;
    for (const Verb& v : kVerbs)
        if (verb == v.name)
            known = &v;
    if (!known)
        return Usage(("unknown verb: " + verb).c_str());
    int n = argc - 2;
    // A count of -1 allows zero or one argument. A count of -2 allows one to four: the key plus up
    // to three modifiers.
    bool fits = known->args >= 0 ? n == known->args : known->args == -1 ? n <= 1 : n >= 1 && n <= 4;
    if (!fits)
        return Usage(("wrong number of arguments for " + verb).c_str());

    std::string line;
    if (verb == "raw") {
        line = argv[2];
        // The protocol is one request per line, so an embedded newline would split the JSON into
        // two requests.
        if (line.find('\n') != std::string::npos)
            return Usage("raw JSON must be one line");
    } else if (verb != "pipe") {
        json request;
        std::string problem;
        if (!BuildRequest(verb, argv + 2, n, &request, &problem))
            return Usage(problem.c_str());
        // The replace handler puts replacement characters in place of invalid UTF-8 in titles or
        // text instead of throwing.
        line = request.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    std::string error;
    int missing = 0; // why the first path was no use: nobody there (or a program stopped)
    // The running copy answers at the first of these it could use.
    int fd = -1;
    // Paths are tried in order until one connects. Only the first failure's reason is kept, and
    // missing is set when errno after that Connect is not EAGAIN, that is, when nothing answered
    // rather than a program that did not accept in time.
    for (const std::string& path : tw::host::SocketPaths()) {
        std::string why;
        fd = tw::host::Connect(path, &why, gConnectTimeoutMs);
        if (fd >= 0)
            break;
        if (error.empty()) {
            error = why;
            missing = errno != EAGAIN;
        }
    }
    if (fd < 0) {
        std::fprintf(stderr, "tarnwick-ctl: %s%s\n", error.c_str(),
                     missing ? " (is Tarnwick running?)" : "");
        return 1;
    }
    if (verb == "pipe") {
        int rc = Pipe(fd);
        close(fd);
        return rc;
    }
    tw::host::LineReader reader(fd);
    std::string replyLine;
    bool answered = Exchange(fd, &reader, line, &replyLine, &error);
    close(fd);
    if (!answered) {
        std::fprintf(stderr, "tarnwick-ctl: %s\n", error.c_str());
        return 1;
    }
    // raw prints the whole reply before the ok check, so a failed reply is shown too, followed by
    // its error on standard error and status 1.
    if (verb == "raw")
        std::puts(replyLine.c_str());
    json reply;
    if (!IsOk(replyLine, &reply)) {
        std::string text = "request failed";
        // Uses the reply's "error" string when there is one. A reply that is not an object is
        // quoted in full, and any other failure gets a generic message.
        if (reply.is_object() && reply.contains("error") && reply["error"].is_string())
            text = reply["error"].get<std::string>();
        else if (!reply.is_object())
            text = "reply is not a JSON object: " + replyLine;
        std::fprintf(stderr, "tarnwick-ctl: %s\n", text.c_str());
        return 1;
    }
    if (verb != "raw")
        PrintContent(reply);
    return 0;
}
