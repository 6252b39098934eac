// Painting: the screen surface, invalidation, paint rounds (every window under the
// dirty area repaints itself, bottom to top, so windows above stay above), device contexts
// of windows, the top bar, and presenting the screen.
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

// Clips the rectangle to the screen and grows the single dirty rectangle to cover it, so two small
// distant changes repaint everything between them. For example, {-10,0,50,20} clips to
// {0,0,50,20}, and a dirty {100,100,200,200} then becomes {0,0,200,200}.
void AddDirty(const RECT& screen) {
    RECT r = Intersect(screen, RECT{0, 0, kScreenW, kScreenH});
    // Nothing of it lies on the screen, so there is nothing to repaint.
    if (IsEmpty(r))
        return;
    WindowSystem().dirty = Union(WindowSystem().dirty, r);
}

bool HasDirty() {
    return !IsEmpty(WindowSystem().dirty);
}

void MarkTopBarDirty() {
    AddDirty(RECT{0, 0, kScreenW, kTopBarH});
}

// Only the foreground window's title matters here. The hooks get its new text, or an empty text
// when the handle no longer finds a window, and the top bar strip is queued for repainting.
void TitleChangedFor(HWND hwnd) {
    if (hwnd && hwnd == WindowSystem().foreground) {
        auto w = Get(hwnd);
        if (auto* hooks = GetDesktopHooks())
            hooks->TitleChanged(w ? w->text.c_str() : u"");
        MarkTopBarDirty();
    }
}

// Queues the window's whole visible screen rectangle, frame included; a window that is not
// effectively visible queues nothing.
void InvalidateWindowArea(const WindowPtr& w) {
    if (w && EffectivelyVisible(w))
        AddDirty(VisibleScreenRect(w));
}

// Paints one window's frame over the part of the area it shows, then sends WM_PAINT only when some
// of its client area lies in that part.
static void PaintOne(const WindowPtr& w, const RECT& area) {
    RECT vis = Intersect(VisibleScreenRect(w), area);
    if (IsEmpty(vis))
        return;
    PaintFrame(w, vis);
    RECT cs = ClientScreenRect(w);
    RECT clip = Intersect(vis, cs);
    if (IsEmpty(clip))
        return;
    // The clip is kept in client coordinates for BeginPaint. For example, client {100,50,300,250}
    // and clip {120,60,200,100} give paintClip {20,10,100,50}.
    w->paintClip =
        RECT{clip.left - cs.left, clip.top - cs.top, clip.right - cs.left, clip.bottom - cs.top};
    // While this flag is set, BeginPaint hands out paintClip instead of the whole visible client
    // area; it is cleared again once WM_PAINT returns.
    w->inPaintRound = true;
    SendMessageW(w->hwnd, WM_PAINT, 0, 0);
    w->inPaintRound = false;
}

// Paints a window and then its children, so each child lands over its parent.
static void PaintTree(HWND hwnd, const RECT& area) {
    auto w = Get(hwnd);
    // A hidden window, or one with redraw turned off, is skipped together with all of its
    // children.
    if (!w || !(w->style & WS_VISIBLE) || !w->redraw)
        return;
    if (IsEmpty(Intersect(VisibleScreenRect(w), area)))
        return;
    PaintOne(w, area);
    // The child list is copied because a WM_PAINT handler may add or remove children while the
    // loop runs.
    std::vector<HWND> z = w->zchildren; // bottom first
    for (auto it = z.rbegin(); it != z.rend(); ++it)
        PaintTree(*it, area);
}

// Rebuilds the dirty area from scratch: it is first filled white, then every visible top-level
// window in the area repaints itself.
static void PaintArea(const RECT& area) {
    {
        HDC dc = CreateSurfaceDC(ScreenSurface());
        HBRUSH desk = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(dc, &area, desk);
        DeleteObject(desk);
        DeleteDC(dc);
    }
    // A copy, since painting can change the z-order list.
    std::vector<HWND> z = WindowSystem().topZ;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        auto w = Get(*it);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        PaintTree(*it, area);
        // Attached windows of this top-level window that are not being destroyed are painted right
        // after it. They land over their owner but under whatever is painted next, and sorting by
        // handle keeps their order the same from round to round.
        std::vector<HWND> bars;
        for (const WindowPtr& b : WindowSystem().windows)
            if (b->attached && b->owner == *it && !b->destroying)
                bars.push_back(b->hwnd);
        std::sort(bars.begin(), bars.end());
        for (HWND b : bars)
            PaintTree(b, area);
    }
    // Decorations are drawn last, and only when the area reaches into the top bar.
    if (area.top < kTopBarH)
        DrawDecorations();
}

// Dirty is cleared before painting. Invalidations raised by WM_PAINT handlers during the round
// then collect for the next round instead of being wiped.
void PaintRound() {
    RECT area = WindowSystem().dirty;
    WindowSystem().dirty = RECT{};
    if (IsEmpty(area))
        return;
    PaintArea(area);
    PresentScreen();
}

void PresentScreen() {
    GetDesktopHooks()->Present(ScreenSurface());
}

} // namespace tw::user

using namespace tw::user;

// Created on first use at full screen size and kept for the life of the process.
Surface* ScreenSurface() {
    static Surface* screen = CreateSurface(kScreenW, kScreenH);
    return screen;
}

// A paint round presents on its own; without dirty area the current surface is presented as it is.
void UpdateScreen() {
    if (HasDirty())
        PaintRound();
    else
        PresentScreen();
}

// A null window queues the whole screen. A missing window gives FALSE, and a window not
// effectively visible succeeds without queuing anything.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    (void)erase; // every window under a repainted area erases its background
    if (!hwnd) {
        AddDirty(RECT{0, 0, kScreenW, kScreenH});
        return TRUE;
    }
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    if (!EffectivelyVisible(w))
        return TRUE;
    RECT area = VisibleScreenRect(w);
    if (rect) {
        RECT cs = ClientScreenRect(w);
        // The rectangle comes in client coordinates. With the client at {100,50}, {0,0,10,10}
        // becomes {100,50,110,60}, then it is clipped to the window's visible part.
        RECT r{cs.left + rect->left, cs.top + rect->top, cs.left + rect->right,
               cs.top + rect->bottom};
        area = Intersect(area, r);
    }
    AddDirty(area);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    // The round repaints the whole dirty area, not just this window, and runs only when the dirty
    // area overlaps it.
    if (HasDirty() && !IsEmpty(Intersect(WindowSystem().dirty, VisibleScreenRect(w))))
        PaintRound();
    return TRUE;
}

// Hands out a screen DC set to client coordinates and clipped either to the paint round's clip or,
// outside a round, to the visible client area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    auto w = Get(hwnd);
    if (!w || !ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    RECT cs = ClientScreenRect(w);
    RECT clip;
    if (w->inPaintRound) {
        clip = w->paintClip;
    } else {
        RECT vis = Intersect(VisibleScreenRect(w), cs);
        clip = RECT{vis.left - cs.left, vis.top - cs.top, vis.right - cs.left, vis.bottom - cs.top};
        // A window with no visible client area gets an empty clip, so nothing it draws reaches the
        // screen.
        if (IsEmpty(vis))
            clip = RECT{};
    }
    ps->rcPaint = clip;
    // A BeginPaint nested inside another (depth above zero) marks the window as painted by someone
    // else.
    if (w->paintDepth > 0)
        w->paintedByOther = true;
    HDC dc = CreateSurfaceDC(ScreenSurface());
    SetViewportOrgEx(dc, cs.left, cs.top, nullptr);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    ps->hdc = dc;
    // What a label shows, for a screen reader: its parent may paint it (the standings
    // title), and its picture carries the texts drawn into it.
    if (w->paintDepth == 0)
        w->paintingText.clear();
    // Text that a static draws is collected into paintingText, for the screen reader.
    if (w->cls && w->cls->proc == StaticProc)
        SetTextSinkTW(dc, &w->paintingText);
    // Only the outermost BeginPaint clears the collected text and sends WM_ERASEBKGND; a nonzero
    // reply means the background was erased, so fErase is FALSE.
    bool erase = w->paintDepth == 0;
    w->paintDepth++;
    if (erase)
        ps->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    auto w = Get(hwnd);
    if (ps && ps->hdc)
        DeleteDC(ps->hdc);
    // When the outermost EndPaint brings the depth back to zero, the collected text is reported;
    // an EndPaint at depth zero only frees the DC.
    if (w && w->paintDepth > 0 && --w->paintDepth == 0)
        PaintedText(w);
    return TRUE;
}

// A null window gets a DC over the whole screen in screen coordinates. An unknown window frees its
// DC and gets nullptr.
HDC GetDC(HWND hwnd) {
    HDC dc = CreateSurfaceDC(ScreenSurface());
    if (!hwnd)
        return dc;
    auto w = Get(hwnd);
    if (!w) {
        DeleteDC(dc);
        return nullptr;
    }
    RECT cs = ClientScreenRect(w);
    RECT vis = Intersect(VisibleScreenRect(w), cs);
    SetViewportOrgEx(dc, cs.left, cs.top, nullptr);
    // An empty clip box makes every drawing through this DC a no-op.
    if (IsEmpty(vis))
        IntersectClipRect(dc, 0, 0, 0, 0);
    else
        IntersectClipRect(dc, vis.left - cs.left, vis.top - cs.top, vis.right - cs.left,
                          vis.bottom - cs.top);
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    (void)hwnd;
    if (dc)
        DeleteDC(dc);
    // Always reports success; the window is not consulted.
    return 1;
}
