// Helpers the files of the window system share: strings (names compared without case) and
// rectangles.
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

// Null and integer resource ids (IS_INTRESOURCE) both become the empty string, so two of them
// compare equal.
std::u16string Str(LPCWSTR s) {
    if (!s || IS_INTRESOURCE(s))
        return std::u16string();
    return std::u16string(s);
}

// Folds only ASCII a–z (u'a', 97, minus 32 gives u'A'); other letters are left as they are.
std::u16string Upper(const std::u16string& s) {
    std::u16string r = s;
    for (auto& c : r)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return r;
}

bool EqualsNoCase(LPCWSTR a, LPCWSTR b) {
    return Upper(Str(a)) == Upper(Str(b));
}

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
// An empty side is dropped rather than stretched to: {0,0,0,0} with {10,10,20,20} gives
// {10,10,20,20}.
RECT Union(const RECT& a, const RECT& b) {
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
// Right and bottom edges are excluded: x == right is outside.
bool Contains(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
void OffsetRectBy(RECT* r, int dx, int dy) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

void RemoveFrom(std::vector<HWND>& v, HWND h) {
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

} // namespace tw::user
