// The desktop around the windows: the top bar with the foreground window's title, its
// button and the busy sign; starting the window system over.
#include "platform/user/internal.h"

namespace tw::user {

// Draws a 12 by 16 px hourglass centred on (cx, cy): the two triangles share the apex at the
// centre and reach 8 px up and down. The brush and pen are restored to the DC's previous objects
// before they are deleted.
static void DrawBusySign(HDC dc, int cx, int cy) {
    // An hourglass: two triangles meeting at the centre, in white.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ ob = SelectObject(dc, white);
    HGDIOBJ op = SelectObject(dc, pen);
    POINT top[3] = {{cx - 6, cy - 8}, {cx + 6, cy - 8}, {cx, cy}};
    POINT bottom[3] = {{cx - 6, cy + 8}, {cx + 6, cy + 8}, {cx, cy}};
    Polygon(dc, top, 3);
    Polygon(dc, bottom, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(white);
    DeleteObject(pen);
}

// Paints the top bar over the full screen width on the screen surface: a blue strip, the
// foreground window's title and its button, and the busy sign. With no foreground window, only the
// strip and possibly the busy sign are drawn.
void DrawDecorations() {
    HDC dc = CreateSurfaceDC(ScreenSurface());
    RECT bar{0, 0, kScreenW, kTopBarH};
    HBRUSH blue = CreateSolidBrush(RGB(0, 36, 107));
    FillRect(dc, &bar, blue);
    DeleteObject(blue);
    auto fg = Get(WindowSystem().foreground);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // SystemUiFont returns a cached font, so it is selected and later restored, never deleted
    // here.
    HGDIOBJ of = SelectObject(dc, SystemUiFont(13, true));
    if (fg) {
        // The title stops 64 px short of the right edge and is cut with an ellipsis, so it never
        // runs under the button or the busy sign.
        RECT tr{8, 0, kScreenW - 64, kTopBarH};
        DrawTextW(dc, fg->text.c_str(), -1, &tr,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        RECT br{kScreenW - kTopBarButtonW, 0, kScreenW, kTopBarH};
        if (fg->doneButton) {
            // "ok" in a rounded white outline.
            RECT box{kScreenW - 31, 4, kScreenW - 5, kTopBarH - 4};
            HBRUSH w = CreateSolidBrush(RGB(255, 255, 255));
            FrameRect(dc, &box, w);
            DeleteObject(w);
            // Selecting a second font here is fine: the original font saved in `of` is restored
            // once at the end.
            SelectObject(dc, SystemUiFont(12, true));
            DrawTextW(dc, u"ok", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
            HGDIOBJ op = SelectObject(dc, pen);
            // A 10 by 10 px X is drawn centred in the button area at the bar's right end.
            int cx = (br.left + br.right) / 2, cy = kTopBarH / 2;
            MoveToEx(dc, cx - 5, cy - 5, nullptr);
            LineTo(dc, cx + 5, cy + 5);
            MoveToEx(dc, cx + 5, cy - 5, nullptr);
            LineTo(dc, cx - 5, cy + 5);
            SelectObject(dc, op);
            DeleteObject(pen);
        }
    }
    // The busy sign shows only while the window system's cursor is the stock wait cursor.
    if (WindowSystem().cursor == LoadCursorW(nullptr, IDC_WAIT))
        DrawBusySign(dc, kScreenW - 50, kTopBarH / 2);
    SelectObject(dc, of);
    DeleteDC(dc);
}

} // namespace tw::user

using namespace tw::user;

// Sets the flag that each modal loop checks on every pass, so each running loop ends with IDCANCEL
// unless its dialog has already ended. The wake lets a loop that is waiting for a message see the
// flag.
void AbortModalLoops() {
    WindowSystem().abortModal = true;
    WakeUiLoop();
}

void ResetWindowSystem() {
    auto& s = WindowSystem();
    // Raised for the teardown so that modal loops running under the destroyed windows end instead
    // of pumping on.
    s.abortModal = true;
    // Top-level windows first (their children and owned windows go with them).
    for (int guard = 0; guard < 10000 && !s.windows.empty(); ++guard) {
        HWND victim = nullptr;
        for (const WindowPtr& w : s.windows)
            if (IsTopLevel(w) && !w->destroying) {
                victim = w->hwnd;
                break;
            }
        if (!victim)
            victim = (*s.windows.begin())->hwnd;
        // When DestroyWindow fails, the entry is erased directly so the loop still moves forward.
        if (!DestroyWindow(victim))
            s.windows.Erase(victim);
    }
    s.windows.Clear();
    s.topZ.clear();
    s.posted.clear();
    s.timers.clear();
    s.foreground = s.focus = s.capture = nullptr;
    s.stylusDown = s.topBarPress = false;
    s.stylusTarget = s.framePress = s.hovered = nullptr;
    s.hoverTimer = 0;
    // (-1, -1) lies off the screen, so no window counts as under the pointer.
    s.pointer = POINT{-1, -1};
    s.quit = false;
    s.cursor = nullptr;
    // Classes other programs registered stay: their code is still linked in.
    s.abortModal = false;
    // The whole screen is marked dirty so the next paint redraws it from scratch.
    s.dirty = RECT{0, 0, kScreenW, kScreenH};
}
