// The desktop socket: one Unix stream socket per user through which a running Tarnwick
// answers other processes (a second start, tarnwick-ctl, tests). Each side writes UTF-8
// JSON objects, one per line; the server answers every request line with one reply line,
// in order. This part holds what both ends need: the path and line-oriented I/O.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tw::host {

// The longest request line the server accepts (without its line feed).
constexpr size_t kMaxLine = 64 * 1024;

// Where a running copy may answer, in the order a copy tries them: $TARNWICK_DESKTOP alone
// when it is set; else $XDG_RUNTIME_DIR/tarnwick/desktop.sock (or
// /tmp/tarnwick-$UID/desktop.sock without it), then, for when that folder cannot be used,
// the user's own $XDG_CACHE_HOME/tarnwick/desktop.sock (~/.cache/tarnwick/...).
std::vector<std::string> SocketPaths();
// The first of them.
std::string SocketPath();

// Connects to the socket at path; -1 (and the reason in error, errno kept) when nobody
// listens, or when it does not take the connection within timeoutMs (< 0: no limit; errno
// EAGAIN). The limit stays on the socket for what is sent over it.
int Connect(const std::string& path, std::string* error, int timeoutMs = -1);

// Writes all of text; false when the peer has gone, or (errno EAGAIN) when it took nothing
// within the socket's time limit.
bool WriteAll(int fd, const std::string& text);

// Reads lines from a stream socket, keeping what follows a line for the next call.
struct LineReader {
    enum Result { kLine, kTooLong, kEnd, kTimeout };
    int fd = -1;
    std::string buffer;
    bool discarding = false; // inside a line that was too long, up to its line feed

    explicit LineReader(int f) : fd(f) {}
    // One line without its line feed (and without a carriage return before it).
    // kTooLong when the line exceeds limit bytes: the rest of it is skipped and the next
    // call reads the line after it. kTimeout when the whole line has not come within
    // timeoutMs (< 0 waits for ever).
    Result Read(std::string* line, size_t limit, int timeoutMs);
};

} // namespace tw::host
