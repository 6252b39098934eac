// Fonts: faces found through fontconfig, measured and their common glyphs rasterised by
// FreeType as SDL_ttf would, every other glyph by SDL_ttf; glyphs kept per face.
#include "platform/gdi/gdi_internal.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::gdi {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The handheld's faces and their closest free counterparts: Liberation Sans keeps the
// widths of the handheld's sans-serif faces, so texts fit their controls as they did.
std::string FreeFamily(const std::string& face) {
    static const std::map<std::string, std::string> map = {
        {"", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"verdana", "Liberation Sans"},
        {"segoe ui", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
    };
    auto it = map.find(Lower(face));
    return it == map.end() ? face : it->second;
}

using FileMatch = FontFileMatch;

// fontconfig's entry points, found when a face is first looked for without a kept answer:
// most starts find every answer kept (font_answers.cpp) and never load the library, which
// costs a start about a millisecond.
struct Fontconfig {
    decltype(&FcPatternCreate) patternCreate;
    decltype(&FcPatternAddString) patternAddString;
    decltype(&FcPatternAddInteger) patternAddInteger;
    decltype(&FcPatternAddBool) patternAddBool;
    decltype(&FcConfigSubstitute) configSubstitute;
    decltype(&FcDefaultSubstitute) defaultSubstitute;
    decltype(&FcFontMatch) fontMatch;
    decltype(&FcPatternGetString) patternGetString;
    decltype(&FcPatternGetInteger) patternGetInteger;
    decltype(&FcPatternDestroy) patternDestroy;
};

template <class Fn> bool FindEntry(void* library, const char* name, Fn* slot, std::string* why) {
    *slot = reinterpret_cast<Fn>(dlsym(library, name));
    if (!*slot)
        *why = std::string("libfontconfig.so.1 has no ") + name;
    return *slot != nullptr;
}

// The loaded and initialised library, or null (said once on the error output).
const Fontconfig* LoadFontconfig() {
    static const Fontconfig* loaded = []() -> const Fontconfig* {
        static Fontconfig fc;
        std::string why;
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        decltype(&FcInit) init = nullptr;
        bool ok = library != nullptr;
        if (!ok) {
            const char* error = dlerror();
            why = error ? error : "libfontconfig.so.1 could not be loaded";
        }
        ok = ok && FindEntry(library, "FcInit", &init, &why) &&
             FindEntry(library, "FcPatternCreate", &fc.patternCreate, &why) &&
             FindEntry(library, "FcPatternAddString", &fc.patternAddString, &why) &&
             FindEntry(library, "FcPatternAddInteger", &fc.patternAddInteger, &why) &&
             FindEntry(library, "FcPatternAddBool", &fc.patternAddBool, &why) &&
             FindEntry(library, "FcConfigSubstitute", &fc.configSubstitute, &why) &&
             FindEntry(library, "FcDefaultSubstitute", &fc.defaultSubstitute, &why) &&
             FindEntry(library, "FcFontMatch", &fc.fontMatch, &why) &&
             FindEntry(library, "FcPatternGetString", &fc.patternGetString, &why) &&
             FindEntry(library, "FcPatternGetInteger", &fc.patternGetInteger, &why) &&
             FindEntry(library, "FcPatternDestroy", &fc.patternDestroy, &why);
        if (ok && !init()) {
            ok = false;
            why = "fontconfig could not read its configuration";
        }
        if (!ok) {
            std::fprintf(stderr, "tarnwick: fonts cannot be looked up: %s\n", why.c_str());
            if (library)
                dlclose(library);
            return nullptr;
        }
        return &fc; // the library stays loaded for the rest of the run
    }();
    return loaded;
}

FileMatch MatchFile(const std::string& family, bool bold, bool italic) {
    static std::map<std::string, FileMatch> cache;
    std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    FileMatch m;
    if (KeptFontAnswer(key, &m)) {
        cache[key] = m;
        return m;
    }
    const Fontconfig* fc = LoadFontconfig();
    if (!fc) {
        cache[key] = m; // no answer, and none kept for a later run that may have one
        return m;
    }
    FcPattern* pat = fc->patternCreate();
    fc->patternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fc->patternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->patternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc->patternAddBool(pat, FC_SCALABLE, FcTrue);
    fc->configSubstitute(nullptr, pat, FcMatchPattern);
    fc->defaultSubstitute(pat);
    FcResult res;
    FcPattern* found = fc->fontMatch(nullptr, pat, &res);
    if (found) {
        FcChar8* file = nullptr;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (fc->patternGetString(found, FC_FILE, 0, &file) == FcResultMatch)
            m.file = reinterpret_cast<const char*>(file);
        fc->patternGetInteger(found, FC_INDEX, 0, &m.index);
        fc->patternGetInteger(found, FC_WEIGHT, 0, &weight);
        fc->patternGetInteger(found, FC_SLANT, 0, &slant);
        m.bold = weight >= FC_WEIGHT_DEMIBOLD;
        m.italic = slant != FC_SLANT_ROMAN;
        fc->patternDestroy(found);
    }
    fc->patternDestroy(pat);
    cache[key] = m;
    KeepFontAnswer(key, m);
    return m;
}

// A font file's bytes, mapped once and kept while the program runs: every face of the
// file, SDL_ttf's and FreeType's at every size, reads its tables from here instead of
// opening the file and seeking and reading it table by table. Empty when the file cannot
// be mapped; the faces then open the file themselves.
struct FontBytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

const FontBytes& MappedFontFile(const std::string& file) {
    static std::map<std::string, FontBytes> files;
    auto it = files.find(file);
    if (it != files.end())
        return it->second;
    FontBytes bytes;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st = {};
        if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX) {
            void* at = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                bytes.data = static_cast<const unsigned char*>(at);
                bytes.size = size_t(st.st_size);
            }
        }
        close(fd);
    }
    return files[file] = bytes;
}

TTF_Font* OpenTtfFace(const std::string& file, int em, int index) {
    const FontBytes& bytes = MappedFontFile(file);
    if (bytes.data)
        if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data, int(bytes.size)))
            return TTF_OpenFontIndexRW(rw, 1, em, index);
    return TTF_OpenFontIndex(file.c_str(), em, index);
}

FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// The file's face at em pixels, or null.
FT_Face OpenFreeTypeFace(const std::string& file, int index, int em) {
    FT_Library library = FreeTypeLibrary();
    if (!library)
        return nullptr;
    FT_Face face = nullptr;
    const FontBytes& bytes = MappedFontFile(file);
    FT_Error error =
        bytes.data ? FT_New_Memory_Face(library, bytes.data, FT_Long(bytes.size), index, &face)
                   : FT_New_Face(library, file.c_str(), index, &face);
    if (error != 0)
        return nullptr;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(em) * 64, 0, 0) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

// A scalable face's cell as SDL_ttf gives it: the font's ascender and descender at the
// face's size, each rounded up to whole pixels, and the height from the distance between
// them, rounded up once. False for a face of fixed sizes.
struct Cell {
    int ascent = 0, descent = 0, height = 0; // the descent counted downwards
};
bool CellOf(FT_Face face, Cell* cell) {
    if (!FT_IS_SCALABLE(face))
        return false;
    auto up = [](FT_Long v) { return int(((v + 63) & -64) / 64); };
    FT_Fixed scale = face->size->metrics.y_scale;
    cell->ascent = up(FT_MulFix(face->ascender, scale));
    cell->descent = -up(FT_MulFix(face->descender, scale));
    cell->height = up(FT_MulFix(face->ascender - face->descender, scale));
    return true;
}

// The cell height of a face per pixel of em (ascent + descent over the em).
double CellPerEm(const FileMatch& m) {
    static std::map<std::string, double> cache;
    std::string key = m.file + "#" + std::to_string(m.index);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // Found as a face's cell is: from its FreeType face, else from SDL_ttf's.
    double ratio = 1.15;
    Cell cell;
    FT_Face big = OpenFreeTypeFace(m.file, m.index, 1000);
    if (big && CellOf(big, &cell)) {
        ratio = (cell.ascent + cell.descent) / 1000.0;
    } else if (TTF_Font* ttf = OpenTtfFace(m.file, 1000, m.index)) {
        ratio = (TTF_FontAscent(ttf) - TTF_FontDescent(ttf)) / 1000.0;
        TTF_CloseFont(ttf);
    }
    if (big)
        FT_Done_Face(big);
    cache[key] = ratio;
    return ratio;
}

// The face at its size in FreeType, opened by the first glyph or cell asked of it.
FT_Face FreeTypeFace(FontFace* f) {
    if (!f->ftOpened) {
        f->ftOpened = true;
        f->ft = OpenFreeTypeFace(f->file, f->index, f->em);
    }
    return f->ft;
}

// SDL_ttf's side of a face, opened when first needed: for a character FreeType is not
// asked for directly, for a style SDL_ttf makes itself, or for the widths of all letters.
TTF_Font* TtfFace(FontFace* f) {
    if (!f->ttfOpened) {
        f->ttfOpened = true;
        f->ttf = OpenTtfFace(f->file, f->em, f->index);
        if (f->ttf) {
            TTF_SetFontStyle(f->ttf, f->ttfStyle);
            TTF_SetFontHinting(f->ttf, TTF_HINTING_NORMAL);
            TTF_SetFontKerning(f->ttf, 0); // the system places glyphs by their advances alone
        }
    }
    return f->ttf;
}

} // namespace

// From the glyphs' metrics alone: a glyph is rendered only when some text first draws it.
void MeasureWidths(FontFace* f) {
    if (f->measured)
        return;
    f->measured = true;
    int total = 0, n = 0, widest = 0;
    TTF_Font* ttf = TtfFace(f);
    for (char32_t c = 0x20; c < 0x7F; c++) {
        int minx, maxx, miny, maxy, advance = 0;
        if (!ttf || TTF_GlyphMetrics32(ttf, Uint32(c), &minx, &maxx, &miny, &maxy, &advance) != 0)
            advance = 0;
        widest = std::max(widest, advance);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            total += advance;
            n++;
        }
    }
    f->aveCharWidth = n ? (total + n / 2) / n : 0;
    f->maxCharWidth = widest;
}

namespace {

// Coverage blended linearly looks thin and grey on the small white screen; lifting the
// partial coverage keeps the edges smooth while the stems read as solid strokes.
uint8_t Contrast(uint8_t a) {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; i++)
            t[i] = uint8_t(std::lround(255.0 * std::pow(i / 255.0, 1.0 / 1.5)));
        return t;
    }();
    return table[a];
}

} // namespace

void EnsureTtf() {
    static bool done = false;
    if (!done) {
        TTF_Init();
        done = true;
    }
}

FontFace* ResolveFont(int height, int weight, bool italic, bool underline, bool strikeOut,
                      LPCWSTR face) {
    EnsureTtf();
    bool bold = weight >= 600;
    std::string family = FreeFamily(NarrowUtf8(face));
    FileMatch m = MatchFile(family, bold, italic);
    if (m.file.empty())
        m = MatchFile("sans-serif", bold, italic);
    if (m.file.empty())
        return nullptr;
    // A negative height is the em itself; a positive one is the whole cell, and the face
    // gets the largest whole-pixel em whose cell does not exceed it.
    int em;
    if (height < 0)
        em = -height;
    else if (height == 0)
        em = 11;
    else
        em = std::max(1, int(std::floor(height / CellPerEm(m) + 1e-6)));
    em = std::min(em, 400);

    static std::map<std::string, std::unique_ptr<FontFace>> faces;
    std::string key = m.file + "#" + std::to_string(m.index) + "@" + std::to_string(em) +
                      (bold ? "b" : "-") + (italic ? "i" : "-") + (underline ? "u" : "-") +
                      (strikeOut ? "s" : "-");
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second.get();
    int style = TTF_STYLE_NORMAL;
    if (bold && !m.bold)
        style |= TTF_STYLE_BOLD;
    if (italic && !m.italic)
        style |= TTF_STYLE_ITALIC;
    auto f = std::make_unique<FontFace>();
    f->file = m.file;
    f->index = m.index;
    f->ttfStyle = style;
    f->em = em;
    // The cell from FreeType's face, which draws the face's common glyphs, so that SDL_ttf's
    // side is opened only for what needs it; a style that SDL_ttf makes itself takes its cell
    // from SDL_ttf.
    Cell cell;
    FT_Face ft = style != TTF_STYLE_NORMAL ? nullptr : FreeTypeFace(f.get());
    if (ft && CellOf(ft, &cell)) {
        f->ascent = cell.ascent;
        f->descent = cell.descent;
        f->height = std::max(cell.height, cell.ascent + cell.descent);
    } else if (TTF_Font* ttf = TtfFace(f.get())) {
        f->ascent = TTF_FontAscent(ttf);
        f->descent = -TTF_FontDescent(ttf);
        f->height = std::max(TTF_FontHeight(ttf), f->ascent + f->descent);
    } else {
        if (f->ft)
            FT_Done_Face(f->ft);
        return nullptr;
    }
    f->weight = bold ? FW_BOLD : FW_NORMAL;
    f->underline = underline;
    f->strikeOut = strikeOut;
    FontFace* out = f.get();
    faces[key] = std::move(f);
    return out;
}

namespace {

// SDL_ttf renders a glyph as a text of one letter and shapes it first, which costs several
// times the rasterising itself. The space, letters, digits and signs of the Latin alphabets
// are rasterised by FreeType directly, at the face's size and with its hinting, and placed
// as SDL_ttf places them, so they come out the same (the space, which has no ink, with the
// same advance). Every other character (among them the soft hyphen, which shaping hides),
// and faces that SDL_ttf emboldens or slants itself, go through SDL_ttf.
bool RasterisedDirectly(const FontFace* f, char32_t ch) {
    return f->ttfStyle == TTF_STYLE_NORMAL &&
           ((ch >= 0x20 && ch < 0x7F) || (ch >= 0xA0 && ch < 0x250 && ch != 0xAD));
}

// False when FreeType cannot give the glyph; SDL_ttf is asked then.
bool RasteriseDirectly(FontFace* f, char32_t ch, Glyph* g) {
    FT_Face face = FreeTypeFace(f);
    if (!face ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, FT_ULong(ch)), FT_LOAD_TARGET_NORMAL) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    bool inked = b.width > 0 && b.rows > 0; // a space has no bitmap at all
    if (inked && (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.pitch < 0))
        return false;
    g->advance = int(slot->advance.x >> 6);
    if (!inked)
        return true;
    // Mask rows start at the cell's top, or at the glyph's own where it rises above the
    // ascent (as an accent on a capital does at small sizes).
    int above = std::max(f->ascent, slot->bitmap_top) - slot->bitmap_top;
    g->left = slot->bitmap_left;
    g->width = int(b.width);
    g->height = above + int(b.rows);
    g->mask.assign(size_t(g->width) * g->height, 0);
    for (unsigned y = 0; y < b.rows; y++) {
        const uint8_t* row = b.buffer + size_t(y) * b.pitch;
        uint8_t* out = g->mask.data() + size_t(above + int(y)) * g->width;
        for (unsigned x = 0; x < b.width; x++)
            out[x] = Contrast(row[x]);
    }
    return true;
}

} // namespace

const Glyph& GlyphOf(FontFace* f, char32_t ch) {
    Glyph* g;
    if (ch < 256) {
        g = &f->latin[ch];
    } else {
        g = &f->others[ch];
    }
    if (g->ready)
        return *g;
    g->ready = true;
    if (RasterisedDirectly(f, ch) && RasteriseDirectly(f, ch, g))
        return *g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_Font* ttf = TtfFace(f);
    if (!ttf || TTF_GlyphMetrics32(ttf, Uint32(ch), &minx, &maxx, &miny, &maxy, &advance) != 0)
        return *g;
    g->advance = advance;
    if (ch == ' ' || ch < 0x20)
        return *g;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderGlyph32_Blended(ttf, Uint32(ch), white);
    if (!s)
        return *g;
    // Rendered glyph surfaces begin at the pen, or at the left bearing when it is negative,
    // and span the whole cell from its top.
    g->left = std::min(0, minx);
    g->width = s->w;
    g->height = s->h;
    g->mask.resize(size_t(s->w) * s->h);
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; x++)
            g->mask[size_t(y) * s->w + x] = Contrast(uint8_t(row[x] >> 24));
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return *g;
}

} // namespace tw::gdi
