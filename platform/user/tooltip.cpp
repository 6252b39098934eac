// Tooltips: a small pop-up that shows a whole text over whatever cuts it. A tooltip window
// holds one tip, its window text (WM_SETTEXT, read back with WM_GETTEXT). TTM_TRACKPOSITION
// says where on the screen the text's top-left corner goes, so that the tip lies over the cut
// text and reads in place; TTM_TRACKACTIVATE shows it there, sized to its text and kept on
// the screen, or hides it. A tip never takes the stylus, the keys or the foreground: it is
// gone before a tap lands (the pointer's rest ends first).
#include "platform/user/commctrl.h"
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

namespace {

constexpr int kPad = 2; // between the border and the text
constexpr COLORREF kTipBack = RGB(255, 255, 225);
constexpr COLORREF kTipText = RGB(0, 0, 0);

struct Tip {
    POINT at{}; // where the text's top-left corner goes, on the screen
};

Tip* TipOf(HWND hwnd) {
    return reinterpret_cast<Tip*>(GetWindowLongPtrW(hwnd, 0));
}

HFONT TipFont(HWND hwnd) {
    auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    return f ? f : DialogFont(u"MS Sans Serif", 8);
}

// Sizes the tip to its text (lines broken where it would be wider than the screen) and puts
// it where its text starts at the tracked point, moved in as far as the screen below the top
// bar needs.
void Place(HWND hwnd) {
    auto w = Get(hwnd);
    Tip* tip = TipOf(hwnd);
    if (!w || !tip)
        return;
    FrameInsets f = FrameOf(*w);
    int chrome = kPad * 2 + f.left + f.right;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ of = SelectObject(dc, TipFont(hwnd));
    RECT text{0, 0, kScreenW - chrome, 0};
    DrawTextW(dc, w->text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, of);
    DeleteDC(dc);
    int width = int(text.right) + chrome;
    int height = int(text.bottom) + kPad * 2 + f.top + f.bottom;
    int x = std::clamp(int(tip->at.x) - kPad - f.left, 0, std::max(0, kScreenW - width));
    int y =
        std::clamp(int(tip->at.y) - kPad - f.top, kTopBarH, std::max(kTopBarH, kScreenH - height));
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
}

} // namespace

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Tip)); return 0;
        case WM_NCDESTROY:
            delete TipOf(hwnd);
            SetWindowLongPtrW(hwnd, 0, 0);
            return 0;
        case TTM_TRACKPOSITION:
            if (Tip* tip = TipOf(hwnd))
                tip->at = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (IsWindowVisible(hwnd))
                Place(hwnd);
            return 0;
        case TTM_TRACKACTIVATE:
            if (wp) {
                Place(hwnd);
                ShowWindow(hwnd, SW_SHOWNA);
            } else {
                ShowWindow(hwnd, SW_HIDE);
            }
            return 0;
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
            if (IsWindowVisible(hwnd))
                Place(hwnd);
            return r;
        }
        case WM_ERASEBKGND: return 1; // painted whole in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            auto w = Get(hwnd);
            if (dc && w) {
                RECT r;
                GetClientRect(hwnd, &r);
                HBRUSH back = CreateSolidBrush(kTipBack);
                FillRect(dc, &r, back);
                DeleteObject(back);
                HGDIOBJ of = SelectObject(dc, TipFont(hwnd));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, kTipText);
                RECT text{kPad, kPad, r.right - kPad, r.bottom - kPad};
                DrawTextW(dc, w->text.c_str(), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
                SelectObject(dc, of);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace tw::user

using namespace tw::user;

HWND CreateTooltipTW(HWND control) {
    HWND top = TopLevelOf(control);
    if (!top)
        return nullptr;
    HWND tip = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, TOOLTIPS_CLASSW,
        u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, top, nullptr, nullptr, nullptr);
    if (tip)
        SendMessageW(tip, WM_SETFONT, SendMessageW(control, WM_GETFONT, 0, 0), FALSE);
    return tip;
}

void ShowTooltipTW(HWND tip, LPCWSTR text, int x, int y) {
    if (!IsWindow(tip))
        return;
    SetWindowTextW(tip, text);
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(WORD(SHORT(x)), WORD(SHORT(y))));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, 0);
}
