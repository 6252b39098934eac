// The window system's own classes: dialogs, static controls and buttons.
#include "platform/user/commctrl.h"
#include "platform/user/internal.h"

#include <map>

namespace tw::user {

// The entry is keyed by the upper-cased name. Registering the same name again, in any case,
// replaces the earlier entry.
static void RegisterSystem(LPCWSTR name, WNDPROC proc, int extra, HBRUSH background) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->proc = proc;
    c->cbWndExtra = extra;
    c->background = background;
    c->system = true;
    WindowSystem().classes[Upper(name)] = c;
}

void RegisterSystemClasses() {
    // Runs once per process; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterSystem(u"Dialog", DialogWndProc, 24, nullptr);
    RegisterSystem(u"STATIC", StaticProc, 0, nullptr);
    RegisterSystem(u"BUTTON", ButtonProc, 0, nullptr);
    RegisterSystem(u"#Menu", MenuWindowProc, 0, nullptr);
    RegisterSystem(TOOLTIPS_CLASSW, TooltipProc, sizeof(void*), nullptr);
}

// ---- Static ------------------------------------------------------------------------------

struct StaticState {
    // Resource id of a picture named by number at creation. STM_SETIMAGE zeroes it, and
    // STM_GETIMAGEID_TW returns it.
    WORD resourceId = 0;
    HBITMAP bitmap = nullptr;
    // True only for the bitmap loaded in WM_CREATE; that bitmap is deleted when replaced or when
    // the window goes. Bitmaps given with STM_SETIMAGE are never deleted here.
    bool ownsBitmap = false;
    HICON icon = nullptr;
    HWND tip = nullptr; // shows a text cut by the label's size, whole
};
// One entry per static window, added on WM_CREATE and erased on WM_NCDESTROY. The operator[]
// lookups in the other handlers add a default entry if none exists.
static std::map<HWND, StaticState>& Statics() {
    static auto* m = new std::map<HWND, StaticState>;
    return *m;
}

static DWORD StaticType(HWND hwnd) {
    return DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & SS_TYPEMASK;
}

// Whether a text label's text needs more room than it has, broken into lines as it draws
// it, in its font.
static bool TextCut(const WindowPtr& w) {
    DWORD type = w->style & SS_TYPEMASK;
    if ((type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) || w->text.empty())
        return false;
    RECT client;
    GetClientRect(w->hwnd, &client);
    // SS_CENTERIMAGE makes the label draw on one line, so it is measured on one line too.
    bool oneLine = w->style & SS_CENTERIMAGE;
    // The measure is held to the client width, so DT_CALCRECT wraps the text as painting does and
    // grows the height. Example: a 100x20 label whose text wraps into two 16-pixel lines measures
    // 32 high, so it counts as cut.
    RECT need{0, 0, client.right, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ of = SelectObject(dc, w->font ? w->font : GetStockObject(SYSTEM_FONT));
    DrawTextW(dc, w->text.c_str(), -1, &need,
              DT_CALCRECT | DT_NOPREFIX | (oneLine ? DT_SINGLELINE : DT_WORDBREAK));
    SelectObject(dc, of);
    DeleteDC(dc);
    return need.right > client.right || need.bottom > client.bottom;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            StaticState st;
            DWORD type = DWORD(cs->style) & SS_TYPEMASK;
            // A picture is loaded only when the name is an integer resource id; a text name leaves
            // the control without a picture.
            if ((type == SS_BITMAP || type == SS_ICON) && cs->lpszName &&
                IS_INTRESOURCE(cs->lpszName)) {
                st.resourceId = WORD(reinterpret_cast<uintptr_t>(cs->lpszName));
                // The resource data is looked up first for its size; the handle is then loaded
                // separately.
                auto* pic = type == SS_BITMAP ? static_cast<const BITMAPRESOURCE*>(FindResourceData(
                                                    cs->hInstance, st.resourceId, RT_BITMAP))
                                              : IconPicture(cs->hInstance, st.resourceId);
                if (pic && type == SS_BITMAP) {
                    st.bitmap = LoadBitmapW(cs->hInstance, cs->lpszName);
                    // Ownership is recorded only if the load succeeded. The icon is not deleted by
                    // this code.
                    st.ownsBitmap = st.bitmap != nullptr;
                } else if (pic) {
                    st.icon = LoadIconW(cs->hInstance, cs->lpszName);
                }
                // The control takes the picture's size unless it centres the picture.
                if (pic && !(cs->style & SS_CENTERIMAGE))
                    SetWindowPos(hwnd, nullptr, 0, 0, pic->width, pic->height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            Statics()[hwnd] = st;
            return 0;
        }
        case WM_NCDESTROY: {
            auto it = Statics().find(hwnd);
            if (it != Statics().end()) {
                if (it->second.ownsBitmap && it->second.bitmap)
                    DeleteObject(it->second.bitmap);
                // The tooltip handle is copied out because erasing the entry invalidates the
                // iterator.
                HWND tip = it->second.tip;
                Statics().erase(it);
                DestroyWindow(tip);
            }
            return 0;
        }
        case WM_MOUSEHOVER: {
            // A label cut by its size shows its whole text where it starts.
            auto w = Get(hwnd);
            if (!w || !TextCut(w))
                return 0;
            // The tooltip is created on the first hover that finds the text cut, then reused.
            HWND& tip = Statics()[hwnd].tip;
            if (!tip)
                tip = CreateTooltipTW(hwnd);
            // The client origin in screen coordinates places the tip over the label's top-left
            // corner.
            POINT at{0, 0};
            ClientToScreen(hwnd, &at);
            ShowTooltipTW(tip, w->text.c_str(), at.x, at.y);
            return 0;
        }
        case WM_MOUSELEAVE:
            if (HWND tip = Statics()[hwnd].tip)
                ShowWindow(tip, SW_HIDE);
            return 0;
        case STM_GETIMAGE: {
            auto& st = Statics()[hwnd];
            // Any type other than IMAGE_ICON is treated as a bitmap.
            return wp == IMAGE_ICON ? reinterpret_cast<LRESULT>(st.icon)
                                    : reinterpret_cast<LRESULT>(st.bitmap);
        }
        case STM_GETICON: return reinterpret_cast<LRESULT>(Statics()[hwnd].icon);
        case STM_SETIMAGE: {
            auto& st = Statics()[hwnd];
            LRESULT old;
            if (wp == IMAGE_ICON) {
                old = reinterpret_cast<LRESULT>(st.icon);
                st.icon = reinterpret_cast<HICON>(lp);
            } else {
                old = reinterpret_cast<LRESULT>(st.bitmap);
                // Only the bitmap loaded at creation is deleted; the new one stays the caller's.
                if (st.ownsBitmap && st.bitmap)
                    DeleteObject(st.bitmap);
                st.bitmap = reinterpret_cast<HBITMAP>(lp);
                st.ownsBitmap = false;
                old = 0; // the one it loaded itself is gone
            }
            // The image no longer comes from a resource, so the id reported is 0.
            st.resourceId = 0;
            InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case STM_GETIMAGEID_TW: return Statics()[hwnd].resourceId;
        case WM_PAINT: {
            auto w = Get(hwnd);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (!w || !dc) {
                EndPaint(hwnd, &ps);
                return 0;
            }
            // The flag is cleared before asking the parent. If it is set when WM_CTLCOLORSTATIC
            // returns, the control draws nothing itself.
            w->paintedByOther = false;
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            SetBkMode(dc, OPAQUE);
            HFONT oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
            // The parent chooses the colours, and may paint the control itself meanwhile.
            auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                               reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(hwnd)));
            // The window is fetched again because the parent's handler may have changed or
            // destroyed it. A hidden control is not drawn.
            auto w2 = Get(hwnd);
            if (w2 && !w2->paintedByOther && (w2->style & WS_VISIBLE)) {
                RECT r;
                GetClientRect(hwnd, &r);
                // Without a brush from the parent, the background is white.
                FillRect(dc, &r, brush ? brush : GetStockObject(WHITE_BRUSH));
                auto& st = Statics()[hwnd];
                DWORD type = StaticType(hwnd);
                if (type == SS_BITMAP && st.bitmap) {
                    SIZE sz{};
                    GetBitmapSize(st.bitmap, &sz);
                    int x = 0, y = 0;
                    if (w2->style & SS_CENTERIMAGE) {
                        // Example: a 20x10 bitmap in a 40x30 control is drawn at (10,10). Without
                        // SS_CENTERIMAGE the control was sized to the picture, so (0,0) fills it.
                        x = (r.right - sz.cx) / 2;
                        y = (r.bottom - sz.cy) / 2;
                    }
                    HDC mem = CreateCompatibleDC(dc);
                    HGDIOBJ old = SelectObject(mem, st.bitmap);
                    BitBlt(dc, x, y, sz.cx, sz.cy, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteDC(mem);
                } else if (type == SS_ICON && st.icon) {
                    SIZE sz{};
                    GetIconSize(st.icon, &sz);
                    // Icons are always centred.
                    DrawIcon(dc, (r.right - sz.cx) / 2, (r.bottom - sz.cy) / 2, st.icon);
                } else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
                    UINT fmt = DT_WORDBREAK | DT_NOPREFIX |
                               (type == SS_CENTER  ? DT_CENTER
                                : type == SS_RIGHT ? DT_RIGHT
                                                   : DT_LEFT);
                    if (w2->style & SS_CENTERIMAGE)
                        fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
                    SetBkMode(dc, TRANSPARENT);
                    DrawTextW(dc, w2->text.c_str(), -1, &r, fmt);
                }
            }
            if (oldFont)
                SelectObject(dc, oldFont);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1; // painted whole in WM_PAINT
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- Button ------------------------------------------------------------------------------

struct ButtonState {
    // True from a stylus press until release or loss of capture.
    bool tracking = false;
    // Whether the button is drawn pushed, by the stylus or the space bar.
    bool pressed = false;
};
static std::map<HWND, ButtonState>& Buttons() {
    static auto* m = new std::map<HWND, ButtonState>;
    return *m;
}

static bool IsGroupBox(HWND hwnd) {
    return (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: Buttons()[hwnd] = ButtonState{}; return 0;
        case WM_NCDESTROY: Buttons().erase(hwnd); return 0;
        case WM_GETDLGCODE: {
            // Group boxes report themselves as static and take no clicks or keys.
            if (IsGroupBox(hwnd))
                return DLGC_STATIC;
            bool def = (DWORD(GetWindowLongW(hwnd, GWL_STYLE)) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            return DLGC_BUTTON | (def ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        }
        case BM_CLICK:
            // Disabled buttons and group boxes send nothing. Space reaches the parent through
            // here, so the same checks apply to it.
            if (!IsGroupBox(hwnd) && IsWindowEnabled(hwnd))
                SendMessageW(GetParent(hwnd), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                             reinterpret_cast<LPARAM>(hwnd));
            return 0;
        case WM_KEYDOWN:
            // Space holds the button down as the stylus does; letting go presses it.
            if (wp == VK_SPACE && !IsGroupBox(hwnd) && !(lp & (1 << 30))) {
                Buttons()[hwnd].pressed = true;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case WM_KEYUP: {
            auto& b = Buttons()[hwnd];
            // While the stylus holds the button, releasing space does nothing; the stylus release
            // decides.
            if (wp != VK_SPACE || !b.pressed || b.tracking)
                return 0;
            b.pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            SendMessageW(hwnd, BM_CLICK, 0, 0);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            auto& b = Buttons()[hwnd];
            // Losing the focus drops a press held by the space bar, without a click; a stylus
            // press keeps going.
            if (msg == WM_KILLFOCUS && b.pressed && !b.tracking)
                b.pressed = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (IsGroupBox(hwnd))
                return 0;
            SetFocus(hwnd);
            auto& b = Buttons()[hwnd];
            // Capture keeps moves and the release coming here when the stylus leaves the button.
            SetCapture(hwnd);
            b.tracking = true;
            b.pressed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_MOUSEMOVE: {
            auto& b = Buttons()[hwnd];
            if (!b.tracking)
                return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            bool inside = Contains(r, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            // The button looks pressed only while the stylus is over it; sliding off and back
            // redraws each time.
            if (inside != b.pressed) {
                b.pressed = inside;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            auto& b = Buttons()[hwnd];
            if (!b.tracking)
                return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            // Only a release inside the button clicks; releasing outside cancels.
            bool click = Contains(r, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            // tracking is cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds
            // nothing to cancel.
            b.tracking = false;
            b.pressed = false;
            // The stylus is free again before the parent acts (it may open a dialog).
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            if (click)
                SendMessageW(GetParent(hwnd), WM_COMMAND,
                             MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                             reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_CAPTURECHANGED: {
            auto it = Buttons().find(hwnd);
            if (it != Buttons().end() && it->second.tracking &&
                reinterpret_cast<HWND>(lp) != hwnd) {
                it->second.tracking = false;
                it->second.pressed = false;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        }
        case BM_GETSTATE: {
            auto it = Buttons().find(hwnd);
            // Reports BST_PUSHED only while drawn pressed.
            return it != Buttons().end() && it->second.pressed ? BST_PUSHED : 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            auto w = Get(hwnd);
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (w && dc) {
                RECT r;
                GetClientRect(hwnd, &r);
                HFONT oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
                SetBkMode(dc, TRANSPARENT);
                bool disabled = (w->style & WS_DISABLED) != 0;
                if (IsGroupBox(hwnd)) {
                    // A frame whose caption sits on its top edge.
                    SIZE ts{};
                    GetTextExtentPoint32W(dc, w->text.c_str(), int(w->text.size()), &ts);
                    // The frame's top edge runs through the middle of the caption line, or 6
                    // pixels down when there is no text height. Example: a 14-pixel caption puts
                    // the top edge at row 7.
                    int mid = ts.cy > 0 ? ts.cy / 2 : 6;
                    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
                    RECT fr{r.left, r.top + mid, r.right, r.bottom};
                    FrameRect(dc, &fr, frame);
                    DeleteObject(frame);
                    if (!w->text.empty()) {
                        RECT tr{r.left + 6, r.top, r.left + 6 + ts.cx, r.top + ts.cy};
                        // The white box behind the caption breaks the frame line there.
                        FillRect(dc, &tr, GetStockObject(WHITE_BRUSH));
                        SetTextColor(dc, RGB(0, 0, 0));
                        DrawTextW(dc, w->text.c_str(), -1, &tr,
                                  DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
                    }
                } else {
                    bool pressed = Buttons()[hwnd].pressed;
                    // A handheld's push button: black outline, white face; while the
                    // stylus holds it, black face and white caption.
                    HBRUSH face = CreateSolidBrush(pressed ? RGB(0, 0, 0) : RGB(255, 255, 255));
                    FillRect(dc, &r, face);
                    DeleteObject(face);
                    HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
                    FrameRect(dc, &r, frame);
                    DeleteObject(frame);
                    // The disabled grey applies only when not pressed.
                    SetTextColor(dc, pressed    ? RGB(255, 255, 255)
                                     : disabled ? RGB(128, 128, 128)
                                                : RGB(0, 0, 0));
                    DrawTextW(dc, w->text.c_str(), -1, &r,
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                    if (GetFocus() == hwnd) {
                        RECT cue{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
                        DrawFocusRect(dc, &cue);
                    }
                }
                if (oldFont)
                    SelectObject(dc, oldFont);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace tw::user
