// The tab control: a strip of tabs along the bottom edge, as the handheld puts it under
// the page it switches; a tap on another tab asks the parent, switches, then tells it.
#include "platform/user/controls/common.h"

#include <algorithm>
#include <vector>

namespace tw::controls {
namespace {

// One tab: its caption, and the application value set with TCIF_PARAM, which TCM_GETITEMW hands
// back unchanged.
struct Tab {
    std::u16string text;
    LPARAM param = 0;
};

// State of one tab control window, stored in the window's first extra slot. The tabs run left to
// right in tabs, and current is the index of the selected tab; it is -1 only while there are no
// tabs.
struct TabControl {
    HWND hwnd = nullptr;
    HFONT font = nullptr;
    std::vector<Tab> tabs;
    int current = -1;

    RECT Client() const {
        RECT c{};
        GetClientRect(hwnd, &c);
        return c;
    }

    // Each tab is as wide as its caption (blanks included) plus a little room; when the
    // strip is too narrow for them all, every tab gives up the same share, which the
    // captions' outer blanks absorb. The strip hangs from the top edge, under the page.
    std::vector<RECT> Layout() const {
        std::vector<RECT> out;
        RECT c = Client();
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ControlFont(font));
        // The strip is one line of text plus 6 pixels tall, but never taller than the client area.
        int h = std::min<int>(c.bottom, FontHeight(font) + 6);
        std::vector<int> widths;
        int total = 0;
        for (const Tab& t : tabs) {
            // The 6 extra pixels give each caption its room; the measure uses the same font that
            // Paint selects.
            widths.push_back(TextWidth(dc, t.text) + 6);
            total += widths.back();
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        int room = int(c.right);
        // Squeezing needs a positive width; in a zero-width window the tabs keep their natural
        // widths.
        bool squeeze = total > room && room > 0;
        int natural = 0, x = 0;
        for (int w : widths) {
            natural += w;
            // When squeezed, each right edge is the running natural total scaled by room/total, so
            // tabs stay contiguous and the last one ends exactly at the right edge. Example:
            // widths 40 and 60 (total 100) in an 80-pixel strip end at 32 and 80. The 64-bit
            // product keeps natural*room from overflowing.
            int end = squeeze ? int((long long)natural * room / total) : natural;
            out.push_back(RECT{x, 0, end, h});
            x = end;
        }
        return out;
    }

    // Hit test against a fresh layout. A point outside every tab, including below the strip, gives
    // -1, which Change ignores.
    int TabAt(int x, int y) const {
        std::vector<RECT> rs = Layout();
        for (size_t i = 0; i < rs.size(); i++)
            if (x >= rs[i].left && x < rs[i].right && y >= rs[i].top && y < rs[i].bottom)
                return int(i);
        return -1;
    }

    void Invalidate() { InvalidateRect(hwnd, nullptr, FALSE); }

    // Handles TCM_INSERTITEMW. A null item or negative index fails with -1; an index past the end
    // appends. Only the fields named in the mask are taken, and the index actually used is
    // returned.
    int Insert(int index, const TCITEMW* item) {
        if (!item || index < 0)
            return -1;
        Tab t;
        if (item->mask & TCIF_TEXT)
            t.text = TextOf(item->pszText);
        if (item->mask & TCIF_PARAM)
            t.param = item->lParam;
        index = std::min<int>(index, int(tabs.size()));
        tabs.insert(tabs.begin() + index, std::move(t));
        // Keeps the same tab selected as indices shift. Example: with current 2, inserting at 1
        // makes current 3, while inserting at 3 leaves it at 2.
        if (current < 0)
            current = 0; // the first tab becomes the current one
        else if (index <= current)
            current++;
        Invalidate();
        NotifyAccessChange(AccessChange::Items, hwnd);
        return index;
    }

    // Fills only the fields named in the mask; text is copied out within cchTextMax. Out-of-range
    // indices fail.
    BOOL Get(int index, TCITEMW* item) const {
        if (!item || index < 0 || index >= int(tabs.size()))
            return FALSE;
        if (item->mask & TCIF_TEXT)
            CopyOut(tabs[size_t(index)].text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_PARAM)
            item->lParam = tabs[size_t(index)].param;
        return TRUE;
    }

    void Paint(HDC dc) {
        RECT c = Client();
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(font));
        SetBkMode(dc, TRANSPARENT);
        // WM_ERASEBKGND returns 1, so the whole client area is painted here.
        Fill(dc, 0, 0, c.right, c.bottom, kWindow);
        std::vector<RECT> rs = Layout();
        // The page's bottom edge runs along the top, broken under the current tab.
        HLine(dc, 0, c.right, 0, kFrame);
        for (size_t i = 0; i < rs.size(); i++) {
            const RECT& r = rs[i];
            bool cur = int(i) == current;
            if (cur) {
                // The current tab's fill starts at row 0, covering the page line there and opening
                // the tab into the page; other tabs start at row 1, which keeps the line.
                Fill(dc, r.left, 0, r.right, r.bottom, kWindow);
                VLine(dc, r.left, 0, r.bottom, kFrame);
                VLine(dc, r.right - 1, 0, r.bottom, kFrame);
                HLine(dc, r.left, r.right, r.bottom - 1, kFrame);
            } else {
                Fill(dc, r.left, 1, r.right, r.bottom - 1, kFace);
                VLine(dc, r.right - 1, 3, r.bottom - 2, kShadow);
                HLine(dc, r.left, r.right, r.bottom - 2, kShadow);
            }
            SetTextColor(dc, kText);
            // Captions of the other tabs sit one pixel lower, below the page line.
            RECT t{r.left, r.top + (cur ? 0 : 1), r.right, r.bottom - 1};
            const Tab& tab = tabs[i];
            DrawTextW(dc, tab.text.c_str(), int(tab.text.size()), &t,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            // WM_SETFOCUS and WM_KILLFOCUS invalidate the control, so the cue appears and
            // disappears with the focus.
            if (cur && GetFocus() == hwnd) {
                RECT cue{r.left + 2, 2, r.right - 2, r.bottom - 2};
                DrawFocusRect(dc, &cue);
            }
        }
        SelectObject(dc, oldFont);
    }

    void Tap(int x, int y) {
        // With TCS_FOCUSNEVER a tap still switches tabs but leaves the focus where it was.
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & TCS_FOCUSNEVER))
            SetFocus(hwnd);
        Change(TabAt(x, y));
    }

    // Left and Right when it has the focus; Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and
    // Ctrl+Page Up from anywhere in its dialog, going round. The same notifications as a tap.
    bool Key(UINT vk) {
        int n = int(tabs.size());
        if (n == 0)
            return false;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        bool shift = GetKeyState(VK_SHIFT) < 0;
        // With no current tab, keys count from the first. Left and Right go out of range at the
        // ends and Change drops them, so they stop there. The Ctrl keys wrap modulo n; for
        // example, with n=3 and current 0, Ctrl+Shift+Tab gives (0+2)%3 = 2, the last tab.
        int from = std::max(current, 0);
        switch (vk) {
            case VK_LEFT: Change(from - 1); return true;
            case VK_RIGHT: Change(from + 1); return true;
            case VK_TAB:
                if (!ctrl)
                    return false;
                Change((from + (shift ? n - 1 : 1)) % n);
                return true;
            case VK_PRIOR:
            case VK_NEXT:
                if (!ctrl)
                    return false;
                Change((from + (vk == VK_PRIOR ? n - 1 : 1)) % n);
                return true;
        }
        return false;
    }

    void Change(int hit) {
        if (hit < 0 || hit >= int(tabs.size()) || hit == current)
            return;
        // The parent's TCN_SELCHANGING handler may destroy the window (WM_DESTROY deletes this
        // state) or remove tabs. So the handle is kept aside, and both the window and the index
        // are checked again before switching.
        HWND self = hwnd;
        NMHDR hdr{};
        // A nonzero reply vetoes the change.
        if (NotifyParent(hwnd, TCN_SELCHANGING, &hdr))
            return; // the parent keeps the current tab
        if (!IsWindow(self) || hit >= int(tabs.size()))
            return;
        current = hit;
        Invalidate();
        NotifyAccessChange(AccessChange::Selection, hwnd);
        // Paints the new tab before the parent hears TCN_SELCHANGE.
        UpdateWindow(hwnd);
        NMHDR done{};
        NotifyParent(hwnd, TCN_SELCHANGE, &done);
    }
};

// Messages that arrive before WM_CREATE get default handling; WM_CREATE allocates the state and
// stores it in extra slot 0.
LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TabControl* tc = StateOf<TabControl>(hwnd);
    if (!tc) {
        if (msg != WM_CREATE)
            return DefWindowProcW(hwnd, msg, wp, lp);
        tc = new TabControl;
        tc->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(tc));
        return 0;
    }
    switch (msg) {
        case WM_DESTROY:
            // The slot is cleared before the delete, so later messages such as WM_NCDESTROY find
            // no state and go to DefWindowProcW.
            SetWindowLongPtrW(hwnd, 0, 0);
            delete tc;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            if (dc)
                tc->Paint(dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            // Only the handle is kept; this control never deletes the font. It repaints whatever
            // lp says.
            tc->font = reinterpret_cast<HFONT>(wp);
            tc->Invalidate();
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(tc->font);
        case WM_LBUTTONDOWN: tc->Tap(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
        // Asking for arrows makes Left and Right reach WM_KEYDOWN.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if (tc->Key(UINT(wp)))
                return 0;
            return DefWindowProcW(hwnd, msg, wp, lp);
        case WM_SETFOCUS:
        case WM_KILLFOCUS: tc->Invalidate(); return 0;
        case TCM_INSERTITEMW: return tc->Insert(int(wp), reinterpret_cast<const TCITEMW*>(lp));
        case TCM_GETITEMW: return tc->Get(int(wp), reinterpret_cast<TCITEMW*>(lp));
        case TCM_GETITEMCOUNT: return LRESULT(tc->tabs.size());
        case TCM_GETCURSEL: return tc->current;
        // Selects with no TCN_ notifications and no veto. It returns the previous index, or -1 for
        // an out-of-range index, leaving the selection unchanged.
        case TCM_SETCURSEL: {
            int index = int(INT_PTR(wp));
            if (index < 0 || index >= int(tc->tabs.size()))
                return -1;
            int old = tc->current;
            tc->current = index;
            tc->Invalidate();
            if (old != index)
                NotifyAccessChange(AccessChange::Selection, hwnd);
            return old;
        }
        case TCM_GETITEMRECT: {
            int index = int(wp);
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r || index < 0 || index >= int(tc->tabs.size()))
                return FALSE;
            *r = tc->Layout()[size_t(index)];
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            tc->tabs.clear();
            // With no tabs left, the next insert makes its tab current.
            tc->current = -1;
            tc->Invalidate();
            NotifyAccessChange(AccessChange::Items, hwnd);
            return TRUE;
        default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterTabControl() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TabControlProc;
    // One pointer-sized slot, holding the TabControl pointer.
    wc.cbWndExtra = sizeof(void*);
    wc.lpszClassName = WC_TABCONTROLW;
    RegisterClassW(&wc);
}

} // namespace tw::controls
