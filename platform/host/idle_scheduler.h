// The idle scheduler's side for the automation requests (host.h has the hosts' side).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Replies {"ok":true} once no timer is set, or an error at deadlineMs on CurrentClock() if
// one still is.
void RequestIdle(uint64_t deadlineMs, std::function<void(const std::string&)> reply);
