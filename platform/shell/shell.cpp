// The handheld shell on the screen: dialog initialisation, the top bar's button and the
// command bar at the bottom of the screen. Starting programs is process.cpp.
#include "platform/shell/shell.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Space on each side of a caption: a caption 30 pixels wide gives a button 30 + 2 × 10 = 50 pixels
// wide.
constexpr int kButtonPad = 10;

// A plain button posts command to the owner; a button whose style has TBSTYLE_DROPDOWN opens
// pop-up popupIndex of the bar's menu instead. rect is in the bar's client coordinates.
struct BarButton {
    WORD command;
    BYTE style;
    int popupIndex;
    std::u16string caption;
    RECT rect;
};
// One per bar window. owner receives the posted commands and the menus' commands; menu is
// destroyed with the bar; pressed is the button drawn pressed, -1 for none; tracking is true while
// a stylus press holds the capture.
struct Bar {
    HWND owner = nullptr;
    HMENU menu = nullptr;
    std::vector<BarButton> buttons;
    int pressed = -1;
    bool tracking = false;
    bool keyboard = false; // a menu of the bar is open and the keyboard drives it
};
// Entries are added by SHCreateMenuBar and erased on WM_NCDESTROY, so callers look a bar up again
// after anything that may destroy windows.
std::map<HWND, Bar>& Bars() {
    static auto* m = new std::map<HWND, Bar>;
    return *m;
}

// Created on the first call and then shared by measuring and painting, so measured widths match
// drawn text; -12 asks for a character height of 12.
HFONT BarFont() {
    static HFONT f = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                 VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    return f;
}

// Measures with the same font on a memory DC, putting the old font back before the DC is deleted.
int CaptionWidth(const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ of = SelectObject(dc, BarFont());
    SIZE sz{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
    SelectObject(dc, of);
    DeleteDC(dc);
    return sz.cx;
}

// Rectangles are half-open: with buttons at [0,50) and [50,90), x = 50 hits index 1.
int ButtonAt(const Bar& bar, int x, int y) {
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const RECT& r = bar.buttons[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return int(i);
    }
    return -1;
}

// Repaints only on a change; -1 clears the pressed look.
void Press(HWND hwnd, Bar& bar, int index) {
    if (bar.pressed != index) {
        bar.pressed = index;
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// The pop-up menu of a button; null for a plain button.
HMENU MenuOf(const Bar& bar, int i) {
    const BarButton& b = bar.buttons[size_t(i)];
    // i must be a valid index; a button without TBSTYLE_DROPDOWN has no menu, whatever its
    // popupIndex.
    return (b.style & TBSTYLE_DROPDOWN) ? GetSubMenu(bar.menu, b.popupIndex) : nullptr;
}

// The button with a menu whose caption begins with letter (any case); the first button
// with a menu for letter 0; -1 when there is none.
int MenuButtonFor(const Bar& bar, WCHAR letter) {
    // Only a to z are folded, by subtracting 32 ('f' becomes 'F'); other characters must match
    // exactly.
    auto fold = [](WCHAR c) { return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c; };
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        const std::u16string& caption = bar.buttons[i].caption;
        if (MenuOf(bar, int(i)) &&
            (letter == 0 || (!caption.empty() && fold(caption[0]) == fold(letter))))
            return int(i);
    }
    return -1;
}

// Opens the menu of button i above it, the button pressed while it is open; Left and Right
// in it go on to the menu of the button beside it, round the bar.
void TrackMenus(HWND hwnd, int i, bool keyboard) {
    // After each menu closes, track.moved is read as the step across the bar, 0 meaning the menu
    // closed without Left or Right.
    MENUBARTRACK_TW track{keyboard, 0};
    for (;;) {
        // Looked up on every round, since the bar can be destroyed while a menu is open.
        auto it = Bars().find(hwnd);
        if (it == Bars().end())
            return;
        Bar& bar = it->second;
        bar.keyboard = track.keyboard;
        Press(hwnd, bar, i);
        // Repaints even when pressed is unchanged, so a change of keyboard alone redraws the
        // access letters.
        InvalidateRect(hwnd, nullptr, TRUE);
        // The menu's left edge is the button's, and TPM_BOTTOMALIGN puts the menu's bottom at the
        // bar's top, so it opens above the bar.
        POINT p{bar.buttons[size_t(i)].rect.left, 0};
        ClientToScreen(hwnd, &p);
        TrackPopupMenuEx(MenuOf(bar, i), TPM_LEFTALIGN | TPM_BOTTOMALIGN, p.x, p.y, bar.owner,
                         &track);
        it = Bars().find(hwnd); // the bar may have gone with its window meanwhile
        if (it == Bars().end())
            return;
        int n = int(it->second.buttons.size());
        int next = i;
        // Walks round the bar in steps of moved, skipping plain buttons, at most n steps. With n =
        // 3, i = 0 and moved = -1: ((0 - 1) % 3 + 3) % 3 = 2; the + n undoes C++'s negative
        // remainder.
        for (int k = 0; track.moved != 0 && k < n; ++k) {
            next = ((next + track.moved) % n + n) % n;
            if (MenuOf(it->second, next))
                break;
        }
        // With no move, or when the walk comes back to i because no other button has a menu, the
        // keyboard look and the pressed button are cleared.
        if (track.moved == 0 || next == i) {
            it->second.keyboard = false;
            Press(hwnd, it->second, -1);
            InvalidateRect(hwnd, nullptr, TRUE);
            return;
        }
        track.keyboard = TRUE; // only keys move across
        i = next;
    }
}

// it is found once per message; handlers that may destroy the bar re-find it themselves.
LRESULT CommandBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto it = Bars().find(hwnd);
    switch (msg) {
        // The last message of the bar: its menu goes with it and SHFindMenuBar stops finding it.
        case WM_NCDESTROY:
            if (it != Bars().end()) {
                if (it->second.menu)
                    DestroyMenu(it->second.menu);
                Bars().erase(it);
            }
            return 0;
        // Capture keeps moves and the release reaching the bar when the stylus leaves it.
        case WM_LBUTTONDOWN:
            if (it != Bars().end()) {
                int i = ButtonAt(it->second, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
                if (i >= 0) {
                    it->second.tracking = true;
                    SetCapture(hwnd);
                    Press(hwnd, it->second, i);
                }
            }
            return 0;
        case WM_MOUSEMOVE:
            if (it != Bars().end() && it->second.tracking)
                Press(hwnd, it->second, ButtonAt(it->second, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            return 0;
        // Losing the capture while tracking cancels the press.
        case WM_CAPTURECHANGED:
            if (it != Bars().end() && it->second.tracking) {
                it->second.tracking = false;
                Press(hwnd, it->second, -1);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (it == Bars().end() || !it->second.tracking)
                return 0;
            Bar& bar = it->second;
            // The button under the release point acts, not necessarily the one first pressed.
            int i = ButtonAt(bar, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            bar.tracking = false;
            // tracking is already false, so the WM_CAPTURECHANGED this causes leaves pressed set
            // for the menu about to open.
            ReleaseCapture();
            if (i < 0) {
                Press(hwnd, bar, -1);
                return 0;
            }
            if (MenuOf(bar, i)) {
                TrackMenus(hwnd, i, false);
            } else {
                Press(hwnd, bar, -1);
                // Posted, so the owner handles the command after this handler returns.
                PostMessageW(bar.owner, WM_COMMAND, MAKEWPARAM(bar.buttons[size_t(i)].command, 0),
                             0);
            }
            return 0;
        }
        case WM_SYSCOMMAND: {
            // F10 or Alt (letter 0) opens the first menu, Alt+letter the menu whose caption
            // begins with it.
            if ((wp & 0xFFF0) != SC_KEYMENU || it == Bars().end() || it->second.tracking)
                return 0;
            // The letter is lParam cut to a WCHAR; 1 is returned only when a menu opened.
            int i = MenuButtonFor(it->second, WCHAR(lp));
            if (i < 0)
                return 0;
            TrackMenus(hwnd, i, true);
            return 1;
        }
        case TB_BUTTONCOUNT: return it == Bars().end() ? 0 : LRESULT(it->second.buttons.size());
        case CMDBAR_GETBUTTON_TW: {
            auto* out = reinterpret_cast<CMDBARBUTTON_TW*>(lp);
            // Out-of-range indices and a null buffer give FALSE without touching the buffer.
            if (it == Bars().end() || !out || wp >= it->second.buttons.size())
                return FALSE;
            const BarButton& b = it->second.buttons[wp];
            *out = CMDBARBUTTON_TW{};
            // The limit passed is the size of the caption field.
            WcsCopy(out->caption, 64, b.caption.c_str());
            out->rect = b.rect;
            out->menu = MenuOf(it->second, int(wp));
            out->command = b.command;
            out->pressed = int(wp) == it->second.pressed;
            return TRUE;
        }
        // WM_PAINT fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HBRUSH face = CreateSolidBrush(RGB(214, 211, 206));
            FillRect(dc, &r, face);
            DeleteObject(face);
            // A one-pixel gray line along the top edge; buttons start at y 1, under it.
            RECT line{0, 0, r.right, 1};
            HBRUSH dark = CreateSolidBrush(RGB(128, 128, 128));
            FillRect(dc, &line, dark);
            DeleteObject(dark);
            if (it != Bars().end()) {
                HGDIOBJ of = SelectObject(dc, BarFont());
                SetBkMode(dc, TRANSPARENT);
                for (size_t i = 0; i < it->second.buttons.size(); ++i) {
                    const BarButton& b = it->second.buttons[i];
                    bool down = int(i) == it->second.pressed;
                    if (down) {
                        HBRUSH blue = CreateSolidBrush(RGB(0, 36, 107));
                        FillRect(dc, &b.rect, blue);
                        DeleteObject(blue);
                    }
                    SetTextColor(dc, down ? RGB(255, 255, 255) : RGB(0, 0, 0));
                    RECT tr = b.rect;
                    // The access letters show while the keyboard drives the menus.
                    if (it->second.keyboard) {
                        // A leading & makes DrawTextW underline the first character, the letter
                        // MenuButtonFor matches; otherwise DT_NOPREFIX draws any & in a caption as
                        // it is.
                        std::u16string shown = u"&" + b.caption;
                        DrawTextW(dc, shown.c_str(), -1, &tr,
                                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                    } else {
                        DrawTextW(dc, b.caption.c_str(), -1, &tr,
                                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                    }
                }
                SelectObject(dc, of);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void RegisterBarClass() {
    // The static flag lets both SHInitExtraControls and SHCreateMenuBar call this.
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = CommandBarProc;
    wc.lpszClassName = u"CommandBar";
    RegisterClassW(&wc);
}

// Climbs parents while the window has WS_CHILD, stopping at a window without a parent; a null
// window gives null.
HWND TopLevel(HWND hwnd) {
    HWND cur = hwnd;
    while (cur && (GetWindowLongW(cur, GWL_STYLE) & WS_CHILD)) {
        HWND p = GetParent(cur);
        if (!p)
            break;
        cur = p;
    }
    return cur;
}

} // namespace

HWND SHFindMenuBar(HWND hwnd) {
    // The IsWindow test skips entries whose window is gone.
    for (auto& [bar, info] : Bars())
        if (info.owner == hwnd && IsWindow(bar))
            return bar;
    return nullptr;
}

void SHInitExtraControls() {
    RegisterBarClass();
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
    // FALSE only for a null info or a dialog that is no window; any flags, even none, give TRUE.
    if (!info || !IsWindow(info->hDlg))
        return FALSE;
    if (info->dwMask & SHIDIM_FLAGS) {
        // There is no input panel here, so lowering it changes nothing. A full-screen
        // dialog has no frame: its title shows in the top bar.
        if (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG)) {
            LONG_PTR style = GetWindowLongPtrW(info->hDlg, GWL_STYLE);
            LONG_PTR exStyle = GetWindowLongPtrW(info->hDlg, GWL_EXSTYLE);
            SetWindowLongPtrW(info->hDlg, GWL_STYLE, style & ~LONG_PTR(WS_CAPTION | WS_SYSMENU));
            SetWindowLongPtrW(info->hDlg, GWL_EXSTYLE, exStyle & ~LONG_PTR(WS_EX_DLGMODALFRAME));
            // The dialog fills the area under the top bar: x 0, y kTopBarH, kScreenW wide and
            // kWorkH tall.
            SetWindowPos(info->hDlg, nullptr, 0, kTopBarH, kScreenW, kWorkH,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (info->dwFlags & SHIDIF_DONEBUTTON)
            SetDoneButton(info->hDlg, TRUE);
    }
    return TRUE;
}

BOOL SHDoneButton(HWND hwnd, DWORD state) {
    if (!IsWindow(hwnd))
        return FALSE;
    if (state == SHDB_SHOW)
        return SetDoneButton(hwnd, TRUE);
    if (state == SHDB_HIDE)
        return SetDoneButton(hwnd, FALSE);
    // States other than SHDB_SHOW and SHDB_HIDE give FALSE and change nothing.
    return FALSE;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info)
        return FALSE;
    // Cleared first, so every failure below leaves hwndMB null.
    info->hwndMB = nullptr;
    if (!IsWindow(info->hwndParent))
        return FALSE;
    RegisterBarClass();
    Bar bar;
    // Commands go to the top-level window even when the parent given is a child.
    bar.owner = TopLevel(info->hwndParent);
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        HRSRC res = FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), RT_RCDATA);
        auto* mb =
            static_cast<const MENUBARRESOURCE*>(LockResource(LoadResource(info->hInstRes, res)));
        // The check covers a resource that could not be found or loaded; a count of 0 gives a bar
        // with no buttons.
        if (!mb || mb->count < 0 || (mb->count > 0 && !mb->buttons))
            return FALSE;
        bar.menu = LoadMenuW(info->hInstRes, MAKEINTRESOURCEW(mb->menuId));
        if (!bar.menu)
            return FALSE;
        int x = 0;
        for (int i = 0; i < mb->count; ++i) {
            const MENUBARBUTTON& src = mb->buttons[i];
            WCHAR caption[128];
            // Each caption is read into a 128-character buffer.
            LoadStringW(info->hInstRes, src.captionId, caption, 128);
            BarButton b{src.command, src.style, src.popupIndex, caption, RECT{}};
            int w = CaptionWidth(b.caption) + 2 * kButtonPad;
            // Buttons follow one another from x 0: captions of 30 and 20 pixels give [0,50) and
            // [50,90).
            b.rect = RECT{x, 1, x + w, kCommandBarH};
            x += w;
            bar.buttons.push_back(b);
        }
    }
    DWORD style = WS_POPUP | ((info->dwFlags & SHCMBF_HIDDEN) ? 0 : WS_VISIBLE);
    // An owned pop-up across the bottom of the screen; WS_EX_NOACTIVATE keeps it from taking
    // activation.
    HWND hwnd =
        CreateWindowExW(WS_EX_NOACTIVATE, u"CommandBar", u"", style, 0, kScreenH - kCommandBarH,
                        kScreenW, kCommandBarH, bar.owner, nullptr, info->hInstRes, nullptr);
    if (!hwnd) {
        // No WM_NCDESTROY comes for a window never created, so the loaded menu is destroyed here.
        if (bar.menu)
            DestroyMenu(bar.menu);
        return FALSE;
    }
    AttachToOwner(hwnd);
    // Stored only after creation, so messages sent during CreateWindowExW find no entry; the
    // invalidation below paints the buttons.
    Bars()[hwnd] = bar;
    InvalidateRect(hwnd, nullptr, TRUE);
    info->hwndMB = hwnd;
    return TRUE;
}
