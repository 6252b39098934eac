// The real program built beside the benchmarks, and one automation request to it.
#pragma once

#include "platform/host/desktop_socket.h"

#include <string>
#include <unistd.h>

namespace bench {

// build/tarnwick, for a benchmark in build/bench.
inline std::string ProgramPath() {
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, n) : std::string(".");
    dir = dir.substr(0, dir.rfind('/')); // build/bench
    return dir.substr(0, dir.rfind('/')) + "/tarnwick";
}

// One request on a fresh connection; the reply line, or "" when nobody answers.
inline std::string Ask(const std::string& socket, const std::string& request, int timeoutMs) {
    std::string error;
    int fd = tw::host::Connect(socket, &error);
    if (fd < 0) {
        return "";
    }
    std::string line;
    tw::host::LineReader reader(fd);
    if (!tw::host::WriteAll(fd, request + "\n") ||
        reader.Read(&line, 1 << 20, timeoutMs) != tw::host::LineReader::kLine) {
        line.clear();
    }
    close(fd);
    return line;
}

} // namespace bench
