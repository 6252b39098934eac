// The default handling every window gets, the cursor, and system brushes.
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

using namespace tw::user;

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages for an unknown handle return 0.
    auto w = Get(hwnd);
    if (!w)
        return 0;
    switch (msg) {
        case WM_SETTEXT: {
            w->text = Str(reinterpret_cast<LPCWSTR>(lp));
            ReportAccess(AccessChange::Name, hwnd);
            TitleChangedFor(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<LPWSTR>(lp);
            if (!out || wp == 0)
                return 0;
            // wp is the buffer size including the terminator. Example: for "Hello" with wp 4,
            // three characters and a 0 are written and 3 is returned.
            size_t n = std::min(w->text.size(), size_t(wp - 1));
            std::memcpy(out, w->text.data(), n * sizeof(WCHAR));
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
        case WM_SETREDRAW:
            if (wp) {
                w->redraw = true;
                // Turning redraw back on repaints everything, catching up on changes made
                // meanwhile.
                InvalidateRect(hwnd, nullptr, TRUE);
            } else {
                w->redraw = false;
            }
            return 0;
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wp);
            // A nonzero lp asks for a repaint.
            if (lp)
                InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Begin and end paint with nothing drawn; this validates the area so WM_PAINT stops
            // coming.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b = w->cls ? w->cls->background : nullptr;
            // A class with no brush leaves the background as it is and reports it unerased.
            if (!b)
                return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, b);
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSCROLLBAR: {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            // Black text on white, with the white stock brush for the background.
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_NCHITTEST: return 1;
        // Each parent in turn may forward the wheel further; the top window returns 0.
        case WM_MOUSEWHEEL:
            // A window that does not scroll lets its parent have the wheel.
            if (w->parent)
                return SendMessageW(w->parent, msg, wp, lp);
            return 0;
        case WM_SYSKEYDOWN:
            // F10 and Alt+letter open the command bar's menus (the letter is lower case).
            if (wp == VK_F10)
                SendMessageW(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            else if (wp >= 'A' && wp <= 'Z' && (lp & (1 << 29)))
                SendMessageW(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp - 'A' + 'a'));
            return 0;
        case WM_SYSKEYUP:
            // Alt pressed and released with nothing between opens the first menu.
            if (wp == VK_MENU && WindowSystem().altAlone) {
                WindowSystem().altAlone = false;
                SendMessageW(TopLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are masked off before comparing the command.
            if ((wp & 0xFFF0) == SC_KEYMENU)
                KeyMenu(hwnd, WCHAR(lp));
            else if ((wp & 0xFFF0) == SC_CLOSE)
                SendMessageW(hwnd, WM_CLOSE, 0, 0);
            else if ((wp & 0xFFF0) == SC_MINIMIZE) {
                // The top bar's X: the window is told, the program goes to the background.
                SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
                if (DesktopHooks* hooks = GetDesktopHooks())
                    hooks->Minimize();
            }
            return 0;
    }
    // Messages not handled above return 0, with no further processing.
    return 0;
}

// ---- Cursor ------------------------------------------------------------------------------

static HCURSOR const kArrow = reinterpret_cast<HCURSOR>(uintptr_t(32512));
// Fixed handles, compared by identity; no cursor image is loaded.
static HCURSOR const kWait = reinterpret_cast<HCURSOR>(uintptr_t(32514));

// The instance is ignored. Names are matched by value against IDC_WAIT and IDC_ARROW only; any
// other name gives null.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    (void)instance;
    if (name == IDC_WAIT)
        return kWait;
    if (name == IDC_ARROW)
        return kArrow;
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = WindowSystem().cursor;
    WindowSystem().cursor = cursor;
    // The desktop and top bar hear only real changes, and they are told whether the new cursor is
    // the wait cursor.
    if (old != cursor) {
        GetDesktopHooks()->CursorChanged(cursor == kWait);
        MarkTopBarDirty(); // the busy sign lives in the top bar
    }
    // Returns the previous cursor, so a caller can restore it afterwards.
    return old;
}

HCURSOR GetCursor() {
    return WindowSystem().cursor;
}
