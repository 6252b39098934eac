// The desktop host: runs the program's WinMain on the UI thread, presents the device's
// screen (an SDL2 window, or nothing with SDL_VIDEODRIVER=offscreen), feeds the stylus,
// keeps one instance across processes and serves automation requests.
//
// Seams for a desktop host (see also the desktop's seams in user.h):
// - DesktopHooks (user.h): Present after each paint round, TitleChanged, CursorChanged,
//   and Wait, which the message loop calls when it has nothing to do. HeadlessDesktop below
//   implements them without a display; a windowed host derives from it, presents the
//   surface, waits on its own events too, and calls ServeIdleRequests from its Wait.
// - RunOnUiThread / WakeUiLoop (user.h): hand work to the UI thread from any thread.
// - StylusDown / StylusMove / StylusUp (user.h): input at screen coordinates.
// - HandleAutomationRequest: one JSON request line in, one reply line out.
#pragma once

#include "platform/user/user.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef int (*WINMAINPROC)(HINSTANCE, HINSTANCE, LPWSTR, int);

// The process entry: makes the module instance over the resources and calls winMain.
int HostMain(int argc, char** argv, WINMAINPROC winMain, const RESOURCEENTRY* resources,
             int resourceCount);

// ---- Automation ---------------------------------------------------------------------------
// Serves one request (a JSON object on one line) on the UI thread. reply receives the reply
// line (no line end) exactly once: at once for most requests; for "idle" once the desktop
// is idle or the time is up, from whichever message loop then runs. Requests that act
// (tap, drag, choose, key, text, wheel, command, minimize) reply once the action is queued: follow
// them with "idle" to see their effects.
void HandleAutomationRequest(const std::string& jsonLine,
                             std::function<void(const std::string&)> reply);

// A host's Wait calls this first. It answers the idle requests whose condition holds (or
// whose time is up) and, on a clock that moves only when told, moves it on to the next due
// timer.
// Returns true when the loop should look again at once; otherwise *wakeAtMs is the time on
// CurrentClock() by which Wait must return (UINT64_MAX: none).
bool ServeIdleRequests(uint64_t nextTimerDue, uint64_t* wakeAtMs);
// Asks for a reply once the desktop is idle with CurrentClock() at untilMs or later, moving a
// clock that moves only when told no further than that (timers due up to then fire in order). Used
// to step through a timer chain.
void RequestClockStep(uint64_t untilMs, std::function<void(const std::string&)> reply);

// ---- The headless desktop -----------------------------------------------------------------
// Hooks without a display: the screen stays in memory; Wait serves idle requests and
// sleeps on the loop's condition variable (a clock that moves only when told moves only for
// idle requests).
class HeadlessDesktop : public DesktopHooks {
  public:
    void Wait(uint64_t dueMs) override;
};
