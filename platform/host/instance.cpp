/*
 * Lets a second process find and activate a top-level window of the running instance through its
 * desktop socket. Ask connects with a time limit, sends one JSON request line, reads one reply
 * line of up to 1 MiB, and gives a discarded value for anything but an object whose "ok" is true.
 * FindRemoteWindow marks the returned handle with kRemoteWindowBit, and ActivateRemoteWindow
 * strips that bit before sending the handle back.
 */
#include "platform/host/instance.h"

#include "platform/host/desktop_socket.h"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <vector>

namespace tw::host {

namespace {

// One request, one reply; a discarded value when there is no usable answer within waitMs
// (a running instance busy inside a long handler answers only when it is done).
nlohmann::json Ask(const std::string& socketPath, const nlohmann::json& request, int waitMs) {
    // Connect and Read take a negative time as no limit, so a zero or negative wait is refused
    // here.
    if (waitMs <= 0)
        return nlohmann::json::value_t::discarded;
    std::string error;
    int fd = Connect(socketPath, &error, waitMs);
    if (fd < 0)
        return nlohmann::json::value_t::discarded;
    nlohmann::json reply = nlohmann::json::value_t::discarded;
    std::string line;
    LineReader reader(fd);
    // The connect, the send and the reply line are each limited to waitMs on their own.
    if (WriteAll(fd,
                 request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n") &&
        reader.Read(&line, 1 << 20, waitMs) == LineReader::kLine)
        reply = nlohmann::json::parse(line, nullptr, false);
    close(fd);
    if (!reply.is_object() || reply.value("ok", false) != true)
        return nlohmann::json::value_t::discarded;
    return reply;
}

} // namespace

HWND FindRemoteWindow(const std::string& socketPath, LPCWSTR title, int waitMs) {
    if (!title)
        return nullptr;
    nlohmann::json reply = Ask(socketPath, {{"op", "find"}, {"title", NarrowUtf8(title)}}, waitMs);
    if (reply.is_discarded() || !reply.contains("hwnd") || !reply["hwnd"].is_number_unsigned())
        return nullptr;
    uint64_t handle = reply["hwnd"].get<uint64_t>();
    // A zero handle, or one at or above the bit, could not be told apart from others once marked.
    if (handle == 0 || handle >= kRemoteWindowBit)
        return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle) | kRemoteWindowBit);
}

BOOL ActivateRemoteWindow(const std::string& socketPath, HWND hwnd, int waitMs) {
    if (!IsRemoteWindow(hwnd))
        return FALSE;
    uint64_t handle = reinterpret_cast<uintptr_t>(hwnd) & ~kRemoteWindowBit;
    nlohmann::json reply = Ask(socketPath, {{"op", "activate"}, {"window", handle}}, waitMs);
    return reply.is_discarded() ? FALSE : TRUE;
}

} // namespace tw::host
