// The desktop of a real run: the SDL window shows the screen and gives the stylus, the
// desktop socket is served on the UI thread, and a second process reaches the windows of
// the running one.
#include "platform/host/desktop.h"

#include "platform/host/host.h"

#include "platform/a11y/a11y.h"

#include "platform/host/desktop_server.h"
#include "platform/host/desktop_socket.h"
#include "platform/host/instance.h"
#include "platform/host/sdl_desktop.h"
#include "platform/host/single_instance.h"

#include <SDL.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kIconSize = 64; // the window's icon: the desktop scales it for its task bar

// The user quits: the program's main window gets Cancel as if its Cancel had been picked,
// so the program's own clean-up runs and ends its other dialogs; message boxes, which
// nothing else would end, are closed too.
void QuitProgram() {
    HWND main = MainModalWindow();
    std::vector<HWND> boxes;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsMessageBox(w))
            boxes.push_back(w);
    for (HWND box : boxes)
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    if (main)
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    if (!main && boxes.empty())
        AbortModalLoops();
    WakeUiLoop();
}

// The desktop window's title, as a task bar lists it: the program's name alone for its main
// window (and for the boxes captioned with it), else the foreground window's title first.
std::string DesktopTitle(LPCWSTR foreground) {
    std::string name = foreground ? NarrowUtf8(foreground) : std::string();
    if (name.empty() || name == "Tarnwick")
        return "Tarnwick";
    return name + " - Tarnwick";
}

struct Desktop;
Desktop* TheDesktop = nullptr;

struct Desktop : HeadlessDesktop, tw::host::DesktopEvents, tw::a11y::Desktop {
    tw::host::SdlDesktop window;
    tw::host::Server server;
    tw::host::InstanceLock lock;
    bool quitAsked = false;
    bool accessibilityStarted = false;
    Surface* lastScreen = nullptr;
    std::string title = "Tarnwick";
    bool waitCursor = false;

    // DesktopHooks
    void Present(Surface* screen) override {
        lastScreen = screen;
        if (screen)
            window.Present(SurfacePixels(screen), SurfaceWidth(screen), SurfaceHeight(screen));
    }
    void TitleChanged(LPCWSTR text) override {
        title = DesktopTitle(text);
        window.SetTitle(title);
    }
    void CursorChanged(BOOL wait) override {
        waitCursor = wait != FALSE;
        window.SetWaitCursor(waitCursor);
    }
    void Minimize() override { window.Minimize(); }
    void Wait(uint64_t dueMs) override {
        // The accessibility side starts once the first screen is up and the loop has a
        // moment: its look at the bus then takes nothing from the start-up.
        if (!accessibilityStarted) {
            accessibilityStarted = true;
            tw::a11y::Start(this);
        }
        // Without a display only the window system's own wake-ups can end a wait; what
        // the driver and the socket's wake-ups queue meanwhile is dropped, or it would
        // pile up for the life of the program.
        if (!window.WaitsForInput()) {
            window.DropEvents();
            HeadlessDesktop::Wait(dueMs);
            return;
        }
        uint64_t wakeAt = UINT64_MAX;
        if (ServeIdleRequests(dueMs, &wakeAt))
            return;
        uint64_t until = std::min(dueMs, wakeAt);
        int timeoutMs = -1;
        if (until != UINT64_MAX) {
            uint64_t now = CurrentClock()->NowMs();
            timeoutMs =
                until <= now ? 0 : static_cast<int>(std::min<uint64_t>(until - now, 1 << 30));
        }
        window.Wait(timeoutMs, this);
    }

    BOOL KeepAlive() override {
        // A screen reader keeps hearing of the window and getting its answers meanwhile.
        tw::a11y::Pump();
        if (!window.WaitsForInput())
            return FALSE; // no window manager to keep answering, no user to close it
        window.Wait(0, &busy);
        if (!busy.closed && !busy.tapped && !busy.escaped)
            return FALSE;
        // The work gives up; what the user did happens once the loop runs again.
        if (busy.closed)
            RunOnUiThread([this] { Quit(); });
        if (busy.tapped) {
            int x = busy.tapX, y = busy.tapY;
            RunOnUiThread([x, y] {
                ::StylusDown(x, y);
                ::StylusUp(x, y);
            });
        }
        if (busy.escaped) {
            RunOnUiThread([] {
                KeyInput(VK_ESCAPE, TRUE);
                KeyInput(VK_ESCAPE, FALSE);
            });
        }
        busy.closed = busy.tapped = busy.escaped = false;
        return TRUE;
    }

    // The desktop window's events while the program is busy: the screen is shown again
    // when the window asks for it, the stylus and key presses are dropped except for a tap
    // on the top bar's button and Escape, which, like closing the window, end the busy work.
    struct BusyEvents : tw::host::DesktopEvents {
        Desktop* desk = nullptr;
        bool closed = false, tapped = false, escaped = false, onButton = false;
        int tapX = 0, tapY = 0;
        static bool OnTopBarButton(int x, int y) {
            return y >= 0 && y < kTopBarH && x >= kScreenW - kTopBarButtonW;
        }
        void StylusDown(int x, int y) override { onButton = OnTopBarButton(x, y); }
        void StylusMove(int, int) override {}
        // A key let go meanwhile is let go for the window system too, or a Ctrl released
        // during a download would still be down for every key after it.
        void Key(unsigned vk, bool down) override {
            if (!down)
                KeyInput(vk, FALSE);
            escaped = escaped || (vk == VK_ESCAPE && down);
        }
        void Text(const char*) override {}
        void Wheel(int, int, int) override {}
        void Hover(int, int) override {}
        void StylusUp(int x, int y) override {
            if (onButton && OnTopBarButton(x, y)) {
                tapped = true;
                tapX = x;
                tapY = y;
            }
            onButton = false;
        }
        void CloseRequested() override { closed = true; }
        void Exposed() override { desk->Present(desk->lastScreen); }
        void FocusChanged(bool focused) override { tw::a11y::DesktopFocusChanged(focused); }
    };
    BusyEvents busy;

    // DesktopEvents
    void StylusDown(int x, int y) override { ::StylusDown(x, y); }
    void StylusMove(int x, int y) override { ::StylusMove(x, y); }
    void StylusUp(int x, int y) override { ::StylusUp(x, y); }
    void Key(unsigned vk, bool down) override { KeyInput(vk, down ? TRUE : FALSE); }
    void Text(const char* utf8) override { TextInput(WidenUtf8(utf8).c_str()); }
    void Wheel(int x, int y, int notches) override { WheelInput(x, y, notches); }
    void Hover(int x, int y) override { PointerHover(x, y); }
    void CloseRequested() override { Quit(); }
    void Exposed() override { Present(lastScreen); }
    void FocusChanged(bool focused) override { tw::a11y::DesktopFocusChanged(focused); }

    // tw::a11y::Desktop
    void Wake() override { tw::host::SdlDesktop::Wake(); }
    bool ToDisplay(const RECT& device, bool inWindow, RECT* out) override {
        int r[4];
        if (!window.FromDevice(device.left, device.top, device.right - device.left,
                               device.bottom - device.top, !inWindow, r))
            return false;
        *out = RECT{r[0], r[1], r[0] + r[2], r[1] + r[3]};
        return true;
    }
    bool Focused() override { return !window.WaitsForInput() || window.HasFocus(); }

    // The user closed the desktop window: the program's first dialog is cancelled as its
    // Cancel would be, so its own clean-up runs, and a message box in the way is closed.
    // Closing once more ends every modal loop at once.
    void Quit() {
        if (quitAsked) {
            AbortModalLoops();
            WakeUiLoop();
            return;
        }
        quitAsked = true;
        QuitProgram();
    }

    // UI thread: answers what the socket's helper threads have read.
    void ServeRequests() {
        server.RunPending([](const std::string& line, tw::host::Reply reply) {
            nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
            bool activate =
                request.is_object() && request.contains("op") && request["op"] == "activate";
            HandleAutomationRequest(line, [activate, reply](const std::string& answer) {
                // A window made foreground from outside is the user switching to the
                // program: the desktop window comes to the front too.
                if (activate && TheDesktop) {
                    nlohmann::json r = nlohmann::json::parse(answer, nullptr, false);
                    if (r.is_object() && r.value("ok", false) == true)
                        TheDesktop->window.Raise();
                }
                reply(answer);
            });
        });
    }
};

// What a second process sees of the running one: its answers are waited for until a
// deadline only, so a copy that is busy cannot keep a second start waiting.
struct RunningInstance : RemoteWindowHooks {
    std::string socketPath;
    std::chrono::steady_clock::time_point deadline;
    int MsLeft() const {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(0, left.count()));
    }
    HWND Find(LPCWSTR title) override {
        return tw::host::FindRemoteWindow(socketPath, title, MsLeft());
    }
    BOOL Show(HWND hwnd, int cmd) override {
        // Showing brings the window to the front there, as it does here; hiding another
        // program's window is not ours to do.
        if (cmd == SW_HIDE || cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED)
            return FALSE;
        return tw::host::ActivateRemoteWindow(socketPath, hwnd, MsLeft());
    }
    BOOL SetForeground(HWND hwnd) override {
        return tw::host::ActivateRemoteWindow(socketPath, hwnd, MsLeft());
    }
};

// How long a second start waits for the running copy, all its questions together.
constexpr int kHandOverMs = 1000;

// A second start brings the running copy's main window to the front, as the program's own
// start-up would, and becomes nothing itself. One line on stderr when that copy does not
// answer in time.
void HandOver(const tw::host::InstanceLock& lock) {
    RunningInstance running;
    running.socketPath = lock.socketPath;
    running.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandOverMs);
    SetRemoteWindowHooks(&running);
    HWND main = FindWindowW(nullptr, u"Tarnwick");
    bool raised = main && ShowWindow(main, SW_SHOW) && SetForegroundWindow(main);
    SetRemoteWindowHooks(nullptr);
    if (raised)
        return;
    std::string who = lock.runningPid ? " (process " + std::to_string(lock.runningPid) + ")" : "";
    std::fprintf(stderr,
                 "tarnwick: Tarnwick is already running%s but did not answer; not starting "
                 "a second copy\n",
                 who.c_str());
}

} // namespace

bool OpenDesktop(int* exitCode) {
    *exitCode = 0;
    if (TheDesktop)
        return true;
    TheDesktop = new Desktop;
    Desktop& d = *TheDesktop;
    std::vector<std::string> notes;
    d.busy.desk = &d;
    std::string error;
    d.lock = tw::host::TakeInstanceLock(&notes, &error);
    for (const std::string& note : notes)
        std::fprintf(stderr, "tarnwick: %s\n", note.c_str());
    switch (d.lock.role) {
        case tw::host::InstanceRole::kSecond: HandOver(d.lock); return false;
        case tw::host::InstanceRole::kNone:
            std::fprintf(stderr, "tarnwick: cannot make sure that only one copy runs: %s\n",
                         error.c_str());
            *exitCode = 1;
            return false;
        case tw::host::InstanceRole::kFirst: break;
    }
    // The window is made now, hidden until the first paint: without a display there is
    // nothing to run on, and the program ends before it has shown or changed anything.
    if (!d.window.Open(kScreenW, kScreenH, tw::host::DesktopScale(), &error)) {
        std::fprintf(stderr, "tarnwick: cannot open the desktop window: %s\n", error.c_str());
        *exitCode = 1;
        return false;
    }
    d.window.SetTitle(d.title);
    switch (d.lock.socketPath.empty() ? tw::host::OpenResult::kFailed
                                      : d.server.Open(d.lock.socketPath, &error)) {
        case tw::host::OpenResult::kListening:
            d.server.Start([] {
                RunOnUiThread([] {
                    if (TheDesktop)
                        TheDesktop->ServeRequests();
                });
                tw::host::SdlDesktop::Wake();
            });
            break;
        case tw::host::OpenResult::kOtherInstance:
        case tw::host::OpenResult::kFailed:
            // The program works without the socket; only other processes cannot reach it.
            std::fprintf(stderr, "tarnwick: no desktop socket: %s\n",
                         d.lock.socketPath.empty() ? "no folder for it could be used"
                         : error.empty()           ? "another program answers there"
                                                   : error.c_str());
            break;
    }
    SetDesktopHooks(TheDesktop);
    return true;
}

void SetDesktopIcon(HINSTANCE program) {
    if (!TheDesktop)
        return;
    std::vector<uint32_t> argb(size_t(kIconSize) * kIconSize);
    if (DrawProgramIcon(program, kIconSize, argb.data()))
        TheDesktop->window.SetIcon(argb.data(), kIconSize);
}

void CloseDesktop() {
    if (!TheDesktop)
        return;
    tw::a11y::Stop();
    SetDesktopHooks(nullptr);
    TheDesktop->server.Close();
    TheDesktop->window.Close();
    tw::host::ReleaseInstanceLock(&TheDesktop->lock);
    delete TheDesktop;
    TheDesktop = nullptr;
}
