// Geometry: where windows lie on the screen, moving and sizing them, mapping points between
// them, and which window a stylus point falls on.
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

namespace tw::user {

// The window's screen rectangle shrunk by its frame insets. For example, a top-level window at (0,
// 0, 100, 50) with only WS_BORDER (1 px) has its client area at (1, 1, 99, 49).
RECT ClientScreenRect(const WindowPtr& w) {
    RECT r = ScreenRect(w);
    FrameInsets f = FrameOf(*w);
    r.left += f.left;
    r.top += f.top;
    r.right -= f.right;
    r.bottom -= f.bottom;
    // A frame wider or taller than the window would invert the rectangle; it is clamped to zero
    // size instead.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// A top-level window's rect is already in screen coordinates. A child's rect is relative to its
// parent's client area, and the conversion recurses up the parents. For example, a parent client
// area at (10, 30) and a child rect of (5, 5, 25, 15) give (15, 35, 35, 45).
RECT ScreenRect(const WindowPtr& w) {
    if (IsTopLevel(w))
        return w->rect;
    auto p = Get(w->parent);
    if (!p)
        return w->rect;
    RECT pc = ClientScreenRect(p);
    return RECT{pc.left + w->rect.left, pc.top + w->rect.top, pc.left + w->rect.right,
                pc.top + w->rect.bottom};
}

// A window counts as visible only if it and every parent up to its top-level window carry
// WS_VISIBLE. An attached top-level window also needs its owner to be visible.
bool EffectivelyVisible(const WindowPtr& w) {
    WindowPtr cur = w;
    while (cur) {
        if (!(cur->style & WS_VISIBLE))
            return false;
        if (IsTopLevel(cur)) {
            if (cur->attached) {
                auto o = Get(cur->owner);
                return o && EffectivelyVisible(o);
            }
            return true;
        }
        cur = Get(cur->parent);
    }
    // Reached when a parent handle no longer resolves: such a window counts as hidden.
    return false;
}

// The screen rectangle is clipped by each ancestor's client area, then by the screen, so the
// result is what the window can actually cover.
RECT VisibleScreenRect(const WindowPtr& w) {
    RECT r = ScreenRect(w);
    WindowPtr cur = w;
    while (cur && !IsTopLevel(cur)) {
        cur = Get(cur->parent);
        if (cur)
            r = Intersect(r, ClientScreenRect(cur));
    }
    return Intersect(r, RECT{0, 0, kScreenW, kScreenH});
}

// Static labels without SS_NOTIFY and group boxes let taps fall through to what lies beneath them.
// The class name is compared upper-cased, so its case does not matter.
bool IsHitTransparent(const WindowPtr& w) {
    if (!w->cls)
        return false;
    std::u16string n = Upper(w->cls->name);
    if (n == u"STATIC")
        return !(w->style & SS_NOTIFY);
    if (n == u"BUTTON")
        return (w->style & BS_TYPEMASK) == BS_GROUPBOX;
    return false;
}

} // namespace tw::user

using namespace tw::user;

// ---- Moving and sizing ----------------------------------------------------------------

static void ApplyGeometry(const WindowPtr& w, RECT nr) {
    if (nr.right < nr.left)
        nr.right = nr.left;
    if (nr.bottom < nr.top)
        nr.bottom = nr.top;
    RECT old = w->rect;
    // An unchanged rect returns early: nothing is dirtied and no WM_SIZE is sent.
    if (std::memcmp(&old, &nr, sizeof nr) == 0)
        return;
    bool vis = EffectivelyVisible(w);
    // The old area is dirtied before the rect changes so the pixels it uncovers are repainted; the
    // new area is invalidated after.
    if (vis)
        AddDirty(VisibleScreenRect(w));
    w->rect = nr;
    if (vis)
        InvalidateWindowArea(w);
    // WM_SIZE is sent only when the width or height changes, and it carries the new client width
    // and height. A pure move sends nothing.
    if (old.right - old.left != nr.right - nr.left || old.bottom - old.top != nr.bottom - nr.top) {
        RECT c{};
        GetClientRect(w->hwnd, &c);
        SendMessageW(w->hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    }
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    RECT nr = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        nr.right = x + (nr.right - nr.left);
        nr.bottom = y + (nr.bottom - nr.top);
        nr.left = x;
        nr.top = y;
    }
    // Negative sizes become 0.
    if (!(flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(0, cx);
        nr.bottom = nr.top + std::max(0, cy);
    }
    ApplyGeometry(w, nr);
    // topZ lists top-level windows front first: HitTest walks it from the front, and HWND_BOTTOM
    // appends to it. Attached windows are never reordered here.
    if (!(flags & SWP_NOZORDER)) {
        if (IsTopLevel(w) && !w->attached) {
            if (after == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else if (after == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            if (after == HWND_BOTTOM) {
                RemoveFrom(WindowSystem().topZ, hwnd);
                WindowSystem().topZ.push_back(hwnd);
                InvalidateWithBars(w);
            } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                BringToTop(hwnd);
            }
        } else if (!IsTopLevel(w)) {
            auto p = Get(w->parent);
            if (p && (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_BOTTOM)) {
                std::vector<HWND> before = p->zchildren;
                RemoveFrom(p->zchildren, hwnd);
                if (after == HWND_BOTTOM)
                    p->zchildren.push_back(hwnd);
                else
                    p->zchildren.insert(p->zchildren.begin(), hwnd);
                // Only what it now covers, or uncovers, changes on the screen: siblings
                // that do not overlap it keep their pixels.
                if (before != p->zchildren && EffectivelyVisible(w)) {
                    // A sibling whose order against this one stays the same shows the
                    // same pixels: only those it passes over change.
                    auto oldAt = std::find(before.begin(), before.end(), hwnd) - before.begin();
                    auto newAt = std::find(p->zchildren.begin(), p->zchildren.end(), hwnd) -
                                 p->zchildren.begin();
                    RECT mine = ScreenRect(w);
                    for (HWND s : before) {
                        if (s == hwnd)
                            continue;
                        auto sOld = std::find(before.begin(), before.end(), s) - before.begin();
                        auto sNew = std::find(p->zchildren.begin(), p->zchildren.end(), s) -
                                    p->zchildren.begin();
                        // A sibling whose place relative to this window is the same before and
                        // after is skipped. For example, moving C to the top changes [A, B, C]
                        // into [C, A, B]: A and B both switch sides relative to C, so only their
                        // overlaps with C are dirtied.
                        if ((sOld < oldAt) == (sNew < newAt))
                            continue;
                        auto sw = Get(s);
                        if (!sw || !EffectivelyVisible(sw))
                            continue;
                        RECT ov = Intersect(mine, ScreenRect(sw));
                        if (!IsEmpty(ov))
                            AddDirty(ov);
                    }
                }
            }
        }
    }
    // A child is shown with SW_SHOWNA, so showing it never activates anything.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) || !IsTopLevel(w) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    if (!(flags & (SWP_NOACTIVATE | SWP_NOZORDER)) && IsTopLevel(w) && !w->attached &&
        !(w->exStyle & WS_EX_NOACTIVATE)) {
        // Looked up again because the calls above send messages, such as WM_SIZE, that can destroy
        // the window or change its style.
        auto w2 = Get(hwnd);
        if (w2 && (w2->style & WS_VISIBLE) && WindowSystem().foreground != hwnd)
            ActivateWindow(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

// The repaint flag is ignored; the move never touches the z-order or activation.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    auto w = Get(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    auto w = Get(hwnd);
    if (!w || !rect)
        return FALSE;
    RECT c = ClientScreenRect(w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    auto w = Get(hwnd);
    if (!w || !pt)
        return FALSE;
    RECT c = ClientScreenRect(w);
    pt->x += c.left;
    pt->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    auto w = Get(hwnd);
    if (!w || !pt)
        return FALSE;
    RECT c = ClientScreenRect(w);
    pt->x -= c.left;
    pt->y -= c.top;
    return TRUE;
}

// A null `from` or `to` stands for the screen. The packed return value carries the x offset in its
// low word and the y offset in its high word. For example, mapping from a client area at (10, 30)
// to the screen gives dx = 10 and dy = 30, and the call returns MAKELONG(10, 30).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    if (!points)
        return 0;
    LONG dx = 0, dy = 0;
    if (from) {
        auto f = Get(from);
        if (!f)
            return 0;
        RECT c = ClientScreenRect(f);
        dx += c.left;
        dy += c.top;
    }
    if (to) {
        auto t = Get(to);
        if (!t)
            return 0;
        RECT c = ClientScreenRect(t);
        dx -= c.left;
        dy -= c.top;
    }
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(WORD(SHORT(dx)), WORD(SHORT(dy)));
}

// ---- Hit-testing -----------------------------------------------------------------------

namespace tw::user {
// The deepest visible, enabled window under a screen point that takes stylus input.
static HWND HitChild(const WindowPtr& w, int x, int y, bool labels) {
    // The search descends into children only when the point lies in the client area, so a tap on
    // the frame returns the window itself. Because zchildren is front first, the frontmost child
    // containing the point wins. With `labels` set, transparent labels can be hit too.
    RECT client = ClientScreenRect(w);
    if (Contains(client, x, y))
        for (HWND c : w->zchildren) {
            auto cw = Get(c);
            if (!cw || !(cw->style & WS_VISIBLE) || (!labels && IsHitTransparent(cw)))
                continue;
            if (Contains(ScreenRect(cw), x, y))
                return HitChild(cw, x, y, labels);
        }
    return w->hwnd;
}

// Top-level windows are tried from the front. Windows with WS_EX_TRANSPARENT are skipped, and a
// window's attached bars are tried before the window itself.
HWND HitTest(int x, int y, bool labels) {
    for (HWND h : WindowSystem().topZ) {
        auto w = Get(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->exStyle & WS_EX_TRANSPARENT))
            continue;
        // Its command bars lie right above it.
        for (const WindowPtr& b : WindowSystem().windows) {
            if (b->attached && b->owner == h && !b->destroying && EffectivelyVisible(b) &&
                Contains(ScreenRect(b), x, y))
                return HitChild(b, x, y, labels);
        }
        if (Contains(ScreenRect(w), x, y))
            return HitChild(w, x, y, labels);
    }
    // Returns null when the point lies on no window, that is, on the bare desktop.
    return nullptr;
}
} // namespace tw::user

HWND WindowFromPoint(POINT pt) {
    return HitTest(pt.x, pt.y);
}
