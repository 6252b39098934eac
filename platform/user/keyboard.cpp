// The keyboard and the wheel: key state, key messages to the focused window, the wheel to
// the window under the pointer, the dialog manager (Tab, Enter, Escape, F1), and the focus that
// each top-level window keeps while another one is active.
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

static bool Down(int vk) {
    return WindowSystem().keys[vk & 0xFF];
}

static bool IsInside(HWND top, HWND h) {
    for (HWND p = h; p; p = GetParent(p))
        if (p == top)
            return true;
    return false;
}

// A window that can take keys now: it exists, is shown with its ancestors, and takes input
// (neither it nor any window it lies in is disabled).
static bool TakesKeys(HWND h) {
    auto w = Get(h);
    return w && EffectivelyVisible(w) && TakesInput(h);
}

// Keys go to the focused window when it belongs to the foreground window, else to the
// foreground window itself.
static HWND KeyTarget() {
    auto& s = WindowSystem();
    HWND f = s.focus;
    if (f && TakesKeys(f) && TopLevelOf(f) == s.foreground)
        return f;
    HWND fg = s.foreground;
    return fg && TakesKeys(fg) ? fg : nullptr;
}

bool IsKeyMessage(UINT msg) {
    return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN ||
           msg == WM_SYSKEYUP;
}

bool TranslateKey(const QueueItem& item, MSG* msg) {
    auto& s = WindowSystem();
    msg->time = DWORD(CurrentClock()->NowMs());
    EndHover(); // a key or the wheel ends what a resting pointer showed
    if (item.kind == QueueItem::Wheel) {
        msg->pt = POINT{item.x, item.y};
        HWND target = HitTest(item.x, item.y);
        if (!target || !TakesKeys(target))
            return false;
        long delta = std::clamp(long(item.notches) * WHEEL_DELTA, -32768L, 32767L);
        WORD keys = WORD((Down(VK_SHIFT) ? MK_SHIFT : 0) | (Down(VK_CONTROL) ? MK_CONTROL : 0));
        msg->hwnd = target;
        msg->message = WM_MOUSEWHEEL;
        msg->wParam = MAKEWPARAM(keys, WORD(SHORT(delta)));
        msg->lParam = MAKELPARAM(WORD(SHORT(item.x)), WORD(SHORT(item.y)));
        return true;
    }
    if (item.kind == QueueItem::Char) {
        if (Down(VK_CONTROL) || Down(VK_MENU))
            return false; // a shortcut, not typing
        HWND target = KeyTarget();
        if (!target)
            return false;
        msg->hwnd = target;
        msg->message = WM_CHAR;
        msg->wParam = item.vk;
        msg->lParam = 1;
        return true;
    }
    UINT vk = item.vk & 0xFF;
    bool was = s.keys[vk];
    s.keys[vk] = item.down;
    if (vk == VK_MENU)
        s.altAlone = item.down ? !was || s.altAlone : s.altAlone;
    else if (item.down)
        s.altAlone = false;
    HWND target = KeyTarget();
    if (!target)
        return false;
    bool alt = Down(VK_MENU);
    // Alt combinations (and F10, the menu key) are system keys; Alt with Ctrl is not.
    bool sys = (alt && !Down(VK_CONTROL)) || vk == VK_F10 || (vk == VK_MENU && !Down(VK_CONTROL));
    msg->hwnd = target;
    msg->message = item.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    msg->wParam = vk;
    msg->lParam =
        LPARAM(1u | (alt ? 1u << 29 : 0u) | (was ? 1u << 30 : 0u) | (item.down ? 0u : 1u << 31));
    return true;
}

static std::vector<HWND> TabStops(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((GetWindowLongW(c, GWL_STYLE) & WS_TABSTOP) && TakesKeys(c))
            out.push_back(c);
    return out;
}

HWND FirstTabStop(HWND dialog) {
    auto stops = TabStops(dialog);
    return stops.empty() ? nullptr : stops.front();
}

// Tab and Shift+Tab: the next or previous tab stop in creation order, wrapping.
static void MoveFocus(HWND dialog, bool back) {
    auto stops = TabStops(dialog);
    if (stops.empty())
        return;
    HWND f = WindowSystem().focus;
    auto it = std::find_if(stops.begin(), stops.end(), [f](HWND c) { return IsInside(c, f); });
    size_t n = stops.size();
    size_t next;
    if (it == stops.end())
        next = back ? n - 1 : 0;
    else
        next = (size_t(it - stops.begin()) + (back ? n - 1 : 1)) % n;
    SetFocus(stops[next]);
}

// The first visible, enabled tab control of a dialog.
static HWND TabControlOf(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[32] = {};
        GetClassNameW(c, name, 32);
        if (EqualsNoCase(name, u"SysTabControl32") && TakesKeys(c))
            return c;
    }
    return nullptr;
}

static void Command(HWND dialog, int id);

// Alt+F4 and Ctrl+Q: what the top bar's X does on the main window. Before there is one (a
// message box at start-up), the box the key came to is cancelled.
static void EndProgramKey(HWND dialog) {
    if (HWND main = MainModalWindow())
        PostMessageW(main, WM_SIZE, SIZE_MINIMIZED, 0);
    else
        Command(dialog, IDCANCEL);
}

static void Command(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

// Whether a dialog has push buttons of its own to be pressed.
static bool HasPushButtons(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
            return true;
    return false;
}

// Enter that no control takes: the default push button's command; else IDOK, but only in a
// dialog without push buttons (one whose OK is all it does: a box, a calendar), so that
// Enter never picks for the user between buttons that do different things; and never in
// the main window (Enter must not end the program).
static void DefaultCommand(HWND dialog) {
    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) {
        HWND button = GetDlgItem(dialog, LOWORD(def));
        if (button && !TakesKeys(button))
            return;
        Command(dialog, LOWORD(def));
        return;
    }
    if (dialog != MainModalWindow() && !HasPushButtons(dialog))
        Command(dialog, IDOK);
}

} // namespace tw::user

using namespace tw::user;

HWND MainModalWindow() {
    for (HWND h : WindowSystem().modalLoops) {
        auto w = Get(h);
        if (w && w->dlg && !w->dlg->messageBox)
            return h;
    }
    return nullptr;
}

SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 0xFF)
        return 0;
    return Down(vk) ? SHORT(0x8000) : 0;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
    if (!msg || !IsKeyMessage(msg->message) || !Get(dialog) || !Get(msg->hwnd) ||
        !IsInside(dialog, msg->hwnd))
        return FALSE;
    UINT vk = UINT(msg->wParam);
    bool ctrl = Down(VK_CONTROL), shift = Down(VK_SHIFT), alt = Down(VK_MENU);
    if ((msg->message == WM_KEYDOWN && vk == 'Q' && ctrl && !alt) ||
        (msg->message == WM_SYSKEYDOWN && vk == VK_F4 && alt)) {
        EndProgramKey(dialog);
        return TRUE;
    }
    HWND control = msg->hwnd != dialog ? msg->hwnd : nullptr;
    LRESULT code =
        control ? SendMessageW(control, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))
                : 0;
    if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
        switch (vk) {
            case VK_TAB:
                if (ctrl) {
                    if (HWND tabs = TabControlOf(dialog))
                        SendMessageW(tabs, WM_KEYDOWN, msg->wParam, msg->lParam);
                    return TRUE;
                }
                if (code & DLGC_WANTTAB)
                    break;
                MoveFocus(dialog, shift);
                return TRUE;
            case VK_PRIOR:
            case VK_NEXT:
                if (!ctrl)
                    break;
                if (HWND tabs = TabControlOf(dialog))
                    SendMessageW(tabs, WM_KEYDOWN, msg->wParam, msg->lParam);
                return TRUE;
            case VK_RETURN:
                if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                    SendMessageW(control, BM_CLICK, 0, 0);
                else
                    DefaultCommand(dialog);
                return TRUE;
            case VK_ESCAPE:
                if (dialog != MainModalWindow())
                    Command(dialog, IDCANCEL);
                return TRUE;
            case VK_F1: {
                HELPINFO info{sizeof(HELPINFO),
                              HELPINFO_WINDOW,
                              control ? GetDlgCtrlID(control) : 0,
                              control ? control : dialog,
                              0,
                              POINT{}};
                SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                return TRUE;
            }
        }
    }
    DispatchMessageW(msg);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!dc || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    auto invert = [dc](int x, int y) { SetPixel(dc, x, y, GetPixel(dc, x, y) ^ 0xFFFFFF); };
    int l = rect->left, t = rect->top, r = rect->right - 1, b = rect->bottom - 1;
    for (int x = l; x <= r; x += 2) {
        invert(x, t);
        if (b != t)
            invert(x, b);
    }
    for (int y = t + 2; y < b; y += 2) {
        invert(l, y);
        if (r != l)
            invert(r, y);
    }
    return TRUE;
}

// ---- Input from the host -----------------------------------------------------------------

void KeyInput(UINT vk, BOOL down) {
    QueueItem item;
    item.kind = QueueItem::Key;
    item.vk = vk & 0xFF;
    item.down = down != FALSE;
    PushExternal(std::move(item));
}

void TextInput(LPCWSTR text) {
    if (!text)
        return;
    for (LPCWSTR p = text; *p; ++p) {
        QueueItem item;
        item.kind = QueueItem::Char;
        item.vk = *p;
        PushExternal(std::move(item));
    }
}

void WheelInput(int x, int y, int notches) {
    if (notches == 0)
        return;
    QueueItem item;
    item.kind = QueueItem::Wheel;
    item.x = x;
    item.y = y;
    item.notches = std::clamp(notches, -273, 273); // the delta fits its 16 bits
    PushExternal(std::move(item));
}
