// Stylus input: hit-testing, activation by a tap, capture, the top bar's button, and the
// rest of a desktop mouse's pointer.
#include "platform/user/internal.h"

#include <cstdlib>

namespace tw::user {

static LPARAM ClientPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ScreenToClient(hwnd, &p);
    return MAKELPARAM(WORD(SHORT(p.x)), WORD(SHORT(p.y)));
}

bool TakesInput(HWND hwnd) {
    Window* w = Peek(hwnd);
    while (w) {
        if (w->style & WS_DISABLED)
            return false;
        if (w->parent && (w->style & WS_CHILD))
            w = Peek(w->parent);
        else if (w->attached)
            w = Peek(w->owner); // a command bar is a part of its owner
        else
            return true;
    }
    return false;
}

// The window that holds a disabled top-level window: the topmost visible one it owns that
// takes input (a message box over it, say).
static HWND HolderOf(HWND top) {
    for (HWND h : WindowSystem().topZ) {
        Window* w = Peek(h);
        if (w && h != top && w->owner == top && (w->style & WS_VISIBLE) && TakesInput(h) &&
            !(w->exStyle & WS_EX_NOACTIVATE))
            return h;
    }
    return nullptr;
}

void HandleTopBarTap(int x) {
    HWND fg = WindowSystem().foreground;
    if (!fg || !TakesInput(fg) || x < kScreenW - kTopBarButtonW)
        return;
    if (GetDoneButton(fg))
        PostMessageW(fg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    else
        PostMessageW(fg, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

bool TranslateStylus(const QueueItem& item, MSG* msg) {
    auto& s = WindowSystem();
    int x = item.x, y = item.y;
    msg->pt = POINT{x, y};
    msg->time = DWORD(CurrentClock()->NowMs());
    if (item.stylusAction == 0) {
        EndHover(); // what a rest showed goes before the tap lands
        s.stylusDown = true;
        s.topBarPress = false;
        s.framePress = nullptr;
        if (!s.capture && y >= 0 && y < kTopBarH) {
            s.topBarPress = true;
            return false;
        }
        HWND target = s.capture ? s.capture : HitTest(x, y);
        if (!target)
            return false;
        if (!s.capture) {
            HWND top = TopLevelOf(target);
            auto tw = Get(top);
            if (tw && !TakesInput(top)) {
                // A window held by a modal box takes no tap; the box comes to the front.
                if (HWND holder = HolderOf(top))
                    ActivateWindow(holder, WA_CLICKACTIVE);
                return false;
            }
            if (tw && !(tw->exStyle & WS_EX_NOACTIVATE) && s.foreground != top)
                ActivateWindow(top, WA_CLICKACTIVE);
            // Activation may have moved or hidden windows: take what lies there now.
            target = s.capture ? s.capture : HitTest(x, y);
            if (!target)
                return false;
            // A tap on a window's frame is the window system's: only the X of a caption
            // does something, when the stylus is lifted on it.
            if (FramePart part = FrameHit(target, x, y); part != FramePart::Client) {
                s.framePress = TakesInput(target) ? target : nullptr;
                s.framePressClose = part == FramePart::CloseBox;
                return false;
            }
        }
        if (!TakesInput(target))
            return false;
        s.stylusTarget = target;
        msg->hwnd = target;
        msg->message = WM_LBUTTONDOWN;
        msg->wParam = MK_LBUTTON;
        msg->lParam = ClientPoint(target, x, y);
        return true;
    }
    if (item.stylusAction == 1) {
        if (s.topBarPress || s.framePress)
            return false;
        HWND target = s.capture ? s.capture : HitTest(x, y);
        if (!target || !TakesInput(target))
            return false;
        msg->hwnd = target;
        msg->message = WM_MOUSEMOVE;
        msg->wParam = s.stylusDown ? MK_LBUTTON : 0;
        msg->lParam = ClientPoint(target, x, y);
        return true;
    }
    bool wasDown = s.stylusDown;
    s.stylusDown = false;
    s.stylusTarget = nullptr;
    if (s.topBarPress) {
        s.topBarPress = false;
        if (wasDown && y >= 0 && y < kTopBarH)
            HandleTopBarTap(x);
        return false;
    }
    if (HWND framed = s.framePress) {
        s.framePress = nullptr;
        if (wasDown && s.framePressClose && FrameHit(framed, x, y) == FramePart::CloseBox)
            PostMessageW(framed, WM_SYSCOMMAND, SC_CLOSE, 0);
        return false;
    }
    HWND target = s.capture ? s.capture : HitTest(x, y);
    if (!target || !TakesInput(target))
        return false;
    msg->hwnd = target;
    msg->message = WM_LBUTTONUP;
    msg->wParam = 0;
    msg->lParam = ClientPoint(target, x, y);
    return true;
}

// ---- The pointer's rest ------------------------------------------------------------------

// How far the pointer may wander and still rest.
constexpr int kHoverSlop = 3;

static void HoverDue(HWND, UINT, UINT_PTR id, DWORD) {
    auto& s = WindowSystem();
    KillTimer(nullptr, id);
    if (s.hoverTimer != id)
        return;
    s.hoverTimer = 0;
    if (s.stylusDown || s.pointer.x < 0 || s.hovered)
        return;
    HWND target = HitTest(s.pointer.x, s.pointer.y, true);
    if (!target || !TakesInput(target) || TopLevelOf(target) != s.foreground)
        return;
    s.hovered = target;
    s.hoverAt = s.pointer;
    SendMessageW(target, WM_MOUSEHOVER, 0, ClientPoint(target, s.pointer.x, s.pointer.y));
}

void EndHover() {
    auto& s = WindowSystem();
    if (s.hoverTimer) {
        KillTimer(nullptr, s.hoverTimer);
        s.hoverTimer = 0;
    }
    HWND told = s.hovered;
    s.hovered = nullptr;
    if (told && Get(told))
        SendMessageW(told, WM_MOUSELEAVE, 0, 0);
}

void TranslateHover(const QueueItem& item) {
    auto& s = WindowSystem();
    bool off = item.x < 0 || item.y < 0 || item.x >= kScreenW || item.y >= kScreenH;
    POINT p = off ? POINT{-1, -1} : POINT{item.x, item.y};
    if (s.hovered && !off && std::abs(p.x - s.hoverAt.x) <= kHoverSlop &&
        std::abs(p.y - s.hoverAt.y) <= kHoverSlop)
        return; // it still rests where it was told
    EndHover();
    s.pointer = p;
    if (!off && !s.stylusDown)
        s.hoverTimer = SetTimer(nullptr, 0, kHoverMs, HoverDue);
}

} // namespace tw::user
