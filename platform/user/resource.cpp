// Resources: module instances over tables of resources, and loading them by number.
#include "platform/user/internal.h"

#include <cstring>
#include <map>
#include <mutex>

namespace tw::user {

// The table is not copied: the caller's entries must outlive the module.
struct Module {
    const RESOURCEENTRY* entries;
    int count;
};
static std::vector<Module>& Modules() {
    // Allocated once and never freed, so handles stay valid for the life of the process.
    static auto* m = new std::vector<Module>;
    return *m;
}
static std::mutex gModulesMutex;

static const Module* ModuleOf(HINSTANCE instance) {
    // A handle is a 1-based index into the module list: the first module created is handle 1,
    // which finds Modules()[0]. Handle 0 and handles past the end give nullptr.
    uintptr_t i = reinterpret_cast<uintptr_t>(instance);
    std::lock_guard<std::mutex> lock(gModulesMutex);
    if (i == 0 || i > Modules().size())
        return nullptr;
    return &Modules()[i - 1];
}

static const RESOURCEENTRY* FindEntry(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
    const Module* m = ModuleOf(instance);
    // Only numeric names and types are searched, so types compare as plain values. The first entry
    // with the id, the type and some data wins.
    if (!m || !name || !IS_INTRESOURCE(name) || !type || !IS_INTRESOURCE(type))
        return nullptr;
    WORD id = WORD(reinterpret_cast<uintptr_t>(name));
    for (int i = 0; i < m->count; ++i) {
        const RESOURCEENTRY& e = m->entries[i];
        if (e.id == id && e.type == type && e.data)
            return &e;
    }
    return nullptr;
}

const void* FindResourceData(HINSTANCE instance, WORD id, LPCWSTR type) {
    const RESOURCEENTRY* e = FindEntry(instance, MAKEINTRESOURCEW(id), type);
    return e ? e->data : nullptr;
}

} // namespace tw::user

using namespace tw::user;

HINSTANCE CreateModuleInstance(const RESOURCEENTRY* entries, int count) {
    // An empty table with a null pointer is accepted; any positive count needs entries.
    if (count < 0 || (count > 0 && !entries))
        return nullptr;
    std::lock_guard<std::mutex> lock(gModulesMutex);
    Modules().push_back(Module{entries, count});
    return reinterpret_cast<HINSTANCE>(uintptr_t(Modules().size()));
}

HRSRC FindResourceW(HINSTANCE instance, LPCWSTR name, LPCWSTR type) {
    const RESOURCEENTRY* e = FindEntry(instance, name, type);
    if (!e)
        SetLastError(1814); // no such resource
    // The handle is the table entry itself, and null when nothing matched.
    return reinterpret_cast<HRSRC>(const_cast<RESOURCEENTRY*>(e));
}

HGLOBAL LoadResource(HINSTANCE instance, HRSRC res) {
    (void)instance;
    if (!res)
        return nullptr;
    // The instance is not needed, because the handle already points at its entry.
    return const_cast<void*>(reinterpret_cast<const RESOURCEENTRY*>(res)->data);
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

// Makes a bitmap of the picture's size and lets its draw callback paint into it through a memory
// DC. The old object is selected back before the DC is deleted.
static HBITMAP DrawPicture(const BITMAPRESOURCE* pic) {
    if (!pic || pic->width <= 0 || pic->height <= 0)
        return nullptr;
    HBITMAP bmp = CreateBitmap32(pic->width, pic->height);
    if (!bmp)
        return nullptr;
    if (pic->draw) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        pic->draw(dc, pic->width, pic->height);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    return bmp;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
    // Named, non-numeric bitmaps are not supported and give nullptr.
    auto* pic = static_cast<const BITMAPRESOURCE*>(
        IS_INTRESOURCE(name)
            ? FindResourceData(instance, WORD(reinterpret_cast<uintptr_t>(name)), RT_BITMAP)
            : nullptr);
    return DrawPicture(pic);
}

namespace tw::user {
const BITMAPRESOURCE* IconPicture(HINSTANCE instance, WORD id) {
    auto* icon = static_cast<const ICONRESOURCE*>(FindResourceData(instance, id, RT_ICON));
    // An icon's first picture stands for it here.
    return icon && icon->count > 0 && icon->pictures ? &icon->pictures[0] : nullptr;
}
} // namespace tw::user

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    if (!IS_INTRESOURCE(name))
        return nullptr;
    WORD id = WORD(reinterpret_cast<uintptr_t>(name));
    const BITMAPRESOURCE* pic = IconPicture(instance, id);
    if (!pic)
        return nullptr;
    // Icons are shared: one per module and number for the life of the process.
    static auto* icons = new std::map<std::pair<HINSTANCE, WORD>, HICON>;
    auto key = std::make_pair(instance, id);
    // A failed load is stored as nullptr too, so later calls for the same icon fail without
    // drawing again.
    auto it = icons->find(key);
    if (it != icons->end())
        return it->second;
    HBITMAP bmp = DrawPicture(pic);
    HICON icon = bmp ? CreateIconFromBitmap(bmp) : nullptr;
    // The bitmap is only an intermediate step and is freed once the icon is made from it.
    if (bmp)
        DeleteObject(bmp);
    if (icon)
        SetIconShared(icon);
    (*icons)[key] = icon;
    return icon;
}

// A picture drawn for its size, copied pixel for pixel: its transparent colour clear, every
// other pixel opaque.
static BOOL CopyIconPicture(const BITMAPRESOURCE* pic, DWORD* argb) {
    // The caller's argb must hold width × height pixels.
    Surface* surface = CreateSurface(pic->width, pic->height);
    if (!surface)
        return FALSE;
    HDC dc = CreateSurfaceDC(surface);
    pic->draw(dc, pic->width, pic->height);
    DeleteDC(dc);
    const uint32_t* pixels = SurfacePixels(surface);
    // The top-left pixel's colour is taken to be the transparent colour.
    uint32_t clear = pixels[0] & 0xFFFFFFu;
    for (size_t i = 0; i < size_t(pic->width) * size_t(pic->height); ++i) {
        uint32_t c = pixels[i] & 0xFFFFFFu;
        argb[i] = c == clear ? 0 : (0xFF000000u | c);
    }
    DestroySurface(surface);
    return TRUE;
}

// Fills size × size ARGB pixels from the module's first icon entry. A picture from index 1 onward
// drawn for exactly this size is copied directly; otherwise picture 0 is scaled down with 4 × 4
// sampling.
BOOL DrawProgramIcon(HINSTANCE instance, int size, DWORD* argb) {
    const Module* m = ModuleOf(instance);
    if (!m || !argb || size <= 0 || size > 1024)
        return FALSE;
    const ICONRESOURCE* icon = nullptr;
    for (int i = 0; i < m->count && !icon; ++i)
        if (m->entries[i].type == RT_ICON && m->entries[i].data)
            icon = static_cast<const ICONRESOURCE*>(m->entries[i].data);
    if (!icon || icon->count <= 0 || !icon->pictures || !icon->pictures[0].draw)
        return FALSE;
    for (int i = 1; i < icon->count; ++i) { // pictures drawn for a small size
        const BITMAPRESOURCE& own = icon->pictures[i];
        if (own.width == size && own.height == size && own.draw)
            return CopyIconPicture(&own, argb);
    }
    const BITMAPRESOURCE* pic = &icon->pictures[0];
    // Drawn four times as large, each 4 x 4 block then becomes one pixel whose cover is the
    // share of its samples that are not the transparent colour.
    constexpr int kSamples = 4;
    // A 32-pixel icon, for example, is drawn on a 128 × 128 surface.
    int big = size * kSamples;
    Surface* surface = CreateSurface(big, big);
    if (!surface)
        return FALSE;
    HDC dc = CreateSurfaceDC(surface);
    pic->draw(dc, big, big);
    DeleteDC(dc);
    // The samples are read from the picture's pixels (0x00RRGGBB) directly: a quarter of a
    // million of them would each pay a context lookup and a clip test through GetPixel.
    const uint32_t* pixels = SurfacePixels(surface);
    uint32_t clear = pixels[0] & 0xFFFFFFu;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                // Points at the first sample of this pixel's block in its sy-th row.
                const uint32_t* row = pixels + size_t(y * kSamples + sy) * big + x * kSamples;
                for (int sx = 0; sx < kSamples; ++sx) {
                    uint32_t c = row[sx] & 0xFFFFFFu;
                    if (c == clear)
                        continue;
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            }
            DWORD pixel = 0;
            if (n) {
                // Cover is the rounded share of samples that are not transparent: 8 of 16 gives
                // (2040+8)/16 = 128, and 16 of 16 gives 255. The colour averages only those
                // samples, so edges do not blend toward the transparent colour.
                DWORD a = (n * 255 + kSamples * kSamples / 2) / (kSamples * kSamples);
                pixel = (a << 24) | (((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) |
                        ((b + n / 2) / n);
            }
            argb[size_t(y) * size + x] = pixel;
        }
    }
    DestroySurface(surface);
    return TRUE;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int cap) {
    if (!buffer || cap <= 0)
        return 0;
    // The buffer is emptied first, so it holds an empty string on failure.
    buffer[0] = 0;
    auto* s = static_cast<const STRINGRESOURCE*>(FindResourceData(instance, WORD(id), RT_STRING));
    if (!s || !s->text)
        return 0;
    std::u16string t = s->text;
    // The text is cut to fit with its terminator: cap 5 and "Hello world" give "Hell", and the
    // call returns 4.
    size_t n = std::min(t.size(), size_t(cap - 1));
    std::memcpy(buffer, t.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return int(n);
}
