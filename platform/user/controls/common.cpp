// Shared drawing and notification helpers of the common controls, and their registration.
#include "platform/user/controls/common.h"

#include <algorithm>
#include <cwctype>

namespace tw::controls {

// Returns the handle it was given, or the stock SYSTEM_FONT object when that handle is null.
HFONT ControlFont(HFONT given) {
    return given ? given : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

int FontHeight(HFONT font) {
    // Falls back to 13 pixels when the measured cell height is zero or negative, so row layouts
    // never collapse to nothing.
    int h = GetFontCellHeight(ControlFont(font));
    return h > 0 ? h : 13;
}

int TextWidth(HDC dc, const std::u16string& text) {
    SIZE sz{};
    // Measures a single line with the DC's currently selected font, so the caller must select the
    // control's font first.
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
    return sz.cx;
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    // An empty or inverted rectangle draws nothing. This lets callers pass shrunken or zero-size
    // areas without checking them.
    if (right <= left || bottom <= top)
        return;
    // A brush is created and deleted on each call, so no GDI object outlives the fill.
    HBRUSH b = CreateSolidBrush(color);
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, b);
    DeleteObject(b);
}
void HLine(HDC dc, int left, int right, int y, COLORREF color) {
    Fill(dc, left, y, right, y + 1, color);
}
void VLine(HDC dc, int x, int top, int bottom, COLORREF color) {
    Fill(dc, x, top, x + 1, bottom, color);
}
void Frame(HDC dc, const RECT& r, COLORREF color) {
    HLine(dc, r.left, r.right, r.top, color);
    HLine(dc, r.left, r.right, r.bottom - 1, color);
    VLine(dc, r.left, r.top, r.bottom, color);
    // The right and bottom edges are drawn one pixel inside r, because RECT edges are exclusive.
    VLine(dc, r.right - 1, r.top, r.bottom, color);
}
void RaisedBox(HDC dc, const RECT& r) {
    Fill(dc, r.left, r.top, r.right, r.bottom, kFace);
    HLine(dc, r.left, r.right, r.top, kHighlight);
    VLine(dc, r.left, r.top, r.bottom, kHighlight);
    HLine(dc, r.left, r.right, r.bottom - 1, kShadow);
    VLine(dc, r.right - 1, r.top, r.bottom, kShadow);
}
void DrawArrow(HDC dc, const RECT& r, Arrow dir, COLORREF color) {
    // Each pass draws one line of the triangle, narrowing by a pixel at each end. For Down with n
    // = 3, rows y = cy-1 to cy+2 span 7, 5, 3 and 1 pixels, all centred on cx. The other
    // directions mirror or transpose this.
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int n = 3; // rows of the triangle
    for (int i = 0; i < n + 1; i++) {
        switch (dir) {
            case Arrow::Down: HLine(dc, cx - n + i, cx + n - i + 1, cy - n / 2 + i, color); break;
            case Arrow::Up: HLine(dc, cx - n + i, cx + n - i + 1, cy + n / 2 - i, color); break;
            case Arrow::Right: VLine(dc, cx - n / 2 + i, cy - n + i, cy + n - i + 1, color); break;
            case Arrow::Left: VLine(dc, cx + n / 2 - i, cy - n + i, cy + n - i + 1, color); break;
        }
    }
}

LRESULT NotifyParent(HWND hwnd, UINT code, NMHDR* hdr) {
    // The header is filled in even when there is no parent to receive it.
    hdr->hwndFrom = hwnd;
    hdr->idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
    hdr->code = code;
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, WPARAM(hdr->idFrom), reinterpret_cast<LPARAM>(hdr));
}

void CommandParent(HWND hwnd, WORD code) {
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code),
                     reinterpret_cast<LPARAM>(hwnd));
}

namespace {
// Lowercases only ASCII A–Z and the Latin-1 range 0xC0–0xDE except 0xD7. Every other code unit
// compares as it is.
char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) // Latin-1 capitals
        return char16_t(c + 32);
    return c;
}
} // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        // Code units are compared by value after folding, so "abc" against "ABD" gives -1 at index
        // 2.
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // When one text is a prefix of the other, the shorter one sorts first.
    return a.size() < b.size() ? -1 : 1;
}

int CopyOut(std::u16string_view text, LPWSTR buffer, int cap) {
    if (!buffer || cap <= 0)
        return 0;
    // With cap 5 and an 8-character text, 4 characters are copied, the terminator lands at index
    // 4, and the result is 4.
    int n = std::min<int>(int(text.size()), cap - 1);
    // Cells are a few characters long and read by the hundred thousand in the table scans:
    // a plain loop costs them less than a call to the library's block copy.
    const char16_t* from = text.data();
    for (int i = 0; i < n; ++i)
        buffer[i] = from[i];
    buffer[n] = 0;
    return n;
}

std::u16string TextOf(LPCWSTR text) {
    // A resource identifier passed in pointer form yields an empty string instead of being read as
    // text.
    if (!text || IS_INTRESOURCE(text))
        return std::u16string();
    return std::u16string(text);
}

// ---- Scroll bar ----------------------------------------------------------------------

RECT VScroll::ThumbRect() const {
    // Each arrow button is 13 pixels high, but never more than half the bar.
    int arrow = std::min<int>(kScrollWidth, (rect.bottom - rect.top) / 2);
    int top = rect.top + arrow, bottom = rect.bottom - arrow;
    int track = bottom - top;
    if (total <= page || track <= 0)
        return RECT{rect.left, top, rect.right, top}; // no thumb
    // Example: track 74, page 10, total 50 gives a 14-pixel thumb. With pos 20 and MaxPos 40, it
    // sits (74-14)*20/40 = 30 pixels below the up arrow. The early return above guarantees MaxPos
    // is nonzero here.
    int h = std::max(8, track * page / total);
    h = std::min(h, track);
    int y = top + (track - h) * pos / MaxPos();
    return RECT{rect.left, y, rect.right, y + h};
}

VScroll::Part VScroll::HitTest(int x, int y) const {
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
        return None;
    int arrow = std::min<int>(kScrollWidth, (rect.bottom - rect.top) / 2);
    if (y < rect.top + arrow)
        return UpArrow;
    if (y >= rect.bottom - arrow)
        return DownArrow;
    RECT t = ThumbRect();
    // With no thumb, the track between the arrows counts as no part.
    if (t.bottom <= t.top)
        return None;
    if (y < t.top)
        return PageUp;
    if (y >= t.bottom)
        return PageDown;
    return Thumb;
}

void VScroll::Draw(HDC dc) const {
    int arrow = std::min<int>(kScrollWidth, (rect.bottom - rect.top) / 2);
    Fill(dc, rect.left, rect.top, rect.right, rect.bottom, kTrack);
    VLine(dc, rect.left, rect.top, rect.bottom, kGrid);
    RECT up{rect.left, rect.top, rect.right, rect.top + arrow};
    RECT down{rect.left, rect.bottom - arrow, rect.right, rect.bottom};
    // Arrow glyphs are drawn grey when every row already fits.
    bool active = total > page;
    for (const RECT& r : {up, down}) {
        RaisedBox(dc, r);
        Frame(dc, r, kShadow);
    }
    // The pressed overlay is drawn before the glyph so the arrow stays visible on the dark fill.
    if (pressed == UpArrow)
        Fill(dc, up.left + 1, up.top + 1, up.right - 1, up.bottom - 1, kShadow);
    if (pressed == DownArrow)
        Fill(dc, down.left + 1, down.top + 1, down.right - 1, down.bottom - 1, kShadow);
    DrawArrow(dc, up, Arrow::Up, active ? kText : kGrayText);
    DrawArrow(dc, down, Arrow::Down, active ? kText : kGrayText);
    RECT t = ThumbRect();
    if (t.bottom > t.top) {
        RaisedBox(dc, t);
        Frame(dc, t, kShadow);
    }
}

bool VScroll::Press(int x, int y) {
    int old = pos;
    pressed = HitTest(x, y);
    switch (pressed) {
        case UpArrow: pos--; break;
        case DownArrow: pos++; break;
        // Paging moves page-1 rows, keeping one row from the previous page in view, but always at
        // least one row.
        case PageUp: pos -= std::max(1, page - 1); break;
        case PageDown: pos += std::max(1, page - 1); break;
        // Remembers where inside the thumb the stylus landed, so Drag keeps that point under the
        // stylus.
        case Thumb: grabOffset = y - ThumbRect().top; break;
        case None: break;
    }
    // Clamping here keeps arrow and page presses at either end from moving past the first or last
    // position.
    pos = std::clamp(pos, 0, MaxPos());
    return pos != old;
}

bool VScroll::Drag(int, int y) {
    if (pressed != Thumb)
        return false;
    int old = pos;
    int arrow = std::min<int>(kScrollWidth, (rect.bottom - rect.top) / 2);
    int top = rect.top + arrow, bottom = rect.bottom - arrow;
    RECT t = ThumbRect();
    int room = (bottom - top) - (t.bottom - t.top);
    if (room > 0 && MaxPos() > 0) {
        int want = y - grabOffset - top;
        // Rounds to the nearest row. With room 60, MaxPos 40 and want 30, this gives (1200+30)/60
        // = 20.
        pos = (want * MaxPos() + room / 2) / room;
        pos = std::clamp(pos, 0, MaxPos());
    }
    return pos != old;
}

} // namespace tw::controls
