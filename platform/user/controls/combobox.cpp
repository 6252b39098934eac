// The drop-down list combo box: a field showing the chosen item and a button; a tap opens
// the list in a pop-up window over everything else, a pick closes it and tells the
// parent, a tap anywhere outside closes it unchanged. From the keyboard: Up/Down choose the
// item before or after, typed letters the next item that begins with them, F4 or Alt+Down
// open the list; in the open list the same keys move the highlight, Enter picks it and
// Escape closes the list unchanged. The wheel scrolls the open list.
//
// Index of this file:
//  - The combo box: its items and state
//    - The field
//    - The list
//    - Keys and the wheel
//  - The window procedures: the open list and the box
#include "platform/user/controls/common.h"

#include <algorithm>
#include <vector>

namespace tw::controls {
namespace {

const WCHAR kListClass[] = u"ComboLBox";

// ---- The combo box: its items and state ----------------------------------------------

struct Item {
    std::u16string text;
    LPARAM data = 0;
};

struct ComboBox {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    std::vector<Item> items;
    int current = -1;
    int dropHeight = 100; // the height the template gave: field and opened list together
    int fieldH = 20;
    int itemH = 14;
    bool pressed = false; // the field's button while the stylus opens the list
    // The opened list
    HWND list = nullptr;
    int hot = -1;     // the item under the stylus
    int listTop = 0;  // first item shown
    int listRows = 0; // items that fit
    VScroll sb;
    enum Track { None, FromField, InList, OnScrollBar } track = None;
    // Typing: the letters typed so far and when the last came (a pause starts afresh).
    std::u16string typed;
    uint64_t typedAt = 0;
    int wheelRest = 0; // wheel movement short of a whole notch

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd, GWL_STYLE)); }
    void Invalidate() { InvalidateRect(hwnd, nullptr, FALSE); }
    int Count() const { return int(items.size()); }

    void Measure() {
        int h = FontHeight(font);
        itemH = h + 1;
        fieldH = h + 7;
    }

    int Insert(int index, LPCWSTR text) {
        Item it;
        it.text = TextOf(text);
        if (index < 0 || index > Count())
            index = Count();
        if (Style() & CBS_SORT) {
            auto pos = std::upper_bound(items.begin(), items.end(), it.text,
                                        [](const std::u16string& k, const Item& i) {
                                            return CompareNoCase(k, i.text) < 0;
                                        });
            index = int(pos - items.begin());
        }
        items.insert(items.begin() + index, std::move(it));
        if (current >= index)
            current++;
        Invalidate();
        RefreshList();
        NotifyAccessChange(AccessChange::Items, hwnd);
        return index;
    }

    // ---- The field -------------------------------------------------------------------

    void PaintField(HDC dc) {
        RECT c{};
        GetClientRect(hwnd, &c);
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(font));
        SetBkMode(dc, TRANSPARENT);
        bool enabled = IsWindowEnabled(hwnd);
        Fill(dc, 0, 0, c.right, c.bottom, kWindow);
        Frame(dc, c, kShadow);
        RECT button{c.right - kScrollWidth - 1, 1, c.right - 1, c.bottom - 1};
        RaisedBox(dc, button);
        if (pressed || list)
            Fill(dc, button.left + 1, button.top + 1, button.right - 1, button.bottom - 1, kShadow);
        DrawArrow(dc, button, Arrow::Down, enabled ? kText : kGrayText);
        // The focus cue: the chosen item lit, in a dotted frame.
        bool focused = GetFocus() == hwnd;
        RECT cue{2, 2, button.left - 1, c.bottom - 2};
        if (focused && current >= 0)
            Fill(dc, cue.left, cue.top, cue.right, cue.bottom, kSelection);
        if (current >= 0 && current < Count()) {
            RECT t{3, 1, button.left - 2, c.bottom - 1};
            SetTextColor(dc, !enabled ? kGrayText : focused ? kSelectionText : kText);
            const std::u16string& s = items[size_t(current)].text;
            DrawTextW(dc, s.c_str(), int(s.size()), &t,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (focused)
            DrawFocusRect(dc, &cue);
        SelectObject(dc, oldFont);
    }

    // ---- The list ----------------------------------------------------------------------

    // The rows the open list shows: as many as the template's height leaves under the field.
    int ListRows() const {
        int rows = std::max(1, (dropHeight - fieldH - 2) / itemH);
        return std::max(1, std::min(rows, Count()));
    }

    // The width the opened list needs so that its longest item shows whole: the item's
    // margins, the frame and, when it scrolls, the scroll bar.
    int ListWidthForItems() {
        HDC dc = GetDC(hwnd);
        if (!dc)
            return 0;
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(font));
        int widest = 0;
        for (const Item& it : items)
            widest = std::max(widest, TextWidth(dc, it.text));
        SelectObject(dc, oldFont);
        ReleaseDC(hwnd, dc);
        return widest + 2 * kListFrame + 3 + 2 + (ListScrolls() ? kScrollWidth : 0);
    }

    // The list's place on the screen: under the field, or above it when the screen has no
    // room below; as many rows as the template's height leaves under the field. It is as
    // wide as the field, or wider when an item would not fit (then it keeps to the screen,
    // moved left as far as needed); the field keeps its size.
    RECT ListScreenRect() {
        RECT w{};
        GetWindowRect(hwnd, &w);
        listRows = ListRows();
        int h = listRows * itemH + 2;
        int width = std::min(kScreenW, std::max(int(w.right - w.left), ListWidthForItems()));
        w.left = std::max(0, std::min(int(w.left), kScreenW - width));
        w.right = w.left + width;
        RECT r{w.left, w.bottom, w.right, w.bottom + h};
        if (r.bottom > kScreenH && w.top - h >= 0)
            r = RECT{w.left, w.top - h, w.right, w.top};
        return r;
    }

    bool ListScrolls() const { return Count() > listRows; }
    int ListMaxTop() const { return std::max(0, Count() - listRows); }

    void Open(bool byStylus) {
        if (list || !IsWindowEnabled(hwnd))
            return;
        CommandParent(hwnd, CBN_DROPDOWN);
        if (!IsWindow(hwnd) || list)
            return;
        RECT r = ListScreenRect();
        hot = current;
        wheelRest = 0;
        listTop = std::clamp(current >= 0 ? current : 0, 0, ListMaxTop());
        track = byStylus ? FromField : None;
        list = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kListClass, u"",
                               WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                               nullptr, nullptr, this);
        if (!list)
            return;
        ShowWindow(list, SW_SHOWNA);
        SetCapture(list);
        Invalidate();
        NotifyAccessChange(AccessChange::Expanded, hwnd);
    }

    // Closes the list; a pick (item >= 0) becomes the selection and is told to the parent.
    void Close(int pick) {
        if (!list)
            return;
        HWND l = list;
        list = nullptr;
        track = None;
        sb.Release();
        if (GetCapture() == l)
            ReleaseCapture();
        DestroyWindow(l);
        Invalidate();
        NotifyAccessChange(AccessChange::Expanded, hwnd);
        HWND self = hwnd;
        if (pick >= 0 && pick < Count()) {
            current = pick;
            NotifyAccessChange(AccessChange::Selection, hwnd);
            UpdateWindow(hwnd);
            CommandParent(hwnd, CBN_SELCHANGE);
        }
        if (IsWindow(self))
            CommandParent(self, CBN_CLOSEUP);
    }

    // The list changed while open: fit its place and rows anew.
    void RefreshList() {
        if (!list)
            return;
        RECT r = ListScreenRect();
        MoveWindow(list, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        listTop = std::clamp(listTop, 0, ListMaxTop());
        InvalidateRect(list, nullptr, FALSE);
    }

    // The list draws its own one-pixel frame; items and scroll bar lie inside it.
    static constexpr int kListFrame = 1;
    int ListItemsRight(const RECT& c) const {
        return int(c.right) - kListFrame - (ListScrolls() ? kScrollWidth : 0);
    }

    int ItemAt(int x, int y) {
        RECT c{};
        GetClientRect(list, &c);
        if (x < kListFrame || x >= ListItemsRight(c) || y < kListFrame ||
            y >= c.bottom - kListFrame)
            return -1;
        int i = listTop + (y - kListFrame) / itemH;
        return i < Count() ? i : -1;
    }

    void SyncScroll(const RECT& c) {
        sb.rect = RECT{ListItemsRight(c), kListFrame, c.right - kListFrame, c.bottom - kListFrame};
        sb.total = Count();
        sb.page = listRows;
        sb.pos = listTop;
    }

    void PaintList(HDC dc) {
        RECT c{};
        GetClientRect(list, &c);
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(font));
        SetBkMode(dc, TRANSPARENT);
        int right = ListItemsRight(c);
        Fill(dc, 0, 0, right, c.bottom, kWindow);
        int y = kListFrame;
        for (int i = listTop; i < Count() && y < c.bottom - kListFrame; i++, y += itemH) {
            bool lit = i == hot;
            if (lit)
                Fill(dc, kListFrame, y, right, y + itemH, kSelection);
            SetTextColor(dc, lit ? kSelectionText : kText);
            RECT t{kListFrame + 3, y, right - 2, y + itemH};
            const std::u16string& s = items[size_t(i)].text;
            DrawTextW(dc, s.c_str(), int(s.size()), &t,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (lit && GetFocus() == hwnd) {
                RECT cue{kListFrame, y, right, y + itemH};
                DrawFocusRect(dc, &cue);
            }
        }
        if (ListScrolls()) {
            SyncScroll(c);
            sb.Draw(dc);
        }
        Frame(dc, c, kFrame);
        SelectObject(dc, oldFont);
    }

    void SetHot(int i) {
        if (i == hot)
            return;
        hot = i;
        InvalidateRect(list, nullptr, FALSE);
        NotifyAccessChange(AccessChange::Selection, hwnd); // the item a pick would take
    }

    void ListDown(int x, int y) {
        RECT c{};
        GetClientRect(list, &c);
        if (x < 0 || y < 0 || x >= c.right || y >= c.bottom) {
            Close(-1); // a tap outside the list
            return;
        }
        if (ListScrolls() && x >= ListItemsRight(c)) {
            track = OnScrollBar;
            SyncScroll(c);
            sb.Press(x, y);
            listTop = sb.pos;
            InvalidateRect(list, nullptr, FALSE);
            return;
        }
        track = InList;
        SetHot(ItemAt(x, y));
    }

    void ListMove(int x, int y) {
        if (track == OnScrollBar) {
            if (sb.Drag(x, y)) {
                listTop = sb.pos;
                InvalidateRect(list, nullptr, FALSE);
            }
            return;
        }
        if (track == FromField || track == InList) {
            int i = ItemAt(x, y);
            if (i >= 0)
                SetHot(i);
        }
    }

    void ListUp(int x, int y) {
        Track was = track;
        track = None;
        if (was == OnScrollBar) {
            sb.Release();
            InvalidateRect(list, nullptr, FALSE);
            return;
        }
        int i = ItemAt(x, y);
        if ((was == InList || was == FromField) && i >= 0)
            Close(i);
        // Lifting the stylus that opened the list, off the list, leaves it open.
    }

    void ScrollIntoView(int i) {
        if (i < listTop)
            listTop = i;
        else if (i >= listTop + listRows)
            listTop = i - listRows + 1;
        InvalidateRect(list, nullptr, FALSE);
    }

    // ---- Keys and the wheel -------------------------------------------------------------

    // The item a key leads to from item `from` (-1: none yet), or -1 when it is no
    // moving key.
    int Step(WPARAM key, int from) const {
        int last = Count() - 1, page = std::max(1, ListRows() - 1);
        if (last < 0)
            return -1;
        switch (key) {
            case VK_UP:
            case VK_LEFT: return from < 0 ? 0 : std::max(0, from - 1);
            case VK_DOWN:
            case VK_RIGHT: return std::min(last, from + 1);
            case VK_PRIOR: return from < 0 ? 0 : std::max(0, from - page);
            case VK_NEXT: return std::min(last, std::max(0, from + page));
            case VK_HOME: return 0;
            case VK_END: return last;
            default: return -1;
        }
    }

    // The closed box: the item becomes the selection, told as a pick is.
    void Select(int i) {
        if (i < 0 || i == current)
            return;
        current = i;
        Invalidate();
        NotifyAccessChange(AccessChange::Selection, hwnd);
        CommandParent(hwnd, CBN_SELCHANGE);
    }

    // The open list: the highlight moves, in view.
    void Light(int i) {
        if (i < 0)
            return;
        SetHot(i);
        ScrollIntoView(i);
    }

    bool Key(WPARAM key) {
        bool alt = GetKeyState(VK_MENU) < 0;
        bool toggle = key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP));
        if (alt && !toggle)
            return false; // Alt with another key is the menus' affair
        if (!list) {
            if (toggle) {
                Open(false);
                return true;
            }
            int i = Step(key, current);
            if (i < 0)
                return false;
            Select(i);
            return true;
        }
        if (toggle || key == VK_RETURN) {
            Close(hot != current ? hot : -1); // the chosen item again changes nothing
            return true;
        }
        if (key == VK_ESCAPE) {
            Close(-1);
            return true;
        }
        int i = Step(key, hot);
        if (i < 0)
            return false;
        Light(i);
        return true;
    }

    static bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
        return text.size() >= prefix.size() &&
               CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
    }

    // The first item from `from` on, wrapping round, that begins with prefix; -1 if none.
    int Find(const std::u16string& prefix, int from) const {
        for (int n = 0; n < Count(); n++) {
            int i = ((from < 0 ? 0 : from) + n) % Count();
            if (StartsWith(items[size_t(i)].text, prefix))
                return i;
        }
        return -1;
    }

    // Typed letters make a prefix while they come quickly after one another: "M" goes to the
    // next item beginning with M, "Ma" on to the first with Ma. The same letter again
    // ("MM") goes on to the next item with that letter when none begins with both.
    static constexpr uint64_t kTypingPauseMs = 1000;
    void Type(char16_t c) {
        if (c < 0x20 || Count() == 0)
            return;
        uint64_t now = CurrentClock()->NowMs();
        if (typed.empty() || now - typedAt > kTypingPauseMs)
            typed.clear();
        typedAt = now;
        typed += c;
        int at = list ? hot : current;
        int i = typed.size() == 1 ? Find(typed, at + 1) : Find(typed, at);
        bool repeated = std::all_of(typed.begin(), typed.end(), [&](char16_t t) {
            return CompareNoCase(std::u16string(1, t), std::u16string(1, typed[0])) == 0;
        });
        if (i < 0 && repeated)
            i = Find(typed.substr(0, 1), at + 1);
        if (list)
            Light(i);
        else
            Select(i);
    }

    // Three rows a notch, up for a turn away from the user.
    void Wheel(int delta) {
        if (!list)
            return;
        wheelRest += delta;
        int notches = wheelRest / WHEEL_DELTA;
        wheelRest -= notches * WHEEL_DELTA;
        int top = std::clamp(listTop - 3 * notches, 0, ListMaxTop());
        if (top != listTop) {
            listTop = top;
            InvalidateRect(list, nullptr, FALSE);
        }
    }

    // The screen rectangle of an item of the opened list, scrolled into view.
    BOOL ItemScreenRect(int i, RECT* out) {
        if (!list || !out || i < 0 || i >= Count())
            return FALSE;
        ScrollIntoView(i);
        RECT c{};
        GetClientRect(list, &c);
        POINT a{kListFrame, kListFrame + (i - listTop) * itemH};
        POINT b{ListItemsRight(c), kListFrame + (i - listTop + 1) * itemH};
        ClientToScreen(list, &a);
        ClientToScreen(list, &b);
        *out = RECT{a.x, a.y, b.x, b.y};
        return TRUE;
    }
};

// ---- The window procedures: the open list and the box --------------------------------

LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* cb = reinterpret_cast<ComboBox*>(GetWindowLongPtrW(hwnd, 0));
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return 0;
    }
    if (!cb || cb->list != hwnd)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc)
                cb->PaintList(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_LBUTTONDOWN: cb->ListDown(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
        case WM_MOUSEMOVE: cb->ListMove(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
        case WM_LBUTTONUP: cb->ListUp(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
        case WM_MOUSEWHEEL: cb->Wheel(GET_WHEEL_DELTA_WPARAM(wp)); return 0;
        case WM_CAPTURECHANGED:
            // Something else took the stylus (a dialog, a menu): the list goes away.
            if (reinterpret_cast<HWND>(lp) != hwnd)
                cb->Close(-1);
            return 0;
        case WM_DESTROY: SetWindowLongPtrW(hwnd, 0, 0); return 0;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ComboBox* cb = StateOf<ComboBox>(hwnd);
    if (!cb) {
        if (msg != WM_CREATE)
            return DefWindowProcW(hwnd, msg, wp, lp);
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        cb = new ComboBox;
        cb->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(cb));
        cb->Measure();
        // The template's height includes the opened list; the window itself is the field.
        cb->dropHeight = std::max(cs->cy, cb->fieldH);
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, cb->fieldH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    switch (msg) {
        case WM_DESTROY:
            cb->Close(-1);
            SetWindowLongPtrW(hwnd, 0, 0);
            delete cb;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc)
                cb->PaintField(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            cb->font = reinterpret_cast<HFONT>(wp);
            cb->Measure();
            cb->Invalidate();
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(cb->font);
        case WM_SHOWWINDOW:
            if (!wp)
                cb->Close(-1);
            return DefWindowProcW(hwnd, msg, wp, lp);
        case WM_ENABLE:
            if (!wp)
                cb->Close(-1);
            cb->Invalidate();
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            cb->pressed = true;
            cb->Open(true);
            return 0;
        case WM_LBUTTONUP:
            cb->pressed = false;
            cb->Invalidate();
            return 0;
        case WM_GETDLGCODE: {
            // Its own keys: arrows and letters; Enter and Escape too while its list is open.
            auto* m = reinterpret_cast<const MSG*>(lp);
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            if (cb->list && m && m->message == WM_KEYDOWN &&
                (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (cb->Key(wp))
                return 0;
            return DefWindowProcW(hwnd, msg, wp, lp);
        case WM_CHAR: cb->Type(char16_t(wp)); return 0;
        case WM_MOUSEWHEEL:
            if (!cb->list)
                return DefWindowProcW(hwnd, msg, wp, lp);
            cb->Wheel(GET_WHEEL_DELTA_WPARAM(wp));
            return 0;
        case WM_SETFOCUS: cb->Invalidate(); return 0;
        case WM_KILLFOCUS:
            cb->Close(-1);
            cb->Invalidate();
            return 0;
        case WM_GETTEXTLENGTH:
            return cb->current >= 0 ? LRESULT(cb->items[size_t(cb->current)].text.size()) : 0;
        case WM_GETTEXT:
            return CopyOut(cb->current >= 0 ? cb->items[size_t(cb->current)].text
                                            : std::u16string(),
                           reinterpret_cast<LPWSTR>(lp), int(wp));

        case CB_ADDSTRING: return cb->Insert(-1, reinterpret_cast<LPCWSTR>(lp));
        case CB_INSERTSTRING: {
            int index = int(INT_PTR(wp));
            if (index > cb->Count())
                return CB_ERR;
            return cb->Insert(index, reinterpret_cast<LPCWSTR>(lp));
        }
        case CB_DELETESTRING: {
            int index = int(wp);
            if (index < 0 || index >= cb->Count())
                return CB_ERR;
            cb->items.erase(cb->items.begin() + index);
            if (cb->current == index)
                cb->current = -1;
            else if (cb->current > index)
                cb->current--;
            cb->Invalidate();
            NotifyAccessChange(AccessChange::Items, hwnd);
            cb->RefreshList();
            return cb->Count();
        }
        case CB_GETCOUNT: return cb->Count();
        case CB_GETCURSEL: return cb->current;
        case CB_SETCURSEL: {
            int index = int(INT_PTR(wp));
            cb->Invalidate();
            NotifyAccessChange(AccessChange::Selection, hwnd);
            if (index < 0 || index >= cb->Count()) {
                cb->current = -1;
                return CB_ERR;
            }
            cb->current = index;
            return index;
        }
        case CB_GETLBTEXT: {
            int index = int(wp);
            auto* out = reinterpret_cast<LPWSTR>(lp);
            if (index < 0 || index >= cb->Count() || !out)
                return CB_ERR;
            const std::u16string& s = cb->items[size_t(index)].text;
            std::copy(s.begin(), s.end(), out); // the caller's buffer holds CB_GETLBTEXTLEN + 1
            out[s.size()] = 0;
            return LRESULT(s.size());
        }
        case CB_GETLBTEXTLEN: {
            int index = int(wp);
            if (index < 0 || index >= cb->Count())
                return CB_ERR;
            return LRESULT(cb->items[size_t(index)].text.size());
        }
        case CB_SETITEMDATA: {
            int index = int(wp);
            if (index < 0 || index >= cb->Count())
                return CB_ERR;
            cb->items[size_t(index)].data = lp;
            return TRUE;
        }
        case CB_GETITEMDATA: {
            int index = int(wp);
            if (index < 0 || index >= cb->Count())
                return CB_ERR;
            return cb->items[size_t(index)].data;
        }
        case CB_RESETCONTENT:
            cb->Close(-1);
            cb->items.clear();
            cb->current = -1;
            cb->Invalidate();
            NotifyAccessChange(AccessChange::Items, hwnd);
            return CB_OKAY;
        case CB_SHOWDROPDOWN:
            if (wp)
                cb->Open(false);
            else
                cb->Close(-1);
            return TRUE;
        case CB_GETDROPPEDSTATE: return cb->list ? TRUE : FALSE;
        case CB_GETHOTITEM_TW: return cb->list ? cb->hot : -1;
        case CB_GETITEMRECT_TW: return cb->ItemScreenRect(int(wp), reinterpret_cast<RECT*>(lp));
        default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterComboBox() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ComboBoxProc;
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = WC_COMBOBOXW;
    RegisterClassW(&wc);
    WNDCLASSW lc{};
    lc.lpfnWndProc = ComboListProc;
    lc.cbWndExtra = sizeof(void*);
    lc.lpszClassName = kListClass;
    RegisterClassW(&lc);
}

} // namespace tw::controls
