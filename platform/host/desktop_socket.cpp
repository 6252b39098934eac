#include "platform/host/desktop_socket.h"
#include "platform/base/base.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::host {

std::vector<std::string> SocketPaths() {
    const char* explicitPath = std::getenv("TARNWICK_DESKTOP");
    if (explicitPath && *explicitPath)
        return {explicitPath};
    std::vector<std::string> paths;
    std::string runtime = TarnwickFolder(UserFolder::Runtime);
    if (!runtime.empty())
        paths.push_back(runtime + "/desktop.sock");
    else
        paths.push_back("/tmp/tarnwick-" + std::to_string(getuid()) + "/desktop.sock");
    std::string cache = TarnwickFolder(UserFolder::Cache);
    if (!cache.empty())
        paths.push_back(cache + "/desktop.sock");
    return paths;
}

std::string SocketPath() {
    return SocketPaths().front();
}

int Connect(const std::string& path, std::string* error, int timeoutMs) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (timeoutMs >= 0) {
        // A listener whose queue is full (a process that is stopped) would keep a blocking
        // connect waiting for ever.
        int ms = std::max(timeoutMs, 1); // no time at all would mean no limit
        timeval tv{ms / 1000, (ms % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A full queue past the time limit: the program there takes no connections now.
        int err = errno;
        *error = err == EAGAIN && timeoutMs >= 0
                     ? "the program at " + path + " took no connection within " +
                           std::to_string(timeoutMs) + " ms (is it stopped?)"
                     : "cannot connect to " + path + ": " + std::strerror(err);
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

LineReader::Result LineReader::Read(std::string* line, size_t limit, int timeoutMs) {
    // The limit holds for the whole line: a peer that sends a byte now and then does not
    // keep the reader waiting longer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = buffer.find('\n');
        if (end != std::string::npos) {
            bool tooLong = discarding || end > limit;
            if (!tooLong) {
                line->assign(buffer, 0, end);
                if (!line->empty() && line->back() == '\r')
                    line->pop_back();
            }
            buffer.erase(0, end + 1);
            discarding = false;
            return tooLong ? kTooLong : kLine;
        }
        // No line feed yet: a line already past the limit is dropped as it arrives so
        // that a client cannot make us hold more than one limit's worth of it.
        if (buffer.size() > limit) {
            discarding = true;
            buffer.clear();
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            waitMs = int(std::max<long long>(0, left.count()));
        }
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return kTimeout;
        if (ready < 0)
            return kEnd;
        char chunk[8192];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return kEnd;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace tw::host
