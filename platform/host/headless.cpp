// The headless desktop: the hooks of a desktop without a display.
#include "platform/host/host.h"
#include "platform/host/desktop.h"

#include <chrono>
#include <future>

void HeadlessDesktop::Wait(uint64_t dueMs) {
    uint64_t wakeAt = UINT64_MAX;
    if (ServeIdleRequests(dueMs, &wakeAt))
        return;
    // A clock that moves only when told: until then the loop waits for work.
    if (!CurrentClock()->MovesByItself()) {
        DesktopHooks::Wait(UINT64_MAX);
        return;
    }
    DesktopHooks::Wait(std::min(dueMs, wakeAt));
}
