// Drawing: fonts and text extents, text layout, clipping and origin, shapes, bitmaps,
// icons, the live-object count and PNG files.
#include "platform/gdi/gdi.h"
#include "tests/support/font_file.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The background colour for the opaque-mode check; as a pixel read back through At it is 0xFFFFFF,
// the same value an untouched pixel of a new Canvas gives.
const COLORREF kWhite = RGB(255, 255, 255);

// A white surface with a context on it.
struct Canvas {
    // The surface is declared before the context, so it is already built when the context is
    // created on it in the constructor's initialiser list.
    Surface* surface;
    HDC dc;
    Canvas(int w, int h) : surface(CreateSurface(w, h)), dc(CreateSurfaceDC(surface)) {}
    // The context is deleted before the surface it draws on is destroyed.
    ~Canvas() {
        DeleteDC(dc);
        DestroySurface(surface);
    }
    // Reads row-major, with row y starting at y times the width, and keeps only the low 24 bits,
    // so colours compare as 0xRRGGBB. For example, a red set with RGB(255, 0, 0) reads back as
    // 0xFF0000 in the bitmap test. There is no bounds check, so x must lie in [0, width) and y in
    // [0, height).
    uint32_t At(int x, int y) const {
        return SurfacePixels(surface)[size_t(y) * SurfaceWidth(surface) + x] & 0xFFFFFF;
    }
    // The box of pixels that are not white; left > right when there are none.
    RECT Ink() const {
        // Starts inverted, so a surface with no ink keeps left > right. The right and bottom edges
        // found are inclusive: a clip that covers device columns 30 to 49 gives right 49, not 50.
        RECT r{SurfaceWidth(surface), SurfaceHeight(surface), -1, -1};
        for (int y = 0; y < SurfaceHeight(surface); y++)
            for (int x = 0; x < SurfaceWidth(surface); x++)
                if (At(x, y) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x);
                    r.bottom = std::max<LONG>(r.bottom, y);
                }
        return r;
    }
};

// Owns a font handle. Every use in this file selects SYSTEM_FONT back into the context before the
// Font is destroyed, so the font is not deleted while it is selected.
struct Font {
    HFONT h;
    // Only the height, weight and face vary between tests; every other argument is passed exactly
    // as written here.
    Font(int height, int weight, LPCWSTR face)
        : h(CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, OEM_CHARSET, 0, 0, 0, 16, face)) {}
    ~Font() { DeleteObject(h); }
};

// Cell height minus internal leading, which is the character height that a negative font height
// asks for; the -11 case below expects 11.
int Em(HDC dc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm.tmHeight - tm.tmInternalLeading;
}

// The length is passed explicitly, so an empty string measures 0 and no terminator is needed; only
// the width is returned.
int TextWidth(HDC dc, const std::u16string& s) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &sz);
    return sz.cx;
}

// Covers all three height modes: a positive height bounds the whole cell, a negative height sets
// the em, and 0 takes the default size.
TEST(Fonts, HeightsFollowTheCellAndCharacterRule) {
    struct Case {
        int height;
        int weight;
        LPCWSTR face;
        int em;
        // An upper bound only; the cell may come out shorter than maxCell.
        int maxCell;
    } cases[] = {
        {14, FW_BOLD, u"Tahoma", 12, 14},           // positive: the cell fits 14 pixels
        {-11, FW_NORMAL, u"MS Sans Serif", 11, 14}, // negative: the em itself
        {-20, FW_NORMAL, u"Tahoma", 20, 24},
        {0, FW_NORMAL, u"MS Sans Serif", 11, 14}, // the default size
    };
    Canvas c(8, 8);
    for (const Case& k : cases) {
        Font f(k.height, k.weight, k.face);
        ASSERT_NE(f.h, nullptr);
        SelectObject(c.dc, f.h);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
        EXPECT_EQ(Em(c.dc), k.em) << k.height;
        EXPECT_LE(tm.tmHeight, k.maxCell) << k.height;
        // Only two weights are reported: a request of 600 or more reads back as FW_BOLD, and
        // anything lighter reads back as FW_NORMAL.
        EXPECT_EQ(tm.tmWeight, k.weight >= 600 ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(GetFontCellHeight(f.h), tm.tmHeight) << k.height; // no context needed
        // Puts the stock font back before the Font for this case is destroyed at the end of the
        // iteration.
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    }
    // A handle that is not a font gives 0, and so does null.
    EXPECT_EQ(GetFontCellHeight(static_cast<HFONT>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(GetFontCellHeight(nullptr), 0);
}

TEST(Fonts, HandheldFacesKeepTheirTextsInsideTheirControls) {
    // The standings title in its 150 px label, and team names in 80 px columns.
    Canvas c(8, 8);
    Font title(14, FW_BOLD, u"Tahoma");
    SelectObject(c.dc, title.h);
    EXPECT_LE(TextWidth(c.dc, u" Final NHL Standings "), 150);
    EXPECT_GE(TextWidth(c.dc, u" Final NHL Standings "), 110); // not a narrow stand-in
    Font dialog(-11, FW_NORMAL, u"MS Sans Serif");
    SelectObject(c.dc, dialog.h);
    // An upper bound of 76 leaves 4 px spare in the 80 px column.
    EXPECT_LE(TextWidth(c.dc, u"Blue Jackets"), 76);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
}

TEST(Text, ExtentsAddUpAndCountCharacters) {
    Canvas c(8, 8);
    EXPECT_EQ(TextWidth(c.dc, u""), 0);
    // Additivity means no spacing adjustment between the two letters in the default font; the "W"
    // versus "i" check rules out a fixed-pitch face.
    EXPECT_EQ(TextWidth(c.dc, u"ab"), TextWidth(c.dc, u"a") + TextWidth(c.dc, u"b"));
    EXPECT_GT(TextWidth(c.dc, u"W"), TextWidth(c.dc, u"i"));
    SIZE part{};
    // A count of 3 measures only the first three characters and ignores the rest of the buffer.
    GetTextExtentPoint32W(c.dc, u"abcdef", 3, &part);
    EXPECT_EQ(part.cx, TextWidth(c.dc, u"abc"));
}

// With DT_CALCRECT, DrawTextW returns the height and moves only right and bottom. The cases check
// that "\r\n" counts as one break, that DT_SINGLELINE joins the lines and drops the break, and
// that a single "&" is removed unless DT_NOPREFIX is set, while "&&" yields one "&".
TEST(Text, CalcRectMeasuresLinesWithoutDrawing) {
    Canvas c(200, 100);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    struct Case {
        std::u16string text;
        UINT format;
        int lines;
        std::u16string widest;
    } cases[] = {
        {u"Tarnwick", DT_SINGLELINE, 1, u"Tarnwick"},
        {u"one\nlonger line", 0, 2, u"longer line"},
        {u"one\r\nlonger line", 0, 2, u"longer line"},
        {u"one\nlonger line", DT_SINGLELINE, 1, u"onelonger line"},
        {u"&File", 0, 1, u"File"},
        {u"&File", DT_NOPREFIX, 1, u"&File"},
        {u"a && b", 0, 1, u"a & b"},
    };
    for (const Case& k : cases) {
        RECT r{10, 5, 190, 95};
        // A count of -1 makes DrawTextW read up to the terminator that c_str supplies.
        int h = DrawTextW(c.dc, k.text.c_str(), -1, &r, k.format | DT_CALCRECT);
        EXPECT_EQ(h, k.lines * tm.tmHeight) << int(k.format);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right - r.left, TextWidth(c.dc, k.widest));
        EXPECT_EQ(r.bottom - r.top, k.lines * tm.tmHeight);
    }
    // Left staying greater than right shows that DT_CALCRECT drew nothing.
    EXPECT_GT(c.Ink().left, c.Ink().right); // nothing drawn
}

TEST(Text, WordBreakWrapsAtBlanks) {
    Canvas c(200, 100);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    // The width is just over "Could not", which forces at least three lines for the whole
    // sentence. The returned right edge must not grow past the width given.
    RECT r{0, 0, TextWidth(c.dc, u"Could not") + 2, 100};
    int h = DrawTextW(c.dc, u"Could not connect to the server", -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * tm.tmHeight);
    EXPECT_LE(r.right, TextWidth(c.dc, u"Could not") + 2);
}

TEST(Text, AlignmentPlacesTheInk) {
    struct Case {
        UINT format;
        const char* what;
    } cases[] = {{DT_LEFT | DT_SINGLELINE, "left"},
                 {DT_CENTER | DT_SINGLELINE, "center"},
                 {DT_RIGHT | DT_SINGLELINE, "right"},
                 {DT_CENTER | DT_VCENTER | DT_SINGLELINE, "vcenter"}};
    for (const Case& k : cases) {
        Canvas c(200, 60);
        // Transparent mode means only the glyphs change pixels, so Ink bounds the text itself.
        SetBkMode(c.dc, TRANSPARENT);
        RECT r{20, 10, 180, 50};
        DrawTextW(c.dc, u"Standings", -1, &r, k.format);
        RECT ink = c.Ink();
        ASSERT_LE(ink.left, ink.right) << k.what;
        int w = TextWidth(c.dc, u"Standings");
        std::string what = k.what;
        if (what == "left") {
            EXPECT_LE(std::abs(ink.left - 20), 1);
        } else if (what == "right") {
            // ink.right is inclusive, so adding 1 makes it exclusive before it is compared with
            // the rectangle's right edge of 180.
            EXPECT_LE(std::abs(ink.right + 1 - 180), 2);
        } else {
            // The rectangle spans 20 to 180, so its centre is 100; for example, ink from 60 to 139
            // gives (60 + 139 + 1) / 2 = 100. The variable w only appears in the failure message.
            EXPECT_LE(std::abs((ink.left + ink.right + 1) / 2 - 100), 2) << w;
        }
        if (what == "vcenter") {
            // The rectangle is 40 px tall from y 10, so a vertically centred line starts well
            // below 18, while top-aligned text starts above 16.
            EXPECT_GT(ink.top, 10 + 8); // moved down from the top
        } else {
            EXPECT_LT(ink.top, 10 + 6);
        }
    }
}

TEST(Text, EllipsisKeepsALongLineInsideItsRectangle) {
    Canvas c(200, 30);
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{0, 0, 60, 20};
    // With DT_NOCLIP the rectangle does not hide any overflow, so ink ending before 60 comes from
    // the ellipsis shortening the text alone.
    DrawTextW(c.dc, u"Columbus Blue Jackets at home", -1, &r,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    RECT ink = c.Ink();
    EXPECT_LT(ink.right, 60);
    EXPECT_GT(ink.right, 40); // the room is used, not dropped
}

TEST(Text, OpaqueFillsBehindTheTextOnly) {
    Canvas c(200, 40);
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    RECT all{0, 0, 200, 40};
    // Fills the whole canvas grey; 200 in each channel reads back as 0xC8C8C8.
    FillRect(c.dc, &all, grey);
    DeleteObject(grey);
    SetBkColor(c.dc, kWhite);
    SetBkMode(c.dc, OPAQUE);
    SetTextColor(c.dc, RGB(255, 80, 0));
    RECT r{0, 0, 200, 40};
    // A string of blanks has no glyph ink, so any change to the pixels comes only from the opaque
    // background fill, which is white here.
    DrawTextW(c.dc, u"            ", -1, &r, DT_SINGLELINE); // blanks wipe what was there
    int w = TextWidth(c.dc, u"            ");
    EXPECT_EQ(c.At(1, 1), 0xFFFFFFu);
    // The fill reaches the last column of the text extent, w - 1, but not w + 1. It also stays
    // within one line height, so row 35 keeps the grey.
    EXPECT_EQ(c.At(w - 1, 5), 0xFFFFFFu);
    EXPECT_EQ(c.At(w + 1, 5), 0xC8C8C8u); // beyond the text the background stays
    EXPECT_EQ(c.At(1, 35), 0xC8C8C8u);

    SetBkMode(c.dc, TRANSPARENT);
    RECT r2{0, 20, 200, 40};
    DrawTextW(c.dc, u"x", -1, &r2, DT_SINGLELINE);
    // In transparent mode no background is painted, so this corner pixel of the second line keeps
    // the grey.
    EXPECT_EQ(c.At(0, 21), 0xC8C8C8u);
}

TEST(Text, GlyphsAreDarkAndSharpOnWhite) {
    // Anti-aliased, but the stems of a capital reach the full text colour.
    Canvas c(60, 20);
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{2, 2, 60, 20};
    DrawTextW(c.dc, u"HIL", -1, &r, DT_SINGLELINE);
    int dark = 0, ink = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 60; x++) {
            uint32_t p = c.At(x, y);
            if (p != 0xFFFFFF)
                ink++;
            // The low byte is blue in the 0xRRGGBB layout that At returns; for black or grey text
            // all three channels are equal.
            if ((p & 0xFF) < 0x40)
                dark++;
        }
    EXPECT_GE(dark, 20);
    // At least half of the inked pixels must be near black.
    EXPECT_GE(dark * 2, ink); // most inked pixels are near black, not a grey smear
}

// A character drawn alone inks exactly the pixels where SDL_ttf's own rendering of it has
// coverage (its surface at the pen, or at the left bearing when that is negative, from the
// cell's top), and more coverage never gives a lighter pixel: at small sizes, where accents
// rise above the ascent, and large, regular and bold, letters, digits and signs.
TEST(Text, GlyphsLieWhereSdlTtfPutsThem) {
    struct Case {
        int em, weight;
        const char* file;
    } cases[] = {{7, FW_NORMAL, "Liberation Sans"},
                 {11, FW_NORMAL, "Liberation Sans"},
                 {8, FW_BOLD, "Liberation Sans:bold"},
                 {24, FW_BOLD, "Liberation Sans:bold"}};
    // Mixes accented capitals that reach above the ascent, descenders, signs, and U+00A0, a
    // no-break space that must ink nothing.
    const std::u16string chars = u"AgjQ@}1%\u00C0\u00C9\u00E7\u00D6\u00DF\u0150\u00A0";
    ASSERT_EQ(TTF_Init(), 0);
    for (const Case& k : cases) {
        std::string file = FontFileFor(k.file);
        ASSERT_FALSE(file.empty()) << k.file;
        // The reference font is opened at the same em that the Font below requests as a negative
        // height.
        TTF_Font* ref = TTF_OpenFont(file.c_str(), k.em);
        ASSERT_NE(ref, nullptr) << file;
        TTF_SetFontHinting(ref, TTF_HINTING_NORMAL);
        Font font(-k.em, k.weight, u"Liberation Sans");
        for (char16_t ch : chars) {
            char name[16];
            std::snprintf(name, sizeof name, " U+%04X", unsigned(ch));
            SCOPED_TRACE(std::string(k.file) + " " + std::to_string(k.em) + name);
            // Leaves room for wide glyphs and negative bearings; for example, em 24 gives a 92 px
            // square with the pen at (10, 10).
            const int side = 3 * k.em + 20, at = 10;
            Canvas c(side, side);
            SelectObject(c.dc, font.h);
            SetBkMode(c.dc, TRANSPARENT);
            SetTextColor(c.dc, RGB(0, 0, 0));
            RECT r{at, at, side, side};
            // A single character is not null-terminated, so a count of 1 is passed.
            DrawTextW(c.dc, &ch, 1, &r, DT_SINGLELINE | DT_NOCLIP);
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));

            int minx = 0, maxx, miny, maxy, advance;
            ASSERT_EQ(TTF_GlyphMetrics32(ref, ch, &minx, &maxx, &miny, &maxy, &advance), 0);
            SDL_Surface* s = TTF_RenderGlyph32_Blended(ref, ch, SDL_Color{255, 255, 255, 255});
            ASSERT_NE(s, nullptr);
            auto coverage = [&](int x, int y) {
                // Maps a canvas pixel to the SDL_ttf surface. The origin is the pen at (at, at),
                // shifted left by a negative left bearing: with minx -2, surface column 0 lands on
                // canvas column 8.
                int sx = x - (at + std::min(0, minx)), sy = y - at;
                if (sx < 0 || sy < 0 || sx >= s->w || sy >= s->h)
                    return 0;
                // The top byte of the blended 32-bit pixel is its alpha, used here as coverage;
                // pitch / 4 converts the row length from bytes to pixels.
                return int(
                    static_cast<const uint32_t*>(s->pixels)[size_t(sy) * s->pitch / 4 + sx] >> 24);
            };
            std::vector<std::pair<int, int>> inked; // (coverage, pixel)
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++) {
                    int a = coverage(x, y), p = int(c.At(x, y) & 0xFF);
                    // Requires exactly the same set of pixels: a pixel is darker than white if and
                    // only if the reference gives it coverage.
                    ASSERT_EQ(a > 0, p < 0xFF) << x << "," << y;
                    if (a > 0)
                        inked.push_back({a, p});
                }
            // Pairs sort by coverage and then by pixel ascending, so the non-increasing check
            // below also forces equal coverage to give equal pixel values.
            std::sort(inked.begin(), inked.end());
            for (size_t i = 1; i < inked.size(); i++)
                EXPECT_LE(inked[i].second, inked[i - 1].second);
            SDL_FreeSurface(s);
        }
        // Each character, the space among them, moves the pen as far as SDL_ttf's does.
        for (char16_t ch : chars + u" ") {
            // advance starts at -1, so if the call failed to set it, the pen comparison could not
            // pass silently.
            int minx, maxx, miny, maxy, advance = -1;
            ASSERT_EQ(TTF_GlyphMetrics32(ref, ch, &minx, &maxx, &miny, &maxy, &advance), 0);
            Canvas c(8, 8);
            SelectObject(c.dc, font.h);
            SIZE size{};
            GetTextExtentPoint32W(c.dc, &ch, 1, &size);
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
            EXPECT_EQ(size.cx, advance) << k.file << " " << k.em << " U+" << std::hex << int(ch);
        }
        TTF_CloseFont(ref);
    }
}

// A face's cell (ascent and height) is the one SDL_ttf gives the same file at the same em,
// at small, usual and large sizes, regular and bold; and a cell height asked for gets the
// largest em whose SDL_ttf cell (ascent plus descent at 1,000 px, scaled) fits it.
TEST(Text, FacesHaveTheCellSdlTtfGivesThem) {
    ASSERT_EQ(TTF_Init(), 0);
    struct Case {
        int weight;
        const char* file;
    } cases[] = {{FW_NORMAL, "Liberation Sans"}, {FW_BOLD, "Liberation Sans:bold"}};
    for (const Case& k : cases) {
        std::string file = FontFileFor(k.file);
        ASSERT_FALSE(file.empty()) << k.file;
        // SDL_ttf reports descent as a negative value, so ascent minus descent is the full extent;
        // the cell height is that extent or the font height, whichever is larger.
        auto sdlCell = [&](int em, int* ascent, int* height) {
            TTF_Font* ref = TTF_OpenFont(file.c_str(), em);
            ASSERT_NE(ref, nullptr) << file << " " << em;
            *ascent = TTF_FontAscent(ref);
            *height = std::max(TTF_FontHeight(ref), TTF_FontAscent(ref) - TTF_FontDescent(ref));
            TTF_CloseFont(ref);
        };
        auto ourCell = [&](int height, TEXTMETRICW* tm) {
            Font font(height, k.weight, u"Liberation Sans");
            Canvas c(8, 8);
            SelectObject(c.dc, font.h);
            ASSERT_TRUE(GetTextMetricsW(c.dc, tm));
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        };
        // Covers every em from 1 to 64, plus 100, 255 and 400: 67 sizes in all.
        std::vector<int> ems;
        for (int em = 1; em <= 64; em++)
            ems.push_back(em);
        for (int em : {100, 255, 400})
            ems.push_back(em);
        for (int em : ems) {
            int ascent = 0, height = 0;
            sdlCell(em, &ascent, &height);
            TEXTMETRICW tm{};
            ourCell(-em, &tm);
            EXPECT_EQ(tm.tmAscent, ascent) << k.file << " em " << em;
            EXPECT_EQ(tm.tmHeight, height) << k.file << " em " << em;
        }
        TTF_Font* big = TTF_OpenFont(file.c_str(), 1000);
        ASSERT_NE(big, nullptr);
        // Measuring at 1,000 px gives the cell height per em pixel with little rounding.
        double perEm = (TTF_FontAscent(big) - TTF_FontDescent(big)) / 1000.0;
        TTF_CloseFont(big);
        for (int cellHeight = 4; cellHeight <= 48; cellHeight++) {
            // Takes the largest em whose scaled cell fits the requested height; the 1e-6 keeps a
            // quotient such as 19.9999999 from flooring to 19, and very small cells still get em
            // 1. For example, if perEm were 1.15, a cell of 23 would give em 20.
            int em = std::max(1, int(std::floor(cellHeight / perEm + 1e-6)));
            int ascent = 0, height = 0;
            sdlCell(em, &ascent, &height);
            TEXTMETRICW tm{};
            ourCell(cellHeight, &tm);
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, em) << k.file << " cell " << cellHeight;
            EXPECT_EQ(tm.tmHeight, height) << k.file << " cell " << cellHeight;
        }
    }
}

TEST(Clip, OriginAndClipConfineDrawing) {
    Canvas c(100, 100);
    // With origin (30, 40), the clip from (0, 0) to (20, 10) in logical units covers device
    // columns 30 to 49 and rows 40 to 49, which is exactly where the oversized fill lands.
    SetViewportOrgEx(c.dc, 30, 40, nullptr);
    EXPECT_EQ(IntersectClipRect(c.dc, 0, 0, 20, 10), SIMPLEREGION);
    RECT big{-100, -100, 200, 200};
    FillRect(c.dc, &big, (HBRUSH)GetStockObject(BLACK_BRUSH));
    RECT ink = c.Ink();
    EXPECT_EQ(ink.left, 30);
    EXPECT_EQ(ink.top, 40);
    EXPECT_EQ(ink.right, 49);
    EXPECT_EQ(ink.bottom, 49);
    // A further clip narrows the first; it never widens it.
    EXPECT_EQ(IntersectClipRect(c.dc, 50, 50, 60, 60), NULLREGION);
    // The point (5, 5) was inside the first clip, but nothing can now be drawn, so SetPixel
    // reports CLR_INVALID.
    EXPECT_EQ(SetPixel(c.dc, 5, 5, 0), CLR_INVALID);
}

TEST(Clip, SaveAndRestoreBringBackOriginClipAndObjects) {
    Canvas c(50, 50);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    int saved = SaveDC(c.dc);
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    IntersectClipRect(c.dc, 0, 0, 5, 5);
    SelectObject(c.dc, red);
    // A single restore brings back the origin, the clip and the selected brush that were in place
    // at the save.
    RestoreDC(c.dc, saved);
    EXPECT_FALSE(RestoreDC(c.dc, saved)); // used up
    Rectangle(c.dc, 0, 0, 50, 50);        // white brush, black pen, whole surface
    // The black outline at (0, 0) and the white fill at the centre show that the origin is back at
    // 0, the clip is gone and the red brush is no longer selected.
    EXPECT_EQ(c.At(0, 0), 0u);
    EXPECT_EQ(c.At(25, 25), 0xFFFFFFu);
    EXPECT_TRUE(DeleteObject(red)); // no longer selected anywhere
}

TEST(Text, DrawTextIsClippedToItsRectangle) {
    Canvas c(200, 40);
    RECT r{0, 0, 20, 40};
    DrawTextW(c.dc, u"WWWWWWWWWW", -1, &r, DT_SINGLELINE);
    EXPECT_LT(c.Ink().right, 20);
    // A second canvas keeps the first draw's ink out of this measurement.
    Canvas d(200, 40);
    DrawTextW(d.dc, u"WWWWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(d.Ink().right, 40);
}

TEST(Shapes, LinesRectanglesAndPolygonsFillTheirPixels) {
    Canvas c(40, 40);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 10, 0);
    EXPECT_EQ(c.At(9, 0), 0x0000FFu);
    EXPECT_EQ(c.At(10, 0), 0xFFFFFFu); // the end point is not drawn
    SelectObject(c.dc, old);
    DeleteObject(pen);

    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // The triangle's interior contains (20, 12); (11, 28) lies outside its left edge.
    POINT tri[] = {{10, 10}, {30, 10}, {20, 30}};
    Polygon(c.dc, tri, 3);
    EXPECT_EQ(c.At(20, 12), 0u);
    EXPECT_EQ(c.At(11, 28), 0xFFFFFFu);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));

    RECT frame{0, 32, 8, 40};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    // FrameRect paints a 1 px border inside the rectangle, whose right and bottom edges are
    // exclusive, so the corners are (0, 32) and (7, 39) and the middle stays white.
    FrameRect(c.dc, &frame, grey);
    DeleteObject(grey);
    EXPECT_EQ(c.At(0, 32), 0x808080u);
    EXPECT_EQ(c.At(7, 39), 0x808080u);
    EXPECT_EQ(c.At(3, 35), 0xFFFFFFu);
}

TEST(Bitmaps, MemoryContextsBlitAndIconsKeepTheirTransparentColour) {
    HBITMAP bmp = CreateBitmap32(4, 3);
    SIZE sz{};
    ASSERT_TRUE(GetBitmapSize(bmp, &sz));
    EXPECT_EQ(sz.cx, 4);
    EXPECT_EQ(sz.cy, 3);
    Canvas c(10, 10);
    HDC mem = CreateCompatibleDC(c.dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    SetPixel(mem, 1, 1, RGB(255, 0, 0));
    BitBlt(c.dc, 5, 5, 4, 3, mem, 0, 0, SRCCOPY);
    // Bitmap pixel (1, 1) is blitted with an offset of 5, so it lands at (6, 6).
    EXPECT_EQ(c.At(6, 6), 0xFF0000u);
    // Deleting the bitmap fails while it is selected in the memory context; it is selected out
    // before the context is deleted.
    EXPECT_FALSE(DeleteObject(bmp)); // still selected
    SelectObject(mem, old);
    DeleteDC(mem);

    HICON icon = CreateIconFromBitmap(bmp); // white corner: white is transparent
    DeleteObject(bmp);                      // the icon keeps its own copy
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, blue);
    DeleteObject(blue);
    DrawIcon(c.dc, 0, 0, icon);
    // White pixels of the icon are not drawn, so the blue fill shows through at (0, 0), while the
    // red pixel at (1, 1) is drawn.
    EXPECT_EQ(c.At(0, 0), 0x0000FFu);
    EXPECT_EQ(c.At(1, 1), 0xFF0000u);
    DestroyIcon(icon);
}

TEST(Count, LiveObjectsAreCountedAndStockOnesAreNot) {
    // The count is taken before any object is created. Four created objects raise it by exactly 4,
    // and the stock brush adds nothing.
    DWORD base = GetGuiResources(nullptr, GR_GDIOBJECTS);
    HBRUSH b = CreateSolidBrush(0);
    HPEN p = CreatePen(PS_SOLID, 1, 0);
    HFONT f = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 16, u"Tahoma");
    HBITMAP m = CreateBitmap32(2, 2);
    GetStockObject(GRAY_BRUSH);
    EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), base + 4);
    for (HGDIOBJ o : {b, p, f, m})
        EXPECT_TRUE(DeleteObject(o));
    EXPECT_FALSE(DeleteObject(b)); // already gone
    // Deleting a stock object reports success but does not lower the count.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), base);
}

TEST(Count, PaintingAThousandTimesLeaksNothing) {
    Surface* screen = CreateSurface(240, 320);
    auto paint = [&] {
        HDC dc = CreateSurfaceDC(screen);
        SetViewportOrgEx(dc, 0, 26, nullptr);
        IntersectClipRect(dc, 0, 0, 240, 268);
        HFONT font = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 255, 0, 0, 0, 16, u"Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, OPAQUE);
        SetTextColor(dc, 0x50FF);
        RECT r{0, 0, 150, 14};
        DrawTextW(dc, u" Final NHL Standings ", -1, &r, DT_CENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
        // The context is deleted on every pass, after its font has been selected out and deleted.
        DeleteDC(dc);
    };
    // The first paint happens before the count is taken, so only growth across repeated paints is
    // measured.
    paint();
    DWORD before = GetGuiResources(nullptr, GR_GDIOBJECTS);
    for (int i = 0; i < 1000; i++)
        paint();
    EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), before);
    DestroySurface(screen);
}

TEST(Png, SavedSurfaceReadsBackPixelForPixel) {
    Canvas c(240, 40);
    HFONT font = CreateFontW(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 255, 0, 0, 0, 16, u"Tahoma");
    SelectObject(c.dc, font);
    RECT r{0, 0, 240, 20};
    DrawTextW(c.dc, u" Final NHL Standings ", -1, &r, DT_CENTER | DT_SINGLELINE);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    SetTextColor(c.dc, RGB(255, 80, 0));
    RECT r2{4, 20, 240, 40};
    DrawTextW(c.dc, u"Avalanche  Blue Jackets  12/31/2003  7:30p", -1, &r2, DT_SINGLELINE);
    // Writes into the build directory given by TW_BINARY_DIR.
    std::string path = std::string(TW_BINARY_DIR) + "/gdi_text.png";
    ASSERT_EQ(SaveSurfacePng(c.surface, path.c_str()), 1);
    SDL_Surface* back = IMG_Load(path.c_str());
    ASSERT_NE(back, nullptr);
    // Converting to RGB888 gives 32-bit pixels with the colour in the low 24 bits, the same layout
    // that At compares against.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_EQ(rgb->w, 240);
    ASSERT_EQ(rgb->h, 40);
    int diff = 0;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 240; x++)
            if ((static_cast<uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] & 0xFFFFFF) !=
                c.At(x, y))
                diff++;
    EXPECT_EQ(diff, 0);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(back);
    // A path whose folder does not exist makes the save return 0.
    EXPECT_EQ(SaveSurfacePng(c.surface, "/nonexistent-dir/x.png"), 0);
}

} // namespace
