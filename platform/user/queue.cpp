// Messages: sending, the posted queue, input and tasks from other threads, timers, and the
// one routine every message loop turns (PumpOne).
#include "platform/user/internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tw::user {

// What other threads hand to the UI thread: tasks and stylus input, in order.
struct External {
    // The mutex guards items and woken; waiters sleep on wake until either changes.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueueItem> items;
    bool woken = false;
};
static External& Ext() {
    // Allocated once and never destroyed, so it stays usable even during static destruction.
    static External* e = new External;
    return *e;
}

static std::thread::id gUiThread;
static bool gUiThreadSet = false;

bool IsOnUiThread() {
    // Until SetUiThread has run, every thread counts as the UI thread.
    return !gUiThreadSet || std::this_thread::get_id() == gUiThread;
}

static DesktopHooks gDefaultHooks;
static DesktopHooks* gHooks = nullptr;

// Swaps the whole shared queue out under the lock, so the lock is held only briefly. It then
// appends the items to posted in arrival order and clears the wake flag.
static void DrainExternal() {
    std::deque<QueueItem> items;
    {
        std::lock_guard<std::mutex> lock(Ext().mutex);
        items.swap(Ext().items);
        Ext().woken = false;
    }
    for (auto& it : items)
        WindowSystem().posted.push_back(std::move(it));
}

void PushExternal(QueueItem item) {
    {
        std::lock_guard<std::mutex> lock(Ext().mutex);
        Ext().items.push_back(std::move(item));
        Ext().woken = true;
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    Ext().wake.notify_all();
}

void RemoveTimersOf(HWND hwnd) {
    auto& t = WindowSystem().timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }),
            t.end());
}

// Picks the earliest due timer among those already due, breaking ties by the lower seq. For
// example, at now=120, A (due 100, seq 5) and B (due 100, seq 3) give B.
static Timer* DueTimer(uint64_t now) {
    Timer* best = nullptr;
    for (auto& t : WindowSystem().timers)
        if (t.due <= now &&
            (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)))
            best = &t;
    return best;
}

// Does at most one unit of work per call, in this order: refocus, external items, one posted item,
// a paint round, one due timer, access changes, the idle callback, then waiting. It always returns
// true, and msg stays empty (WM_NULL, null window) unless a message is handed back.
bool PumpOne(MSG* msg, const std::function<bool()>& onIdle) {
    *msg = MSG{};
    auto& s = WindowSystem();
    if (s.focusHiddenIn)
        RefocusAfterHiding();
    DrainExternal();
    while (!s.posted.empty()) {
        QueueItem item = std::move(s.posted.front());
        s.posted.pop_front();
        if (item.kind == QueueItem::Task) {
            if (item.task)
                item.task();
            return true; // the caller looks at its own state again
        }
        if (item.kind == QueueItem::Stylus) {
            // Stylus input may or may not become a message; when it does not, msg is cleared.
            if (TranslateStylus(item, msg))
                return true;
            *msg = MSG{};
            return true;
        }
        if (item.kind == QueueItem::Hover) {
            TranslateHover(item);
            return true;
        }
        // Every other kind is handed to TranslateKey, which may yield no message.
        if (item.kind != QueueItem::Message) {
            if (!TranslateKey(item, msg))
                *msg = MSG{};
            return true;
        }
        // Messages for destroyed windows are dropped and the next item is tried; messages with a
        // null window pass through.
        if (item.msg.hwnd && !Get(item.msg.hwnd))
            continue; // its window is gone
        *msg = item.msg;
        return true;
    }
    // Painting waits until every posted item has been handled.
    if (HasDirty()) {
        PaintRound();
        return true;
    }
    uint64_t now = CurrentClock()->NowMs();
    if (Timer* t = DueTimer(now)) {
        // The next due time counts from now, not from the missed due time, so a late loop fires a
        // timer once rather than in a burst. The new seq puts it behind other timers with the same
        // due time.
        t->due = now + t->elapse;
        t->seq = ++s.timerSeq;
        msg->hwnd = t->hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t->id;
        // The timer procedure rides in lParam; DispatchMessageW calls it instead of the window
        // procedure.
        msg->lParam = reinterpret_cast<LPARAM>(t->proc);
        msg->time = DWORD(now);
        return true;
    }
    // Assistive technology hears of the round's changes once it is over.
    if (s.access && !s.accessPending.empty()) {
        DeliverAccessChanges();
        return true;
    }
    if (onIdle && onIdle())
        return true;
    // Sleeps until the next timer is due or another thread pushes or wakes.
    GetDesktopHooks()->Wait(NextTimerDue());
    return true;
}

} // namespace tw::user

using namespace tw::user;

// Returns at once if a wake or item is already pending, or if the timer is already due. UINT64_MAX
// means there are no timers, so it waits without limit. The wake flag is left set here;
// DrainExternal clears it.
void DesktopHooks::Wait(uint64_t dueMs) {
    auto& e = Ext();
    std::unique_lock<std::mutex> lock(e.mutex);
    if (e.woken || !e.items.empty())
        return;
    if (dueMs == UINT64_MAX) {
        e.wake.wait(lock, [&] { return e.woken || !e.items.empty(); });
        return;
    }
    uint64_t now = CurrentClock()->NowMs();
    if (dueMs <= now)
        return;
    e.wake.wait_for(lock, std::chrono::milliseconds(dueMs - now),
                    [&] { return e.woken || !e.items.empty(); });
}

void SetDesktopHooks(DesktopHooks* hooks) {
    // Passing null brings back the default hooks.
    gHooks = hooks;
}
DesktopHooks* GetDesktopHooks() {
    return gHooks ? gHooks : &gDefaultHooks;
}
BOOL KeepDesktopAlive() {
    return GetDesktopHooks()->KeepAlive();
}

void SetUiThread() {
    if (gUiThreadSet && gUiThread == std::this_thread::get_id())
        return;
    // The UI thread can move only while no windows exist, or if none was set before.
    if (!gUiThreadSet || WindowSystem().windows.empty()) {
        gUiThread = std::this_thread::get_id();
        gUiThreadSet = true;
    }
}

// Always goes through the shared queue, even on the UI thread, so the task runs in a later PumpOne
// and never inside this call.
void RunOnUiThread(std::function<void()> task) {
    QueueItem item;
    item.kind = QueueItem::Task;
    item.task = std::move(task);
    PushExternal(std::move(item));
}

// Wakes a waiting loop without adding an item.
void WakeUiLoop() {
    {
        std::lock_guard<std::mutex> lock(Ext().mutex);
        Ext().woken = true;
    }
    Ext().wake.notify_all();
}

// Action 0 is down, 1 is move and 2 is up.
static void PushStylus(int action, int x, int y) {
    QueueItem item;
    item.kind = QueueItem::Stylus;
    item.stylusAction = action;
    item.x = x;
    item.y = y;
    PushExternal(std::move(item));
}
void StylusDown(int x, int y) {
    PushStylus(0, x, y);
}
void StylusMove(int x, int y) {
    PushStylus(1, x, y);
}
void StylusUp(int x, int y) {
    PushStylus(2, x, y);
}
void PointerHover(int x, int y) {
    QueueItem item;
    item.kind = QueueItem::Hover;
    item.x = x;
    item.y = y;
    PushExternal(std::move(item));
}

uint64_t NextTimerDue() {
    // UINT64_MAX means no timers; Wait treats that as no deadline.
    uint64_t best = UINT64_MAX;
    for (auto& t : WindowSystem().timers)
        best = std::min(best, t.due);
    return best;
}

// ---- Sending and posting ---------------------------------------------------------------

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // No share of the window is taken: nothing here touches it once its procedure runs,
    // and a procedure that needs its window across calls that may destroy it holds it.
    Window* w = Peek(hwnd);
    // The procedure runs at once on the caller's thread; a missing window or procedure gives 0.
    if (!w || !w->proc)
        return 0;
    return w->proc(hwnd, msg, wp, lp);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp) {
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    return SendMessageW(item, msg, wp, lp);
}

// A null window posts a message with no window, such as WM_QUIT. Off the UI thread, the item takes
// the locked shared queue instead.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (hwnd && !Get(hwnd))
        return FALSE;
    QueueItem item;
    item.msg.hwnd = hwnd;
    item.msg.message = msg;
    item.msg.wParam = wp;
    item.msg.lParam = lp;
    item.msg.time = DWORD(CurrentClock()->NowMs());
    if (IsOnUiThread()) {
        WindowSystem().posted.push_back(std::move(item));
    } else {
        PushExternal(std::move(item));
    }
    return TRUE;
}

void PostQuitMessage(int code) {
    // The quit flag is set before WM_QUIT is queued, so it is visible even before the message is
    // taken.
    WindowSystem().quit = true;
    WindowSystem().quitCode = code;
    PostMessageW(nullptr, WM_QUIT, WPARAM(code), 0);
}

// The window and range filters are ignored. Steps that hand back no message (a task, a paint
// round, a wait) are repeated until a message arrives; WM_QUIT gives FALSE.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT min, UINT max) {
    (void)hwnd;
    (void)min;
    (void)max;
    if (!msg)
        return FALSE;
    for (;;) {
        PumpOne(msg, nullptr);
        if (msg->message == WM_QUIT)
            return FALSE;
        if (msg->message != WM_NULL || msg->hwnd)
            return TRUE;
    }
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove) {
    (void)hwnd;
    (void)min;
    (void)max;
    if (!msg)
        return FALSE;
    DrainExternal();
    auto& s = WindowSystem();
    // Internal work (tasks, input, painting) is done on the way, as the real loop would.
    for (int guard = 0; guard < 64; ++guard) {
        if (s.posted.empty() && !HasDirty()) {
            uint64_t now = CurrentClock()->NowMs();
            if (!DueTimer(now))
                return FALSE;
        }
        // Without PM_REMOVE, a posted message at the front is copied and left in place.
        if (!s.posted.empty() && s.posted.front().kind == QueueItem::Message &&
            !(remove & PM_REMOVE)) {
            *msg = s.posted.front().msg;
            return TRUE;
        }
        PumpOne(msg, [] { return true; });
        if (msg->message != WM_NULL || msg->hwnd) {
            if (!(remove & PM_REMOVE)) {
                // A message made by translating input or a timer is put back at the front, so the
                // next call sees it again.
                QueueItem back;
                back.msg = *msg;
                s.posted.push_front(back);
            }
            return TRUE;
        }
    }
    return FALSE;
}

// WM_TIMER with a procedure in lParam calls that procedure, with or without a window; any other
// message without a window is dropped with result 0.
LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) {
        if (msg && msg->message == WM_TIMER && msg->lParam)
            reinterpret_cast<TIMERPROC>(msg->lParam)(nullptr, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---- Timers ------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (hwnd && !Get(hwnd))
        return 0;
    auto& s = WindowSystem();
    // A timer without a window gets a fresh id on every call, so it never matches an existing one
    // and each call adds a new timer.
    if (!hwnd)
        id = s.nextTimerId++;
    uint64_t now = CurrentClock()->NowMs();
    for (auto& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapseMs;
            t.proc = proc;
            t.due = now + elapseMs;
            t.seq = ++s.timerSeq;
            return hwnd ? 1 : id;
        }
    s.timers.push_back(Timer{hwnd, id, elapseMs, proc, now + elapseMs, ++s.timerSeq});
    // A new window timer returns its id, or 1 when the id is 0.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& t = WindowSystem().timers;
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end())
        return FALSE;
    // Only the first timer with this window and id is removed.
    t.erase(it);
    return TRUE;
}
