// Surfaces, device contexts, brushes, pens, bitmaps, icons and the live-object count.
//
// Index of this file:
//  - Live objects and drawing in device pixels (the library's own)
//  - Surfaces
//  - Objects and device contexts
//  - Bitmaps and icons
//  - Device context state
//  - Shapes
#include "platform/gdi/gdi_internal.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

// ---- Live objects and drawing in device pixels (the library's own) -------------------

namespace tw::gdi {
namespace {

// Keeps every live object, device context and icon in a set, and treats a handle as a raw pointer
// that is valid only while it is in its set, so a deleted or foreign handle is turned away rather
// than used. A device context holds a State of selected objects plus a stack of saved copies, and
// each place a State refers to an object adds to that object's selected count, which DeleteObject
// checks before freeing. Every drawing call moves logical coordinates by the viewport origin
// (ToDevice), cuts them to DeviceClip, and writes through FillDevice or PutPixelDevice onto
// TargetOf's surface, which for a memory context is its selected bitmap. Stock objects are made on
// first request, kept for the process and left out of the live count.
std::unordered_set<Object*>& LiveObjects() {
    static std::unordered_set<Object*> live;
    return live;
}
// Device contexts not yet deleted; ToDC accepts only members of this set.
std::unordered_set<DC*>& LiveDCs() {
    static std::unordered_set<DC*> live;
    return live;
}
// surface is the icon's own copy of the bitmap's pixels; transparent is that copy's top-left pixel
// masked to 24 bits; a shared icon survives DestroyIcon and is not counted.
struct Icon {
    Surface* surface;
    uint32_t transparent;
    bool shared = false;
};
std::unordered_set<Icon*>& LiveIcons() {
    static std::unordered_set<Icon*> live;
    return live;
}

// Registering here is what lets ToObject accept the handle and GetGuiResources count it.
Object* NewObject(Kind kind) {
    auto* o = new Object{};
    o->kind = kind;
    LiveObjects().insert(o);
    return o;
}

// Slots 0 to 19 cover every stock index including STOCK_BITMAP_TW; each is built once and cached.
// An index with no case, such as 9, returns null and is not cached, so it is tried again on each
// call.
Object* StockObject(int which) {
    static std::array<Object*, 20> stock{};
    if (which < 0 || which >= int(stock.size()))
        return nullptr;
    if (stock[which])
        return stock[which];
    Object* o = nullptr;
    auto brush = [&](COLORREF c, bool hollow) {
        o = NewObject(Kind::Brush);
        o->color = c;
        o->hollow = hollow;
    };
    auto pen = [&](COLORREF c, bool hollow) {
        o = NewObject(Kind::Pen);
        o->color = c;
        o->hollow = hollow;
    };
    switch (which) {
        case WHITE_BRUSH: brush(RGB(255, 255, 255), false); break;
        case LTGRAY_BRUSH: brush(RGB(192, 192, 192), false); break;
        case GRAY_BRUSH: brush(RGB(128, 128, 128), false); break;
        case DKGRAY_BRUSH: brush(RGB(64, 64, 64), false); break;
        case BLACK_BRUSH: brush(RGB(0, 0, 0), false); break;
        case NULL_BRUSH: brush(0, true); break;
        case WHITE_PEN: pen(RGB(255, 255, 255), false); break;
        case BLACK_PEN: pen(RGB(0, 0, 0), false); break;
        case NULL_PEN: pen(0, true); break;
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT:
            o = NewObject(Kind::Font);
            // A negative height asks ResolveFont for an 11-pixel character height rather than a
            // cell height.
            o->face = ResolveFont(-11, FW_NORMAL, false, false, false, u"MS Sans Serif");
            break;
        case STOCK_BITMAP_TW:
            o = NewObject(Kind::Bitmap);
            o->surface = CreateSurface(1, 1);
            break;
        default: return nullptr;
    }
    // The stock flag makes DeleteObject succeed without freeing and keeps the object out of
    // GetGuiResources.
    o->stock = true;
    stock[which] = o;
    return o;
}

// Null is skipped because a State slot can be empty, such as the bitmap of a surface context.
void Ref(Object* o, int delta) {
    if (o)
        o->selected += delta;
}
void RefState(const State& s, int delta) {
    Ref(s.font, delta);
    Ref(s.brush, delta);
    Ref(s.pen, delta);
    Ref(s.bitmap, delta);
}

// A new context starts with the stock font, white brush and black pen; a memory one also holds the
// 1 x 1 stock bitmap so TargetOf has a surface before a real bitmap is selected. The references
// taken here are what SelectObject and DeleteDC later release.
DC* NewDC(Surface* surface, bool memory) {
    auto* dc = new DC{};
    dc->surface = surface;
    dc->memory = memory;
    dc->st.font = StockObject(SYSTEM_FONT);
    dc->st.brush = StockObject(WHITE_BRUSH);
    dc->st.pen = StockObject(BLACK_PEN);
    if (memory)
        dc->st.bitmap = StockObject(STOCK_BITMAP_TW);
    RefState(dc->st, +1);
    LiveDCs().insert(dc);
    return dc;
}

// Only a translation, no scaling: with origin (10, 20) the logical point (3, 4) becomes (13, 24).
POINT ToDevice(DC* dc, int x, int y) {
    return POINT{x + dc->st.org.x, y + dc->st.org.y};
}

// Bresenham's integer stepping from a to b, end excluded. For a = (0, 0), b = (3, 1): dx 3, dy -1,
// err 2; it draws (0, 0), (1, 0), (2, 1) and stops on reaching (3, 1).
void Line(DC* dc, POINT a, POINT b) {
    Object* pen = dc->st.pen;
    if (!pen || pen->hollow)
        return;
    RECT clip = DeviceClip(dc);
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy, x = a.x, y = a.y, n = 0;
    int w = std::max(1, pen->penWidth);
    // The end point itself is not drawn, as lines are drawn on this system.
    while (x != b.x || y != b.y) {
        // n counts steps, so PS_DOT draws the first pixel and every second one after it; any other
        // style is solid.
        if (pen->penStyle != PS_DOT || (n % 2) == 0) {
            // A wide pen leaves its whole square at each step.
            if (w == 1)
                PutPixelDevice(dc, clip, x, y, pen->color);
            else
                FillDevice(dc, RECT{x - w / 2, y - w / 2, x - w / 2 + w, y - w / 2 + w},
                           pen->color);
        }
        n++;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace

// A handle that is not a live context gives null, which every public call checks before touching
// it.
DC* ToDC(HDC dc) {
    auto* p = reinterpret_cast<DC*>(dc);
    return LiveDCs().count(p) ? p : nullptr;
}
Object* ToObject(HGDIOBJ obj) {
    auto* p = reinterpret_cast<Object*>(obj);
    return LiveObjects().count(p) ? p : nullptr;
}
// A memory context draws into whatever bitmap is selected, the stock 1 x 1 one until another is
// chosen; null only when no bitmap is selected.
Surface* TargetOf(DC* dc) {
    if (dc->memory)
        return dc->st.bitmap ? dc->st.bitmap->surface : nullptr;
    return dc->surface;
}
// r within the context's clip; without one, r itself, made empty rather than inverted.
RECT ClipToContext(DC* dc, RECT r) {
    return Intersect(r, dc->st.clipped ? dc->st.clip : r);
}
// The target's bounds cut by the clip; with no target the result is the empty {0, 0, 0, 0}, so
// every later bounds check fails.
RECT DeviceClip(DC* dc) {
    Surface* s = TargetOf(dc);
    return ClipToContext(dc, RECT{0, 0, s ? s->sdl->w : 0, s ? s->sdl->h : 0});
}
// r is half-open in device pixels; it is clamped to DeviceClip so the row writes below stay inside
// the surface.
void FillDevice(DC* dc, RECT r, COLORREF color) {
    Surface* s = TargetOf(dc);
    if (!s)
        return;
    RECT c = DeviceClip(dc);
    r.left = std::max(r.left, c.left);
    r.top = std::max(r.top, c.top);
    r.right = std::min(r.right, c.right);
    r.bottom = std::min(r.bottom, c.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    uint32_t px = ToPixel(color);
    uint32_t* pixels = SurfacePixels(s);
    int w = s->sdl->w;
    for (int y = r.top; y < r.bottom; y++)
        std::fill(pixels + size_t(y) * w + r.left, pixels + size_t(y) * w + r.right, px);
}
// The caller passes the clip so a loop computes DeviceClip once; only pixels inside it are
// written.
void PutPixelDevice(DC* dc, const RECT& clip, int x, int y, COLORREF color) {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
        return;
    Surface* s = TargetOf(dc);
    SurfacePixels(s)[size_t(y) * s->sdl->w + x] = ToPixel(color);
}

} // namespace tw::gdi

using namespace tw::gdi;

// Example: a {0, 0, 10, 10} and b {20, 0, 30, 10} give {20, 0, 10, 10}, whose right is raised to
// 20, an empty rectangle of zero width.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// ---- Surfaces ------------------------------------------------------------------------

Surface* CreateSurface(int width, int height) {
    // Each side must be 1 to 16384 pixels; anything else fails with null.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!sdl)
        return nullptr;
    // Starts white, as new bitmaps are documented to be.
    SDL_FillRect(sdl, nullptr, 0x00FFFFFF);
    return new Surface{sdl};
}
void DestroySurface(Surface* surface) {
    if (!surface)
        return;
    SDL_FreeSurface(surface->sdl);
    delete surface;
}
int SurfaceWidth(const Surface* surface) {
    return surface ? surface->sdl->w : 0;
}
int SurfaceHeight(const Surface* surface) {
    return surface ? surface->sdl->h : 0;
}
uint32_t* SurfacePixels(Surface* surface) {
    return surface ? static_cast<uint32_t*>(surface->sdl->pixels) : nullptr;
}
HDC CreateSurfaceDC(Surface* surface) {
    if (!surface)
        return nullptr;
    return reinterpret_cast<HDC>(NewDC(surface, false));
}
// The PNG writer comes from SDL_image, which only screenshots need: it is loaded the first
// time one is taken, so that start-up does not pay for it and its image libraries.
int SaveSurfacePng(Surface* surface, const char* path) {
    if (!surface || !path)
        return 0;
    // The lookup runs once per process; a failure is kept as well, so later calls return 0 at once
    // without trying to load again.
    static decltype(&IMG_SavePNG) savePng = [] {
        void* lib = SDL_LoadObject("libSDL2_image-2.0.so.0");
        return lib ? reinterpret_cast<decltype(&IMG_SavePNG)>(SDL_LoadFunction(lib, "IMG_SavePNG"))
                   : nullptr;
    }();
    if (!savePng)
        return 0; // SDL_GetError() tells why
    return savePng(surface->sdl, path) == 0 ? 1 : 0;
}

// ---- Objects and device contexts ------------------------------------------------------

HGDIOBJ GetStockObject(int which) {
    return reinterpret_cast<HGDIOBJ>(StockObject(which));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    Object* o = NewObject(Kind::Brush);
    // The top byte is dropped so the colour matches pixels read back through FromPixel.
    o->color = color & 0xFFFFFF;
    return reinterpret_cast<HBRUSH>(o);
}
HPEN CreatePen(int style, int width, COLORREF color) {
    Object* o = NewObject(Kind::Pen);
    o->color = color & 0xFFFFFF;
    o->penStyle = style;
    // Width is held to 1 to 64; PS_NULL makes the pen hollow, PS_DOT dots in Line, and other
    // styles draw solid.
    o->penWidth = std::clamp(width, 1, 64);
    o->hollow = style == PS_NULL;
    return reinterpret_cast<HPEN>(o);
}
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    (void)width, (void)escapement, (void)orientation, (void)charSet, (void)outPrecision;
    (void)clipPrecision, (void)quality, (void)pitchAndFamily;
    // Only height, weight, the three style flags and the face reach ResolveFont; the other
    // arguments have no effect.
    FontFace* f = ResolveFont(height, weight, italic != 0, underline != 0, strikeOut != 0, face);
    if (!f)
        return nullptr;
    Object* o = NewObject(Kind::Font);
    o->face = f;
    return reinterpret_cast<HFONT>(o);
}
HBITMAP CreateBitmap32(int width, int height) {
    Surface* s = CreateSurface(width, height);
    if (!s)
        return nullptr;
    Object* o = NewObject(Kind::Bitmap);
    o->surface = s;
    return reinterpret_cast<HBITMAP>(o);
}
BOOL GetBitmapSize(HBITMAP bmp, SIZE* size) {
    Object* o = ToObject(bmp);
    if (!o || o->kind != Kind::Bitmap || !size)
        return FALSE;
    size->cx = o->surface->sdl->w;
    size->cy = o->surface->sdl->h;
    return TRUE;
}

// Each kind has one slot; the old object's count drops before the new one's rises, so selecting
// the object already there leaves its count unchanged. The previous object is returned so the
// caller can select it back before deleting the new one.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DC* dc = ToDC(hdc);
    Object* o = ToObject(obj);
    if (!dc || !o)
        return nullptr;
    Object** slot = nullptr;
    switch (o->kind) {
        case Kind::Font: slot = &dc->st.font; break;
        case Kind::Brush: slot = &dc->st.brush; break;
        case Kind::Pen: slot = &dc->st.pen; break;
        case Kind::Bitmap:
            // A bitmap goes into one memory context at a time.
            if (!dc->memory || (o->selected > 0 && dc->st.bitmap != o))
                return nullptr;
            slot = &dc->st.bitmap;
            break;
    }
    Object* old = *slot;
    Ref(old, -1);
    *slot = o;
    Ref(o, +1);
    return reinterpret_cast<HGDIOBJ>(old);
}

BOOL DeleteObject(HGDIOBJ obj) {
    Object* o = ToObject(obj);
    if (!o)
        return FALSE;
    // Tested before the selection count because stock objects stay selected in new contexts, yet
    // deleting them must report success.
    if (o->stock)
        return TRUE; // stock objects live for the whole process
    if (o->selected > 0)
        return FALSE; // still selected into a device context
    LiveObjects().erase(o);
    if (o->kind == Kind::Bitmap)
        DestroySurface(o->surface);
    delete o;
    return TRUE;
}

// A sink set on the context wins over the bitmap's own texts. A blank goes only between texts:
// "OK" then "Cancel" become "OK Cancel"; empty texts add nothing.
void tw::gdi::RecordText(DC* dc, std::u16string_view text) {
    std::u16string* out = dc->textSink;
    if (!out && dc->memory && dc->st.bitmap && dc->st.bitmap->kind == Kind::Bitmap)
        out = &dc->st.bitmap->text;
    if (!out || text.empty())
        return;
    if (!out->empty())
        out->push_back(u' ');
    out->append(text);
}

HDC CreateCompatibleDC(HDC) {
    // The argument is ignored: the context has no surface of its own and draws on the bitmap
    // selected into it.
    return reinterpret_cast<HDC>(NewDC(nullptr, true));
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    // Both the current state and every saved one release their references, so the objects become
    // deletable; the objects themselves are left to the caller.
    RefState(dc->st, -1);
    for (const State& s : dc->saved)
        RefState(s, -1);
    LiveDCs().erase(dc);
    delete dc;
    return TRUE;
}

void SetTextSinkTW(HDC hdc, std::u16string* sink) {
    if (DC* dc = ToDC(hdc))
        dc->textSink = sink;
}

std::u16string BitmapTextTW(HBITMAP bitmap) {
    Object* o = ToObject(bitmap);
    return o && o->kind == Kind::Bitmap ? o->text : std::u16string();
}

// The process handle is ignored; any flag but GR_GDIOBJECTS gives 0. Every live context counts,
// along with non-stock objects and unshared icons.
DWORD GetGuiResources(HANDLE, DWORD flags) {
    if (flags != GR_GDIOBJECTS)
        return 0;
    DWORD n = 0;
    for (Object* o : LiveObjects())
        if (!o->stock)
            n++;
    n += DWORD(LiveDCs().size());
    for (Icon* i : LiveIcons())
        if (!i->shared)
            n++;
    return n;
}

// ---- Bitmaps and icons ---------------------------------------------------------------

BOOL BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, DWORD rop) {
    DC* dst = ToDC(hdst);
    DC* src = ToDC(hsrc);
    // Only a plain copy is supported; any other raster operation fails.
    if (!dst || !src || rop != SRCCOPY)
        return FALSE;
    Surface* ds = TargetOf(dst);
    Surface* ss = TargetOf(src);
    if (!ds || !ss)
        return FALSE;
    // The source bitmap's texts are recorded before the copy, even when clipping leaves nothing to
    // copy.
    if (src->memory && src->st.bitmap)
        RecordText(dst, src->st.bitmap->text);
    POINT d = ToDevice(dst, x, y);
    POINT s = ToDevice(src, sx, sy);
    RECT clip = DeviceClip(dst);
    RECT sclip = DeviceClip(src);
    uint32_t* dp = SurfacePixels(ds);
    const uint32_t* sp = SurfacePixels(ss);
    // Each destination and source pixel is tested against its own context's clip, so the parts
    // outside either are skipped; a zero or negative cx or cy copies nothing.
    for (int j = 0; j < cy; j++) {
        int dy = d.y + j, syy = s.y + j;
        if (dy < clip.top || dy >= clip.bottom || syy < sclip.top || syy >= sclip.bottom)
            continue;
        for (int i = 0; i < cx; i++) {
            int dx = d.x + i, sxx = s.x + i;
            if (dx < clip.left || dx >= clip.right || sxx < sclip.left || sxx >= sclip.right)
                continue;
            dp[size_t(dy) * ds->sdl->w + dx] = sp[size_t(syy) * ss->sdl->w + sxx];
        }
    }
    return TRUE;
}

HICON CreateIconFromBitmap(HBITMAP bmp) {
    Object* o = ToObject(bmp);
    if (!o || o->kind != Kind::Bitmap)
        return nullptr;
    int w = o->surface->sdl->w, h = o->surface->sdl->h;
    // The pixels are copied so that later drawing into the bitmap, or deleting it, leaves the icon
    // unchanged.
    Surface* copy = CreateSurface(w, h);
    if (!copy)
        return nullptr;
    std::copy(SurfacePixels(o->surface), SurfacePixels(o->surface) + size_t(w) * h,
              SurfacePixels(copy));
    auto* icon = new Icon{copy, SurfacePixels(copy)[0] & 0xFFFFFF};
    LiveIcons().insert(icon);
    return reinterpret_cast<HICON>(icon);
}
void SetIconShared(HICON hicon) {
    auto* icon = reinterpret_cast<Icon*>(hicon);
    if (LiveIcons().count(icon))
        icon->shared = true;
}
BOOL DestroyIcon(HICON hicon) {
    auto* icon = reinterpret_cast<Icon*>(hicon);
    if (!LiveIcons().count(icon))
        return FALSE;
    // A shared icon reports success but stays live.
    if (icon->shared)
        return TRUE; // shared icons stay for the whole process
    LiveIcons().erase(icon);
    DestroySurface(icon->surface);
    delete icon;
    return TRUE;
}
BOOL GetIconSize(HICON hicon, SIZE* size) {
    auto* icon = reinterpret_cast<Icon*>(hicon);
    if (!LiveIcons().count(icon) || !size)
        return FALSE;
    size->cx = icon->surface->sdl->w;
    size->cy = icon->surface->sdl->h;
    return TRUE;
}
BOOL DrawIcon(HDC hdc, int x, int y, HICON hicon) {
    DC* dc = ToDC(hdc);
    auto* icon = reinterpret_cast<Icon*>(hicon);
    if (!dc || !LiveIcons().count(icon) || !TargetOf(dc))
        return FALSE;
    POINT d = ToDevice(dc, x, y);
    RECT clip = DeviceClip(dc);
    const uint32_t* sp = SurfacePixels(icon->surface);
    int w = icon->surface->sdl->w, h = icon->surface->sdl->h;
    // Drawn at its own size, no scaling; pixels equal to the transparent colour are left as they
    // are, and the rest are clipped one by one.
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            uint32_t p = sp[size_t(j) * w + i] & 0xFFFFFF;
            if (p != icon->transparent)
                PutPixelDevice(dc, clip, d.x + i, d.y + j, FromPixel(p));
        }
    return TRUE;
}

// ---- Device context state --------------------------------------------------------------

int SetBkMode(HDC hdc, int mode) {
    DC* dc = ToDC(hdc);
    // An unknown mode returns 0 and leaves the current mode unchanged.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.bk;
    dc->st.bk = color & 0xFFFFFF;
    return old;
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF old = dc->st.text;
    dc->st.text = color & 0xFFFFFF;
    return old;
}

// The rectangle is moved to device pixels with the current origin, then cut to any earlier clip,
// so nested calls only narrow it. With origin (100, 50) and no clip, (0, 0, 200, 80) becomes {100,
// 50, 300, 130}. Stored in device pixels, the clip stays put when the origin later changes.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return 0;
    POINT a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
    RECT r = ClipToContext(dc, RECT{a.x, a.y, b.x, b.y});
    dc->st.clip = r;
    dc->st.clipped = true;
    // An inverted input or no overlap leaves an empty clip, reported as NULLREGION.
    return (r.left == r.right || r.top == r.bottom) ? NULLREGION : SIMPLEREGION;
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.org;
    dc->st.org = POINT{x, y};
    return TRUE;
}
int SaveDC(HDC hdc) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return 0;
    // The copy holds its own references, so objects in a saved state cannot be deleted while it
    // exists; the return is the new depth, counting from 1.
    dc->saved.push_back(dc->st);
    RefState(dc->st, +1);
    return int(dc->saved.size());
}
BOOL RestoreDC(HDC hdc, int saved) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    int n = int(dc->saved.size());
    // Example with three saved: -1 gives level 3 and -3 gives level 1; 0 or a level above the
    // depth fails.
    int level = saved < 0 ? n + 1 + saved : saved; // -1: the last one saved
    if (level < 1 || level > n)
        return FALSE;
    // The current state and the states above the chosen level release their references; the chosen
    // one's references pass to the current state unchanged.
    RefState(dc->st, -1);
    dc->st = dc->saved[level - 1];
    for (int i = level; i < n; i++)
        RefState(dc->saved[i], -1);
    dc->saved.resize(level - 1);
    return TRUE;
}

// ---- Shapes --------------------------------------------------------------------------

int FillRect(HDC hdc, LPCRECT rect, HBRUSH hbrush) {
    DC* dc = ToDC(hdc);
    Object* b = ToObject(hbrush);
    if (!dc || !rect || !b || b->kind != Kind::Brush)
        return 0;
    // Uses the brush passed in, not the selected one; right and bottom are exclusive, and a hollow
    // brush draws nothing yet still reports 1.
    if (!b->hollow) {
        POINT a = ToDevice(dc, rect->left, rect->top), c = ToDevice(dc, rect->right, rect->bottom);
        FillDevice(dc, RECT{a.x, a.y, c.x, c.y}, b->color);
    }
    return 1;
}
int FrameRect(HDC hdc, LPCRECT rect, HBRUSH hbrush) {
    DC* dc = ToDC(hdc);
    Object* b = ToObject(hbrush);
    if (!dc || !rect || !b || b->kind != Kind::Brush)
        return 0;
    if (b->hollow || rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    // A one-pixel border inside the rectangle: {0, 0, 4, 3} gets rows 0 and 2 and columns 0 and 3.
    POINT a = ToDevice(dc, rect->left, rect->top), c = ToDevice(dc, rect->right, rect->bottom);
    FillDevice(dc, RECT{a.x, a.y, c.x, a.y + 1}, b->color);
    FillDevice(dc, RECT{a.x, c.y - 1, c.x, c.y}, b->color);
    FillDevice(dc, RECT{a.x, a.y, a.x + 1, c.y}, b->color);
    FillDevice(dc, RECT{c.x - 1, a.y, c.x, c.y}, b->color);
    return 1;
}
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    // Reversed corners are swapped, so either order gives the same shape.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    POINT a = ToDevice(dc, left, top), c = ToDevice(dc, right, bottom);
    Object* b = dc->st.brush;
    if (b && !b->hollow)
        FillDevice(dc, RECT{a.x, a.y, c.x, c.y}, b->color);
    Object* p = dc->st.pen;
    // The outline runs along the last pixels inside the box; each Line skips its end point, but
    // the next segment starts there, so the four make a closed outline.
    if (p && !p->hollow && c.x > a.x && c.y > a.y) {
        Line(dc, POINT{a.x, a.y}, POINT{c.x - 1, a.y});
        Line(dc, POINT{c.x - 1, a.y}, POINT{c.x - 1, c.y - 1});
        Line(dc, POINT{c.x - 1, c.y - 1}, POINT{a.x, c.y - 1});
        Line(dc, POINT{a.x, c.y - 1}, POINT{a.x, a.y});
    }
    return TRUE;
}
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.pos;
    dc->st.pos = POINT{x, y};
    return TRUE;
}
BOOL LineTo(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    if (!dc)
        return FALSE;
    // The position moves even without a target, so a following LineTo continues from here.
    if (TargetOf(dc))
        Line(dc, ToDevice(dc, dc->st.pos.x, dc->st.pos.y), ToDevice(dc, x, y));
    dc->st.pos = POINT{x, y};
    return TRUE;
}
BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DC* dc = ToDC(hdc);
    // Fewer than two points fails; points are moved to device pixels once and shared by the fill
    // and the outline.
    if (!dc || !points || count < 2 || !TargetOf(dc))
        return FALSE;
    std::vector<POINT> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        pts[i] = ToDevice(dc, points[i].x, points[i].y);
    Object* b = dc->st.brush;
    if (b && !b->hollow) {
        // Even-odd scan-line fill, sampled at pixel centres.
        int ymin = pts[0].y, ymax = pts[0].y;
        for (const POINT& p : pts) {
            ymin = std::min<int>(ymin, p.y);
            ymax = std::max<int>(ymax, p.y);
        }
        std::vector<double> xs;
        for (int y = ymin; y < ymax; y++) {
            double cy = y + 0.5;
            xs.clear();
            // Edges count as half-open in y, so a vertex on the sample line is counted once and
            // horizontal edges never, which also keeps q.y - p.y nonzero. Triangle (0, 0), (4, 0),
            // (0, 4), row 1: crossings 2.5 and 0 are sorted, and pixels 0 and 1 fill, their
            // centres lying before 2.5.
            for (int i = 0; i < count; i++) {
                POINT p = pts[i], q = pts[(i + 1) % count];
                if ((p.y <= cy && q.y > cy) || (q.y <= cy && p.y > cy))
                    xs.push_back(p.x + (cy - p.y) * double(q.x - p.x) / double(q.y - p.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t k = 0; k + 1 < xs.size(); k += 2) {
                int x0 = int(std::ceil(xs[k] - 0.5)), x1 = int(std::ceil(xs[k + 1] - 0.5));
                FillDevice(dc, RECT{x0, y, x1, y + 1}, b->color);
            }
        }
    }
    // The last point joins the first, closing the outline.
    for (int i = 0; i < count; i++)
        Line(dc, pts[i], pts[(i + 1) % count]);
    return TRUE;
}
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc = ToDC(hdc);
    if (!dc || !TargetOf(dc))
        return FALSE;
    POINT a = ToDevice(dc, left, top), c = ToDevice(dc, right, bottom);
    // Reversed or empty boxes give rx or ry of zero or less and draw nothing yet return TRUE.
    double rx = (c.x - a.x) / 2.0, ry = (c.y - a.y) / 2.0;
    if (rx <= 0 || ry <= 0)
        return TRUE;
    double cx = a.x + rx, cy = a.y + ry;
    Object* b = dc->st.brush;
    Object* p = dc->st.pen;
    RECT clip = DeviceClip(dc);
    // Each row's span comes from the ellipse at that row's pixel centre. Box 0..10 by 0..6: rx 5,
    // ry 3; row 0 has half about 2.76, so x runs from 2 up to 8, exclusive.
    for (int y = a.y; y < c.y; y++) {
        double dy = (y + 0.5 - cy) / ry;
        double half = rx * std::sqrt(std::max(0.0, 1 - dy * dy));
        int x0 = int(std::lround(cx - half)), x1 = int(std::lround(cx + half));
        if (b && !b->hollow)
            FillDevice(dc, RECT{x0, y, x1, y + 1}, b->color);
        if (p && !p->hollow && x1 > x0) {
            PutPixelDevice(dc, clip, x0, y, p->color);
            PutPixelDevice(dc, clip, x1 - 1, y, p->color);
        }
    }
    // Column ends are marked as well as row ends, so the steep sides and the flat top and bottom
    // all get outline pixels.
    if (p && !p->hollow) {
        for (int x = a.x; x < c.x; x++) {
            double dx = (x + 0.5 - cx) / rx;
            double half = ry * std::sqrt(std::max(0.0, 1 - dx * dx));
            int y0 = int(std::lround(cy - half)), y1 = int(std::lround(cy + half));
            PutPixelDevice(dc, clip, x, y0, p->color);
            PutPixelDevice(dc, clip, x, y1 - 1, p->color);
        }
    }
    return TRUE;
}
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = ToDC(hdc);
    if (!dc || !TargetOf(dc))
        return CLR_INVALID;
    POINT d = ToDevice(dc, x, y);
    RECT clip = DeviceClip(dc);
    // A point outside the clip is not drawn and reports CLR_INVALID; otherwise the colour written,
    // masked, is returned.
    if (d.x < clip.left || d.x >= clip.right || d.y < clip.top || d.y >= clip.bottom)
        return CLR_INVALID;
    PutPixelDevice(dc, clip, d.x, d.y, color & 0xFFFFFF);
    return color & 0xFFFFFF;
}
COLORREF GetPixel(HDC hdc, int x, int y) {
    DC* dc = ToDC(hdc);
    if (!dc || !TargetOf(dc))
        return CLR_INVALID;
    POINT d = ToDevice(dc, x, y);
    RECT clip = DeviceClip(dc);
    // Reading is cut by the clip too, so a pixel outside it reads as CLR_INVALID even when the
    // surface has it.
    if (d.x < clip.left || d.x >= clip.right || d.y < clip.top || d.y >= clip.bottom)
        return CLR_INVALID;
    Surface* s = TargetOf(dc);
    return FromPixel(SurfacePixels(s)[size_t(d.y) * s->sdl->w + d.x]);
}
