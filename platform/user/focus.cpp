// Focus, capture and activation: the window that takes the keys, the one that takes the
// stylus while it is down, and the foreground top-level window.
#include "platform/user/internal.h"

using namespace tw::user;

// ---- Focus and capture ------------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
    HWND old = WindowSystem().focus;
    if (hwnd && !Get(hwnd))
        return nullptr;
    if (old == hwnd)
        return old;
    WindowSystem().focus = hwnd;
    ReportAccess(AccessChange::Focus, hwnd);
    // A top-level window keeps the focus it loses to another one, to have it back when it
    // is active again.
    if (old && TopLevelOf(old) != TopLevelOf(hwnd))
        if (auto top = Get(TopLevelOf(old)))
            top->lastFocus = old;
    if (old && Get(old))
        SendMessageW(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd && Get(hwnd) && WindowSystem().focus == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus() {
    return WindowSystem().focus;
}

HWND SetCapture(HWND hwnd) {
    HWND old = WindowSystem().capture;
    if (!Get(hwnd))
        return old;
    WindowSystem().capture = hwnd;
    if (old && old != hwnd && Get(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = WindowSystem().capture;
    WindowSystem().capture = nullptr;
    if (old && Get(old))
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return WindowSystem().capture;
}

// ---- Activation -------------------------------------------------------------------------

namespace tw::user {
static void NotifyTitle() {
    auto fg = Get(WindowSystem().foreground);
    if (auto* hooks = GetDesktopHooks())
        hooks->TitleChanged(fg ? fg->text.c_str() : u"");
    MarkTopBarDirty();
}

// The focus a window had when it was last active, else its first tab stop.
static void RestoreFocus(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w || WindowSystem().foreground != hwnd)
        return;
    HWND f = WindowSystem().focus;
    if (f && Get(f) && TopLevelOf(f) == hwnd)
        return;
    HWND last = w->lastFocus;
    auto lw = Get(last);
    if (last && lw && TopLevelOf(last) == hwnd && EffectivelyVisible(lw) && IsWindowEnabled(last))
        SetFocus(last);
    else
        SetFocus(FirstTabStop(hwnd));
}

void RefocusAfterHiding() {
    auto& s = WindowSystem();
    HWND top = s.focusHiddenIn;
    s.focusHiddenIn = nullptr;
    auto w = Get(top);
    if (!w || s.foreground != top || !EffectivelyVisible(w))
        return; // an inactive window finds its focus when it is active again
    HWND f = s.focus;
    auto fw = Get(f);
    if (fw && TopLevelOf(f) == top && EffectivelyVisible(fw))
        return; // the program has put it somewhere meanwhile
    if (HWND first = FirstTabStop(top))
        SetFocus(first);
}

void ActivateWindow(HWND hwnd, int how) {
    auto w = Get(hwnd);
    if (!w)
        return;
    HWND old = WindowSystem().foreground;
    BringToTop(hwnd);
    if (old == hwnd)
        return;
    EndHover();
    WindowSystem().foreground = hwnd;
    ReportAccess(AccessChange::Foreground, hwnd);
    NotifyTitle();
    InvalidateCaption(old);
    InvalidateCaption(hwnd);
    if (old && Get(old))
        SendMessageW(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    if (WindowSystem().foreground == hwnd && Get(hwnd))
        SendMessageW(hwnd, WM_ACTIVATE, MAKEWPARAM(how, 0), reinterpret_cast<LPARAM>(old));
    RestoreFocus(hwnd);
}

void ActivateNextAfterHiding(HWND hidden) {
    HWND next = nullptr;
    for (HWND h : WindowSystem().topZ) {
        auto w = Get(h);
        if (!w || h == hidden || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_NOACTIVATE))
            continue;
        next = h;
        break;
    }
    if (next) {
        ActivateWindow(next, WA_ACTIVE);
        return;
    }
    WindowSystem().foreground = nullptr;
    ReportAccess(AccessChange::Foreground, nullptr);
    NotifyTitle();
    if (Get(hidden))
        SendMessageW(hidden, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
}
} // namespace tw::user

BOOL SetForegroundWindow(HWND hwnd) {
    if (HandleValue(hwnd) & REMOTE_HWND_BIT)
        return gRemote ? gRemote->SetForeground(hwnd) : FALSE;
    HWND top = TopLevelOf(hwnd);
    auto w = Get(top);
    if (!w || (w->exStyle & WS_EX_NOACTIVATE))
        return FALSE;
    ActivateWindow(top, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() {
    return WindowSystem().foreground;
}
