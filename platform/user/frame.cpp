// Window frames: the edge and caption that a window's styles put round its client area, how
// large they are, how they are drawn, and what a tap on them does. A template gives a
// dialog's client area; the frame lies outside it.
//
//   WS_BORDER                      a thin line (1 px)
//   WS_DLGFRAME, WS_CAPTION,       a double border (3 px): a dark line outside, a band of
//   WS_EX_DLGMODALFRAME            face colour and a grey line inside
//   WS_CAPTION                     a title bar above the client area, blue while the window is
//                                  the foreground one, grey otherwise
//   WS_SYSMENU (with WS_CAPTION)   an X at the right of the title bar: a tap closes the window
//
// A full-screen window has none of them: the shell strips them as it sizes it (SHInitDialog).
#include "platform/user/internal.h"

namespace tw::user {

namespace {

constexpr COLORREF kEdge = RGB(0, 0, 0);
constexpr COLORREF kFace = RGB(214, 211, 206);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kActiveCaption = RGB(0, 36, 107);
constexpr COLORREF kInactiveCaption = RGB(128, 128, 128);
constexpr COLORREF kActiveCaptionText = RGB(255, 255, 255);
constexpr COLORREF kInactiveCaptionText = RGB(214, 211, 206);

int EdgeWidth(DWORD style, DWORD exStyle) {
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        return kDoubleBorder;
    if ((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE))
        return kThinBorder;
    return 0;
}

// Only a top-level window has a title bar.
bool HasCaption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD);
}

void FillBox(HDC dc, const RECT& r, COLORREF color) {
    if (IsEmpty(r))
        return;
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void Ring(HDC dc, const RECT& r, COLORREF color) {
    FillBox(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
    FillBox(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillBox(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
    FillBox(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

// The caption of a top-level window on the screen (empty when it has none).
RECT CaptionRect(const Window& w) {
    if (!HasCaption(w.style))
        return RECT{};
    int e = EdgeWidth(w.style, w.exStyle);
    return RECT{w.rect.left + e, w.rect.top + e, w.rect.right - e, w.rect.top + e + kCaptionH};
}

// The X of a caption with a system menu: a square at its right end.
RECT CloseBoxRect(const Window& w) {
    RECT c = CaptionRect(w);
    if (IsEmpty(c) || !(w.style & WS_SYSMENU))
        return RECT{};
    return RECT{c.right - kCaptionH, c.top, c.right, c.bottom};
}

} // namespace

FrameInsets FrameOf(const Window& w) {
    FrameInsets f;
    int e = EdgeWidth(w.style, w.exStyle);
    f.left = f.top = f.right = f.bottom = e;
    if (HasCaption(w.style))
        f.top += kCaptionH;
    return f;
}

void PaintFrame(const WindowPtr& w, const RECT& clip) {
    FrameInsets f = FrameOf(*w);
    if (f.left == 0 && f.top == 0)
        return;
    HDC dc = CreateSurfaceDC(ScreenSurface());
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    RECT r = ScreenRect(w);
    if (EdgeWidth(w->style, w->exStyle) == kDoubleBorder) {
        Ring(dc, r, kEdge);
        RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        Ring(dc, face, kFace);
        RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        Ring(dc, inner, kShadow);
    } else if (EdgeWidth(w->style, w->exStyle) == kThinBorder) {
        Ring(dc, r, kEdge);
    }
    RECT cap = CaptionRect(*w);
    if (!IsEmpty(cap)) {
        bool active = WindowSystem().foreground == w->hwnd;
        FillBox(dc, cap, active ? kActiveCaption : kInactiveCaption);
        COLORREF ink = active ? kActiveCaptionText : kInactiveCaptionText;
        RECT box = CloseBoxRect(*w);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        HGDIOBJ of = SelectObject(dc, SystemUiFont(12, true));
        RECT text{cap.left + 4, cap.top, (IsEmpty(box) ? cap.right : box.left) - 2, cap.bottom};
        DrawTextW(dc, w->text.c_str(), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, of);
        if (!IsEmpty(box)) {
            // Two strokes of 2 px, each pixel of them on the pixel grid.
            int n = 4, cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
            for (int i = -n; i <= n; i++) {
                FillBox(dc, RECT{cx + i - 1, cy + i - 1, cx + i + 1, cy + i + 1}, ink);
                FillBox(dc, RECT{cx + i - 1, cy - i - 1, cx + i + 1, cy - i + 1}, ink);
            }
        }
    }
    DeleteDC(dc);
}

void InvalidateCaption(HWND hwnd) {
    Window* w = Peek(hwnd);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    RECT cap = CaptionRect(*w);
    if (!IsEmpty(cap))
        AddDirty(cap);
}

FramePart FrameHit(HWND hwnd, int x, int y) {
    auto w = Get(hwnd);
    if (!w || !IsTopLevel(w))
        return FramePart::Client;
    if (Contains(CloseBoxRect(*w), x, y))
        return FramePart::CloseBox;
    if (!Contains(ClientScreenRect(w), x, y) && Contains(ScreenRect(w), x, y))
        return FramePart::Edge;
    return FramePart::Client;
}

} // namespace tw::user

using namespace tw::user;

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    (void)menu; // a command bar lies outside the window
    if (!rect)
        return FALSE;
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    FrameInsets f = FrameOf(probe);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}
