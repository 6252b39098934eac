// What a test's window procedures saw, in order: they write lines from the UI thread and
// the test reads and clears them from its own.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace eventlog {

using Lines = std::vector<std::string>;

inline std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
inline Lines& Store() {
    static Lines lines;
    return lines;
}
inline void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(Mutex());
    Store().push_back(line);
}
// The lines written since the last call.
inline Lines TakeLog() {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines out;
    out.swap(Store());
    return out;
}

} // namespace eventlog
