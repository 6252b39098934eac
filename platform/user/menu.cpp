// Menus: menu handles built from templates or by hand, and pop-up menus tracked with
// the stylus and the keyboard (nested pop-ups open beside their item; a pick posts
// WM_COMMAND). An item's access letter is its first letter, underlined while the keyboard
// drives.
//
// Index of this file:
//  - Menu handles
//  - Tracking
//  - The keyboard
//  - The menu window, access letters and the command bar's keys
//  - Building menus and tracking a pop-up
#include "platform/user/internal.h"

#include <algorithm>
#include <map>

namespace tw::user {

// ---- Menu handles --------------------------------------------------------------------

struct Menu {
    // Items keep the order they were appended in, and that position is the index that
    // highlighting, hit-testing, painting and the by-position queries all use.
    std::vector<MenuItemData> items;
};
// The map is reached through a pointer that is created on first use and never deleted, so it stays
// usable for the whole run.
static std::map<uintptr_t, std::unique_ptr<Menu>>& Menus() {
    static auto* m = new std::map<uintptr_t, std::unique_ptr<Menu>>;
    return *m;
}
// Handle values count up from 1, so no menu gets a null handle, and a value is never handed out
// again after DestroyMenu.
static uintptr_t gNextMenu = 1;

// Returns null for a value that was never handed out or has already been destroyed.
static Menu* MenuOf(HMENU h) {
    auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
    return it == Menus().end() ? nullptr : it->second.get();
}

// The pointer is to the menu's vector, so appending items does not invalidate it; DestroyMenu
// does.
const std::vector<MenuItemData>* MenuItems(HMENU menu) {
    Menu* m = MenuOf(menu);
    return m ? &m->items : nullptr;
}

static HMENU NewMenu() {
    HMENU h = reinterpret_cast<HMENU>(gNextMenu++);
    Menus()[reinterpret_cast<uintptr_t>(h)] = std::make_unique<Menu>();
    return h;
}

// Each pop-up item's sub-menu is built first, and its handle is then appended as the item's id.
// Nesting deeper than 16 levels, a negative count or a null item array gives an empty menu rather
// than failure, so the caller always gets a handle. For example, [File(pop-up of 2), separator,
// Exit] builds File's menu at depth 1 and appends three items at depth 0.
static HMENU BuildMenu(const MENUITEMTEMPLATEW* items, int count, int depth) {
    HMENU h = NewMenu();
    if (depth > 16 || count < 0 || (count > 0 && !items))
        return h;
    for (int i = 0; i < count; ++i) {
        const auto& it = items[i];
        // For a command item, only MF_GRAYED survives from the template flags.
        if (it.flags & MF_POPUP)
            AppendMenuW(h, MF_POPUP,
                        reinterpret_cast<UINT_PTR>(BuildMenu(it.popup, it.popupCount, depth + 1)),
                        it.text);
        else if (it.flags & MF_SEPARATOR)
            AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(h, it.flags & MF_GRAYED, it.id, it.text);
    }
    return h;
}

// ---- Tracking ------------------------------------------------------------------------

constexpr int kItemH = 22;
// The separator's height, and the text padding kept on each side of an item.
constexpr int kSeparatorH = 7;
constexpr int kMenuPad = 10;

// One level of the chain of open pop-ups; highlighted is the lit item's position, or -1 when none
// is lit.
struct OpenMenu {
    HMENU menu;
    HWND window;
    int highlighted = -1;
};
// There is a single tracking session at a time; it lives in TrackPopupMenuEx's frame and is
// reached through gTracking.
struct Tracking {
    std::vector<OpenMenu> chain; // root first
    bool done = false;
    // The command id of the item chosen; 0 means nothing was chosen.
    UINT_PTR picked = 0;
    bool stylusDown = false;
    bool keyboard = false;          // the keyboard drives: access letters underlined
    bool altAlone = false;          // Alt went down in the menu and nothing else since
    // Set when the pop-up is one of a menu bar's menus; MoveAcross reports through it which
    // neighbour to open next.
    MENUBARTRACK_TW* bar = nullptr; // one of a menu bar's menus
};
// Non-null only while TrackPopupMenuEx is running, which is what makes a second tracking call
// fail.
static Tracking* gTracking = nullptr;

// Text is measured with the same 12-point UI font that WM_PAINT draws with, so the widths agree.
static int TextWidth(const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, SystemUiFont(12, false));
    SIZE sz{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
    SelectObject(dc, old);
    DeleteDC(dc);
    return sz.cx;
}

// The start of 2 in height covers the one-pixel frame at top and bottom, and 60 is the minimum
// width. Width is text + 2×10 padding + 4, plus 12 for a pop-up arrow. For example, a pop-up item
// whose text is 50 wide needs 86; two items and a separator are 2 + 22 + 22 + 7 = 53 high.
static SIZE MenuSize(HMENU menu) {
    SIZE s{60, 2};
    const auto* items = MenuItems(menu);
    if (!items)
        return s;
    for (const auto& it : *items) {
        if (it.flags & MF_SEPARATOR) {
            s.cy += kSeparatorH;
            continue;
        }
        s.cy += kItemH;
        s.cx = std::max<LONG>(s.cx, TextWidth(it.text) + 2 * kMenuPad + 4 +
                                        ((it.flags & MF_POPUP) ? 12 : 0));
    }
    return s;
}

// The item at a point of the menu's client area; -1 for none or a separator.
static int ItemAt(HMENU menu, int y, RECT* itemRect, int width) {
    const auto* items = MenuItems(menu);
    if (!items)
        return -1;
    int top = 1;
    for (size_t i = 0; i < items->size(); ++i) {
        int h = ((*items)[i].flags & MF_SEPARATOR) ? kSeparatorH : kItemH;
        if (y >= top && y < top + h) {
            if (itemRect)
                *itemRect = RECT{0, top, width, top + h};
            return ((*items)[i].flags & MF_SEPARATOR) ? -1 : int(i);
        }
        top += h;
    }
    return -1;
}

// The screen rectangle of an item of an open menu.
static RECT ItemScreenRect(size_t level, int item) {
    const OpenMenu& om = gTracking->chain[level];
    RECT w{};
    GetWindowRect(om.window, &w);
    RECT r{0, 0, w.right - w.left, 0};
    const auto* items = MenuItems(om.menu);
    int top = 1;
    for (int i = 0; items && i < int(items->size()); ++i) {
        int h = ((*items)[size_t(i)].flags & MF_SEPARATOR) ? kSeparatorH : kItemH;
        if (i == item) {
            r.top = top;
            r.bottom = top + h;
            break;
        }
        top += h;
    }
    OffsetRectBy(&r, w.left, w.top);
    return r;
}

// With bottomAlign, y is the menu's bottom edge. The window is clamped onto the screen and below
// the top bar. It never takes activation, so the focus stays where it was. The menu handle in
// GWLP_USERDATA is what WM_PAINT and MN_GETHMENU read.
static HWND OpenMenuWindow(HMENU menu, int x, int y, bool bottomAlign) {
    SIZE s = MenuSize(menu);
    if (bottomAlign)
        y -= s.cy;
    x = std::clamp<int>(x, 0, std::max<int>(0, kScreenW - s.cx));
    y = std::clamp<int>(y, kTopBarH, std::max<int>(kTopBarH, kScreenH - s.cy));
    HWND h = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOPMOST, u"#Menu", u"", WS_POPUP, x, y, s.cx,
                             s.cy, nullptr, nullptr, nullptr, nullptr);
    if (h) {
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
        ShowWindow(h, SW_SHOWNA);
    }
    return h;
}

// Closes from the deepest level up; level 0 closes every open menu. Each window leaves the chain
// before it is destroyed, so nothing that runs during its destruction finds it still listed.
static void CloseFrom(size_t level) {
    if (!gTracking)
        return;
    while (gTracking->chain.size() > level) {
        HWND h = gTracking->chain.back().window;
        gTracking->chain.pop_back();
        DestroyWindow(h);
    }
}

// Which open menu, and which item of it, lies under a screen point.
static bool Locate(int x, int y, size_t* level, int* item, RECT* itemRect) {
    if (!gTracking)
        return false;
    for (size_t i = gTracking->chain.size(); i-- > 0;) {
        RECT r;
        GetWindowRect(gTracking->chain[i].window, &r);
        if (Contains(r, x, y)) {
            *level = i;
            *item = ItemAt(gTracking->chain[i].menu, y - r.top, itemRect, r.right - r.left);
            if (itemRect)
                OffsetRectBy(itemRect, r.left, r.top);
            return true;
        }
    }
    return false;
}

// Repaints and reports the change only when the lit item really changes; -1 clears the highlight.
static void Highlight(size_t level, int item) {
    auto& om = gTracking->chain[level];
    if (om.highlighted != item) {
        om.highlighted = item;
        InvalidateRect(om.window, nullptr, TRUE);
        ReportAccess(AccessChange::Selection, om.window);
    }
}

// OpenSubMenu needs this to light a new sub-menu's first item.
static int NextItem(HMENU menu, int from, int step);

// Opens the sub-menu of item `item` of the menu at `level` beside the item (screen rect ir).
static void OpenSubMenu(size_t level, int item, const RECT& ir, bool lightFirst) {
    // The caller must pass the position of a pop-up item.
    const MenuItemData& it = (*MenuItems(gTracking->chain[level].menu))[size_t(item)];
    CloseFrom(level + 1);
    SIZE s = MenuSize(it.popup);
    int x = ir.right - 4;
    if (x + s.cx > kScreenW)
        x = std::max<int>(0, ir.left - s.cx + 4);
    Highlight(level, item);
    HWND sub = OpenMenuWindow(it.popup, x, ir.top, false);
    // If the window cannot be made, the parent item stays lit and no level is added.
    if (!sub)
        return;
    gTracking->chain.push_back(OpenMenu{it.popup, sub, -1});
    if (lightFirst)
        Highlight(level + 1, NextItem(it.popup, -1, 1));
}

// A tap outside every menu ends tracking, dragging with the stylus down moves the highlight, and
// lifting over an item chooses it. lp is in hwnd's client coordinates, and turning it into screen
// coordinates lets one point be tested against every open menu.
static void OnStylus(UINT msg, HWND hwnd, LPARAM lp) {
    if (!gTracking)
        return;
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    ClientToScreen(hwnd, &p);
    size_t level = 0;
    int item = -1;
    RECT ir{};
    bool inside = Locate(p.x, p.y, &level, &item, &ir);
    if (msg == WM_LBUTTONDOWN) {
        gTracking->stylusDown = true;
        if (!inside) {
            gTracking->done = true; // a tap outside closes the menu
            return;
        }
    }
    // Moves and lifts outside all menus are ignored, so lifting there leaves the menu open with
    // stylusDown still set.
    if (!inside)
        return;
    // The highlight follows the stylus only while it is pressed, not on hover.
    if (msg == WM_LBUTTONDOWN || (msg == WM_MOUSEMOVE && gTracking->stylusDown))
        Highlight(level, item);
    if (msg != WM_LBUTTONUP)
        return;
    gTracking->stylusDown = false;
    // Lifting over a separator does nothing.
    if (item < 0)
        return;
    const auto* items = MenuItems(gTracking->chain[level].menu);
    const MenuItemData& it = (*items)[size_t(item)];
    if (it.flags & MF_GRAYED)
        return;
    if (it.flags & MF_POPUP) {
        OpenSubMenu(level, item, ir, false);
        return;
    }
    gTracking->picked = it.id;
    gTracking->done = true;
}

// ---- The keyboard ----------------------------------------------------------------------

static bool Selectable(const MenuItemData& it) {
    return !(it.flags & MF_SEPARATOR);
}

// The next item from `from` in direction step (+1 or -1), wrapping, over separators.
static int NextItem(HMENU menu, int from, int step) {
    const auto* items = MenuItems(menu);
    int n = items ? int(items->size()) : 0;
    if (n == 0)
        return -1;
    int i = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int k = 0; k < n; ++k) {
        i = ((i + step) % n + n) % n;
        if (Selectable((*items)[size_t(i)]))
            return i;
    }
    return -1;
}

// Only ASCII lower case is raised, which matches the upper-case letters that virtual-key codes
// use.
static char16_t FoldLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// The deepest menu's item `item`: a sub-menu opens with its first item lit, a command
// is picked; a greyed item does nothing.
static void Enter(size_t level, int item) {
    const auto* items = MenuItems(gTracking->chain[level].menu);
    // A position of -1 or one past the end is ignored.
    if (!items || item < 0 || item >= int(items->size()))
        return;
    const MenuItemData& it = (*items)[size_t(item)];
    if (it.flags & MF_GRAYED)
        return;
    if (it.flags & MF_POPUP) {
        OpenSubMenu(level, item, ItemScreenRect(level, item), true);
        return;
    }
    gTracking->picked = it.id;
    gTracking->done = true;
}

// The menu beside this one in the menu bar, when there is a bar.
static bool MoveAcross(int step) {
    if (!gTracking->bar)
        return false;
    gTracking->bar->moved = step;
    gTracking->done = true;
    return true;
}

// Alt pressed and released alone works like this: each key-down sets altAlone only if it is Alt,
// so any other key in between cancels it. The first key other than a modifier switches to keyboard
// mode and repaints every level, so access letters appear. Keys act only on the deepest open menu.
static void OnKey(const MSG& m) {
    Tracking& t = *gTracking;
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (up && m.wParam == VK_MENU && t.altAlone) {
        t.done = true; // Alt pressed and let go on its own closes the menu
        return;
    }
    if (!down)
        return;
    t.altAlone = m.wParam == VK_MENU;
    if (m.wParam == VK_MENU || m.wParam == VK_SHIFT || m.wParam == VK_CONTROL)
        return;
    if (!t.keyboard) {
        t.keyboard = true;
        for (auto& om : t.chain)
            InvalidateRect(om.window, nullptr, TRUE);
    }
    // The chain always holds the root while tracking, so this never underflows.
    size_t level = t.chain.size() - 1;
    OpenMenu& om = t.chain[level];
    switch (m.wParam) {
        case VK_UP:
        case VK_DOWN:
            // With nothing lit, Down lights the first item and Up lights the last.
            Highlight(level, NextItem(om.menu, om.highlighted, m.wParam == VK_DOWN ? 1 : -1));
            return;
        case VK_HOME: Highlight(level, NextItem(om.menu, -1, 1)); return;
        case VK_END: Highlight(level, NextItem(om.menu, -1, -1)); return;
        case VK_RIGHT: {
            const auto* items = MenuItems(om.menu);
            // Right opens a lit pop-up item with its first item lit; on anything else it moves to
            // the next bar menu.
            if (items && om.highlighted >= 0 && ((*items)[size_t(om.highlighted)].flags & MF_POPUP))
                Enter(level, om.highlighted);
            else
                MoveAcross(1);
            return;
        }
        case VK_LEFT:
            // Left closes the deepest sub-menu, returning to its parent, where the item that
            // opened it is still lit.
            if (level > 0)
                CloseFrom(level);
            else
                MoveAcross(-1);
            return;
        case VK_ESCAPE:
            if (level > 0)
                CloseFrom(level);
            else
                t.done = true;
            return;
        case VK_F10: t.done = true; return;
        case VK_RETURN: Enter(level, om.highlighted); return;
        default: break;
    }
    // An access letter: the one item with it is entered; several are lit in turn.
    if (!((m.wParam >= 'A' && m.wParam <= 'Z') || (m.wParam >= '0' && m.wParam <= '9')))
        return;
    // The search starts just after the lit item and wraps, so repeated presses cycle through the
    // items that match; with none lit it starts at item 0. For example, with items Save, Send and
    // Exit and Save lit, pressing S gives [Send, Save] and lights Send. A single match that is
    // greyed is lit but not entered.
    const auto* items = MenuItems(om.menu);
    if (!items)
        return;
    std::vector<int> matches;
    int n = int(items->size());
    for (int k = 1; k <= n; ++k) {
        int i = (om.highlighted + k + n) % n;
        const MenuItemData& it = (*items)[size_t(i)];
        if (Selectable(it) && !it.text.empty() && FoldLetter(it.text[0]) == char16_t(m.wParam))
            matches.push_back(i);
    }
    if (matches.size() == 1) {
        Highlight(level, matches[0]);
        Enter(level, matches[0]);
    } else if (!matches.empty()) {
        Highlight(level, matches[0]);
    }
}

} // namespace tw::user

using namespace tw::user;

// ---- The menu window, access letters and the command bar's keys ----------------------

namespace tw::user {
// The & placed before the first character makes DrawTextW underline it, and each literal & is
// doubled so it shows as itself. For example, "A&B" becomes "&A&&B". Empty text stays empty.
std::u16string AccessMarked(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 0)
            out += u'&';
        if (text[i] == u'&')
            out += u'&';
        out += text[i];
    }
    return out;
}

// While a menu is tracking, this returns FALSE without sending anything. Otherwise the letter goes
// in lParam to each visible, attached bar owned by the window, until one of them handles it.
BOOL KeyMenu(HWND topLevel, WCHAR letter) {
    if (gTracking)
        return FALSE;
    // The command bar that belongs to the window, shown with it.
    std::vector<HWND> bars;
    // The handles are gathered first, so the window list is not being walked while a bar handles
    // the message.
    for (const WindowPtr& w : WindowSystem().windows)
        if (w->attached && w->owner == topLevel && EffectivelyVisible(w))
            bars.push_back(w->hwnd);
    for (HWND bar : bars)
        if (SendMessageW(bar, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(letter)))
            return TRUE;
    return FALSE;
}

LRESULT MenuWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: OnStylus(msg, hwnd, lp); return 0;
        // Losing capture to any other window ends tracking.
        case WM_CAPTURECHANGED:
            if (gTracking && reinterpret_cast<HWND>(lp) != hwnd)
                gTracking->done = true;
            return 0;
        case MN_GETHMENU: return GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        // wp is an item position, and the rect is given in screen coordinates. Only windows in the
        // current chain answer.
        case MN_GETITEMRECT_TW: {
            auto* out = reinterpret_cast<RECT*>(lp);
            if (gTracking && out)
                for (size_t level = 0; level < gTracking->chain.size(); ++level)
                    if (const auto* items = MenuItems(gTracking->chain[level].menu);
                        gTracking->chain[level].window == hwnd && items && wp < items->size()) {
                        *out = ItemScreenRect(level, int(wp));
                        return TRUE;
                    }
            return FALSE;
        }
        // A window that is not in the chain reports -1.
        case MN_GETHILITE_TW:
            if (gTracking)
                for (auto& om : gTracking->chain)
                    if (om.window == hwnd)
                        return om.highlighted;
            return -1;
        // WM_PAINT fills the whole client area itself, so erasing is skipped.
        case WM_ERASEBKGND: return 1;
        // Lays items out with the same heights as ItemAt and MenuSize, starting at y = 1 inside
        // the black frame.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            int highlighted = -1;
            if (gTracking)
                for (auto& om : gTracking->chain)
                    if (om.window == hwnd)
                        highlighted = om.highlighted;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetStockObject(WHITE_BRUSH));
            HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &r, frame);
            DeleteObject(frame);
            HGDIOBJ oldFont = SelectObject(dc, SystemUiFont(12, false));
            SetBkMode(dc, TRANSPARENT);
            const auto* items = MenuItems(menu);
            int top = 1;
            for (size_t i = 0; items && i < items->size(); ++i) {
                const auto& it = (*items)[i];
                if (it.flags & MF_SEPARATOR) {
                    RECT line{4, top + kSeparatorH / 2, r.right - 4, top + kSeparatorH / 2 + 1};
                    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
                    FillRect(dc, &line, grey);
                    DeleteObject(grey);
                    top += kSeparatorH;
                    continue;
                }
                RECT ir{1, top, r.right - 1, top + kItemH};
                bool hi = int(i) == highlighted;
                if (hi) {
                    HBRUSH sel = CreateSolidBrush(RGB(0, 0, 128));
                    FillRect(dc, &ir, sel);
                    DeleteObject(sel);
                }
                SetTextColor(dc, (it.flags & MF_GRAYED) ? RGB(128, 128, 128)
                                 : hi                   ? RGB(255, 255, 255)
                                                        : RGB(0, 0, 0));
                RECT tr{ir.left + kMenuPad, ir.top, ir.right - kMenuPad, ir.bottom};
                // In keyboard mode the text is access-marked, so its first letter is underlined.
                // Otherwise DT_NOPREFIX shows & literally.
                if (gTracking && gTracking->keyboard) {
                    std::u16string shown = AccessMarked(it.text);
                    DrawTextW(dc, shown.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
                } else {
                    DrawTextW(dc, it.text.c_str(), -1, &tr,
                              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                }
                if (it.flags & MF_POPUP) {
                    // A small arrow: this item opens a further menu.
                    int cx = ir.right - 8, cy = (ir.top + ir.bottom) / 2;
                    POINT tri[3] = {{cx - 3, cy - 4}, {cx + 1, cy}, {cx - 3, cy + 4}};
                    HBRUSH b = CreateSolidBrush(hi ? RGB(255, 255, 255) : RGB(0, 0, 0));
                    HPEN pen = CreatePen(PS_SOLID, 1, hi ? RGB(255, 255, 255) : RGB(0, 0, 0));
                    HGDIOBJ ob = SelectObject(dc, b);
                    HGDIOBJ op = SelectObject(dc, pen);
                    Polygon(dc, tri, 3);
                    SelectObject(dc, ob);
                    SelectObject(dc, op);
                    DeleteObject(b);
                    DeleteObject(pen);
                }
                top += kItemH;
            }
            SelectObject(dc, oldFont);
            EndPaint(hwnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
} // namespace tw::user

// ---- Building menus and tracking a pop-up --------------------------------------------

HMENU CreatePopupMenu() {
    return NewMenu();
}

// A pop-up item stores the child handle, which DestroyMenu later destroys along with this menu,
// and separators get no text. This returns FALSE only for an unknown menu.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    Menu* m = MenuOf(menu);
    if (!m)
        return FALSE;
    MenuItemData it;
    it.flags = flags;
    if (flags & MF_POPUP)
        it.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        it.id = idOrPopup;
    if (!(flags & MF_SEPARATOR))
        it.text = Str(text);
    m->items.push_back(it);
    return TRUE;
}

// Returns -1 for an unknown handle.
int GetMenuItemCount(HMENU menu) {
    Menu* m = MenuOf(menu);
    return m ? int(m->items.size()) : -1;
}

// Only lookups by position are served; other flags give null, as does a position past the end.
static const MenuItemData* ItemAtPosition(HMENU menu, UINT pos, UINT flags) {
    Menu* m = MenuOf(menu);
    if (!m || !(flags & MF_BYPOSITION) || pos >= m->items.size())
        return nullptr;
    return &m->items[pos];
}

UINT GetMenuItemID(HMENU menu, int pos) {
    // Pop-up items, negative positions and positions out of range all give UINT(-1).
    const MenuItemData* it = pos >= 0 ? ItemAtPosition(menu, UINT(pos), MF_BYPOSITION) : nullptr;
    return it && !it->popup ? UINT(it->id) : UINT(-1);
}

int GetMenuStringW(HMENU menu, UINT pos, LPWSTR text, int cap, UINT flags) {
    const MenuItemData* it = ItemAtPosition(menu, pos, flags);
    if (!it)
        return 0;
    // With no buffer, or cap ≤ 0, the full length is returned. Otherwise up to cap - 1 characters
    // are copied and terminated: cap 4 with "Options" copies "Opt" and returns 3.
    if (!text || cap <= 0)
        return int(it->text.size());
    size_t n = std::min(it->text.size(), size_t(cap - 1));
    std::copy(it->text.begin(), it->text.begin() + ptrdiff_t(n), text);
    text[n] = 0;
    return int(n);
}

UINT GetMenuState(HMENU menu, UINT pos, UINT flags) {
    const MenuItemData* it = ItemAtPosition(menu, pos, flags);
    // Only these three flags are reported, and UINT(-1) means the item was not found.
    return it ? it->flags & (MF_POPUP | MF_GRAYED | MF_SEPARATOR) : UINT(-1);
}

HMENU GetSubMenu(HMENU menu, int pos) {
    Menu* m = MenuOf(menu);
    if (!m || pos < 0 || size_t(pos) >= m->items.size())
        return nullptr;
    return m->items[size_t(pos)].popup;
}

// The sub-menu handles are saved before erase frees this menu's items, and then each one is
// destroyed in turn, recursively.
BOOL DestroyMenu(HMENU menu) {
    auto it = Menus().find(reinterpret_cast<uintptr_t>(menu));
    if (it == Menus().end())
        return FALSE;
    std::vector<HMENU> subs;
    for (auto& item : it->second->items)
        if (item.popup)
            subs.push_back(item.popup);
    Menus().erase(it);
    for (HMENU s : subs)
        DestroyMenu(s);
    return TRUE;
}

HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
    // Only integer resource IDs are looked up; string names give null.
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto* t = static_cast<const MENUTEMPLATEW*>(
        FindResourceData(instance, WORD(reinterpret_cast<uintptr_t>(name)), RT_MENU));
    if (!t)
        return nullptr;
    return BuildMenu(t->items, t->count, 0);
}

// Fails for an unknown menu or while another menu is tracking. The Tracking value lives in this
// frame, so every return clears gTracking. params is either null or the bar's MENUBARTRACK_TW.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPVOID params) {
    if (!MenuOf(menu) || gTracking)
        return FALSE;
    Tracking tracking;
    tracking.bar = static_cast<MENUBARTRACK_TW*>(params);
    if (tracking.bar) {
        tracking.keyboard = tracking.bar->keyboard;
        tracking.bar->moved = 0;
    }
    gTracking = &tracking;
    HWND root = OpenMenuWindow(menu, x, y, (flags & TPM_BOTTOMALIGN) != 0);
    if (!root) {
        gTracking = nullptr;
        return FALSE;
    }
    tracking.chain.push_back(OpenMenu{menu, root, -1});
    // A bar menu opened from the keyboard starts with its first selectable item lit.
    if (tracking.keyboard)
        Highlight(0, NextItem(menu, -1, 1));
    // Capture sends stylus messages to the root's window procedure, and OnStylus then finds
    // sub-menus by screen position.
    SetCapture(root);
    // The loop ends when something is chosen or tracking is closed, when the modal state is
    // aborted, or when the root window is gone.
    while (!tracking.done && !WindowSystem().abortModal && Get(root)) {
        MSG m;
        PumpOne(&m, nullptr);
        // A thread-wide WM_QUIT is posted again so that the outer loop still sees it.
        if (m.message == WM_QUIT && !m.hwnd) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        // Keys belong to the menu while it is open, whichever window has the focus.
        if (IsKeyMessage(m.message)) {
            OnKey(m);
            continue;
        }
        // A message with neither a window nor an id is not dispatched.
        if (m.hwnd || m.message)
            DispatchMessageW(&m);
    }
    if (tracking.bar)
        tracking.bar->keyboard = tracking.keyboard;
    UINT_PTR picked = tracking.picked;
    if (GetCapture() == root)
        ReleaseCapture();
    CloseFrom(0);
    gTracking = nullptr;
    // With TPM_RETURNCMD the id, or 0, is returned and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return BOOL(picked);
    if (picked && owner)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(WORD(picked), 0), 0);
    return picked ? TRUE : FALSE;
}
