// Windows: the handle table, classes, creation and destruction, window data and the family
// of a window, text, showing and the window order. Where windows lie is geometry.cpp;
// focus and activation are focus.cpp.
//
// Index of this file:
//  - The handle table and the window order
//  - Classes
//  - Creation and destruction
//  - Window data
//  - Text
//  - Showing
//  - Finding windows, command bars, the top bar's button
#include "platform/user/internal.h"

#include <algorithm>
#include <cstring>

namespace tw::user {

// ---- The handle table and the window order ----------------------------------------------

State* const gWindowSystem = new State;

// Hooks for windows whose handles carry REMOTE_HWND_BIT, installed by SetRemoteWindowHooks. While
// set, IsWindow accepts every such handle without asking, ShowWindow forwards to it, and
// FindWindowW asks it when a search by title alone finds nothing here.
RemoteWindowHooks* gRemote = nullptr;

// A handle's slot is its low bits (handle & (size - 1)), so there is no probing: the loop below
// picks a handle whose slot is free. The masks treat the slot count as a power of two, which
// doubling keeps. Example: 8 slots and 3 live windows give 2 * 4 = 8, no growth; a fourth add
// gives 2 * 5 = 10 > 8 and the table grows to 16.
HWND WindowTable::Add(const WindowPtr& w) {
    // Kept at most half full, so that a free slot is never far.
    if (2 * (live_ + 1) > slots_.size()) {
        // Live handles in different slots differ in their low bits, so they still differ
        // with one bit more: the move never puts two windows in one slot.
        std::vector<WindowPtr> bigger(slots_.size() * 2);
        for (WindowPtr& old : slots_)
            if (old)
                bigger[HandleValue(old->hwnd) & (bigger.size() - 1)] = std::move(old);
        slots_.swap(bigger);
    }
    // Skips values 0 and 1, so no window gets a null or 1 handle, and skips values whose slot is
    // taken. Example: 8 slots and next_ 10 try slot 2; if it is taken, 11 tries slot 3. The
    // half-full rule keeps the walk short, and the counter wraps below the remote bit.
    while (slots_[next_ & (slots_.size() - 1)] || next_ < 2)
        next_ = (next_ + 1) & (REMOTE_HWND_BIT - 1); // our own handles never carry that bit
    // The counter moves past the handle just given, so the next search starts beyond it.
    w->hwnd = reinterpret_cast<HWND>(next_++);
    slots_[HandleValue(w->hwnd) & (slots_.size() - 1)] = w;
    live_++;
    return w->hwnd;
}

void WindowTable::Erase(HWND hwnd) {
    // Two handles can share a slot over time (with 8 slots, handles 3 and 11 both use slot 3). The
    // check keeps a stale handle from erasing the window that now lives there.
    WindowPtr& w = slots_[HandleValue(hwnd) & (slots_.size() - 1)];
    if (w && w->hwnd == hwnd) {
        w.reset();
        live_--;
    }
}

// The slot count and the handle counter are kept, so handles given after a clear go on from where
// they were.
void WindowTable::Clear() {
    for (WindowPtr& w : slots_)
        w.reset();
    live_ = 0;
}

WindowPtr Get(HWND hwnd) {
    const WindowPtr* w = FindLive(hwnd);
    return w ? *w : nullptr;
}

// A window styled WS_CHILD but without a parent still counts as top-level.
bool IsTopLevel(const WindowPtr& w) {
    return !(w->style & WS_CHILD) || !w->parent;
}

// Climbs parents to the top-level window. An attached window, such as a command bar, reports its
// owner instead, so it counts as part of that window. Returns null if any window on the way is
// gone.
HWND TopLevelOf(HWND hwnd) {
    auto w = Get(hwnd);
    while (w && !IsTopLevel(w))
        w = Get(w->parent);
    if (!w)
        return nullptr;
    if (w->attached && Get(w->owner))
        return w->owner;
    return w->hwnd;
}

// Puts a top-level window at the top of its band (topmost windows stay above the others),
// with the windows it owns above it.
static void PlaceTop(HWND hwnd) {
    // Attached windows are kept out of topZ, so they are never placed. Index 0 is the top: a
    // topmost window goes to index 0, any other goes just below the leading run of topmost
    // windows. Example: [T1, T2, A, B] with B not topmost becomes [T1, T2, B, A].
    auto w = Get(hwnd);
    if (!w || w->attached)
        return;
    auto& z = WindowSystem().topZ;
    // Removing it first keeps the handle from appearing twice and from counting itself in the band
    // scan.
    RemoveFrom(z, hwnd);
    size_t pos = 0;
    if (!(w->exStyle & WS_EX_TOPMOST))
        while (pos < z.size()) {
            auto o = Get(z[pos]);
            if (!o || !(o->exStyle & WS_EX_TOPMOST))
                break;
            ++pos;
        }
    z.insert(z.begin() + pos, hwnd);
}

// Attached bars are not in topZ and lie outside the window's area, so their areas are redrawn as
// well. Bars already being destroyed are skipped.
void InvalidateWithBars(const WindowPtr& w) {
    InvalidateWindowArea(w);
    for (const WindowPtr& b : WindowSystem().windows)
        if (b->attached && b->owner == w->hwnd && !b->destroying)
            InvalidateWindowArea(b);
}

// Example with no topmost windows: [X, O1, W, O2], where W owns O1 and O2. Placing W gives [W, X,
// O1, O2]. Placing O2 and then O1 (the reverse order) gives [O1, O2, W, X], so the owned windows
// keep their order and stay above W.
void BringToTop(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w || !IsTopLevel(w))
        return;
    // A copy, because PlaceTop edits topZ while the owned windows are still being collected in
    // their old order.
    std::vector<HWND> before = WindowSystem().topZ;
    PlaceTop(hwnd);
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    for (HWND h : before) {
        auto o = Get(h);
        if (o && o->owner == hwnd && h != hwnd)
            owned.push_back(h);
    }
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        PlaceTop(*it);
    // The window is redrawn only if the order changed; its owned windows are redrawn in every
    // case.
    if (before != WindowSystem().topZ)
        InvalidateWithBars(w);
    for (HWND h : owned)
        if (auto o = Get(h))
            InvalidateWithBars(o);
}

} // namespace tw::user

using namespace tw::user;

// ---- Classes -------------------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // Fails with 0 on a missing or atom-style name or a missing procedure. System classes are
    // registered first, so a new name that clashes with one of them is refused with 1410 like any
    // other duplicate.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    RegisterSystemClasses();
    // The key is uppercased so class names match whatever their case; the class keeps the name as
    // given.
    std::u16string key = Upper(Str(wc->lpszClassName));
    auto& classes = WindowSystem().classes;
    if (classes.count(key)) {
        SetLastError(1410); // the class exists already
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = Str(wc->lpszClassName);
    c->proc = wc->lpfnWndProc;
    // A negative count of extra bytes is stored as 0.
    c->cbWndExtra = std::max(0, wc->cbWndExtra);
    c->background = wc->hbrBackground;
    c->instance = wc->hInstance;
    classes[key] = c;
    // The atom is the number of registered classes at this point, system classes included.
    return ATOM(classes.size());
}

// ---- Creation and destruction --------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    RegisterSystemClasses();
    SetUiThread();
    if (!className || IS_INTRESOURCE(className))
        return nullptr;
    auto it = WindowSystem().classes.find(Upper(Str(className)));
    if (it == WindowSystem().classes.end()) {
        SetLastError(1407); // no such class
        return nullptr;
    }
    WindowPtr p;
    if (parent) {
        p = Get(parent);
        if (!p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    // A child without a parent fails without setting an error code.
    if ((style & WS_CHILD) && !p)
        return nullptr;
    auto w = std::make_shared<Window>();
    w->cls = it->second;
    w->proc = it->second->proc;
    // The window stays hidden through WM_CREATE and WM_SIZE. A requested WS_VISIBLE is applied at
    // the end through ShowWindow, which sends WM_SHOWWINDOW and may activate.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(size_t(it->second->cbWndExtra), 0);
    if (windowName && !IS_INTRESOURCE(windowName))
        w->text = windowName;
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    w->rect = RECT{x, y, x + width, y + height};
    if (style & WS_CHILD) {
        w->parent = parent;
        // Only the low 16 bits of the menu handle become the id: 0x12345 gives 0x2345. GetDlgItem
        // masks the same way.
        w->id = int(reinterpret_cast<uintptr_t>(menuOrId) & 0xFFFF);
    } else {
        // A top-level window's "parent" is its owner (the owner's top-level window).
        w->owner = parent ? TopLevelOf(parent) : nullptr;
    }
    WindowSystem().windows.Add(w);
    if (w->parent) {
        p->children.push_back(w->hwnd);
        p->childIds.push_back(w->id);
        p->zchildren.push_back(w->hwnd); // later children lie below earlier ones
    } else {
        // PlaceTop removes the handle just pushed and reinserts it at the top of its band.
        WindowSystem().topZ.push_back(w->hwnd);
        PlaceTop(w->hwnd);
    }
    HWND h = w->hwnd;
    CREATESTRUCTW cs{param, instance, menuOrId,    parent,     height,    width,
                     y,     x,        LONG(style), windowName, className, exStyle};
    // Returning -1 from WM_CREATE destroys the window, and creation returns null.
    if (SendMessageW(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The handle is looked up again because the WM_CREATE handler may have destroyed the window.
    auto w2 = Get(h);
    if (!w2)
        return nullptr;
    // Width and height come from the stored rectangle, after negative sizes were clamped to 0.
    SendMessageW(h, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(w2->rect.right - w2->rect.left, w2->rect.bottom - w2->rect.top));
    ReportAccess(AccessChange::Created, h);
    if (style & WS_VISIBLE)
        ShowWindow(h, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return h;
}

BOOL DestroyWindow(HWND hwnd) {
    // Remote windows cannot be destroyed here.
    if (HandleValue(hwnd) & REMOTE_HWND_BIT)
        return FALSE;
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    // Both are taken before the window is hidden, because hiding changes what they report.
    bool wasVisible = EffectivelyVisible(w);
    RECT area = VisibleScreenRect(w);
    bool wasForeground = WindowSystem().foreground == hwnd;
    // A visible top-level window is hidden before WM_DESTROY, so activation passes to another
    // window while this one still exists.
    if (IsTopLevel(w) && (w->style & WS_VISIBLE)) {
        w->style &= ~WS_VISIBLE;
        if (wasForeground)
            ActivateNextAfterHiding(hwnd);
    }
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // Owned windows (command bars, message boxes, menus) go with their owner.
    std::vector<HWND> owned;
    // Owners are collected before any are destroyed, because each destruction erases an entry from
    // the table being walked. Windows marked as destroying are skipped.
    for (const WindowPtr& o : WindowSystem().windows)
        if (o->owner == hwnd && !o->destroying)
            owned.push_back(o->hwnd);
    for (HWND h : owned)
        DestroyWindow(h);
    // A copy, because each child's destruction erases it from w->children. The parent gets
    // WM_DESTROY before its children and WM_NCDESTROY after them.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        DestroyWindow(c);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    w->destroying = true;
    ReportAccess(AccessChange::Destroyed, hwnd);
    if (w->parent)
        if (auto p = Get(w->parent)) {
            // The walk goes backwards so erasing keeps the remaining indices valid. childIds is
            // erased at the same index to stay parallel to children.
            for (size_t k = p->children.size(); k-- > 0;) {
                if (p->children[k] == hwnd) {
                    p->children.erase(p->children.begin() + ptrdiff_t(k));
                    p->childIds.erase(p->childIds.begin() + ptrdiff_t(k));
                }
            }
            RemoveFrom(p->zchildren, hwnd);
        }
    // Every global reference to the handle is cleared, so none of them is left pointing to a
    // window that is gone.
    RemoveFrom(WindowSystem().topZ, hwnd);
    RemoveTimersOf(hwnd);
    if (WindowSystem().foreground == hwnd) {
        WindowSystem().foreground = nullptr;
        ReportAccess(AccessChange::Foreground, nullptr);
        MarkTopBarDirty();
    }
    if (WindowSystem().focus == hwnd) {
        WindowSystem().focus = nullptr;
        ReportAccess(AccessChange::Focus, nullptr);
    }
    if (WindowSystem().capture == hwnd)
        WindowSystem().capture = nullptr;
    if (WindowSystem().stylusTarget == hwnd)
        WindowSystem().stylusTarget = nullptr;
    if (WindowSystem().framePress == hwnd)
        WindowSystem().framePress = nullptr;
    if (WindowSystem().hovered == hwnd)
        WindowSystem().hovered = nullptr;
    if (wasVisible)
        AddDirty(area);
    // The table's reference is dropped last; the local w keeps the object alive until the return.
    WindowSystem().windows.Erase(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    if ((HandleValue(hwnd) & REMOTE_HWND_BIT) && gRemote)
        return TRUE;
    return Get(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd) {
    auto w = Get(hwnd);
    return w && EffectivelyVisible(w);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // The message, report and redraw happen only when the state actually changes. The result is
    // the old disabled state: disabling an enabled window returns FALSE.
    if (wasDisabled != !enable) {
        ReportAccess(AccessChange::Enabled, hwnd);
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    auto w = Get(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// ---- Window data ---------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Window* w = Peek(hwnd);
    // The extra bytes first: every message to a control starts by reading its state there.
    if (w && index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        case GWL_ID: return w->id;
        case GWL_STYLE: return LONG_PTR(w->style);
        case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
        case GWLP_USERDATA: return w->userData;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    auto w = Get(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The old value is read before any change, through the same lookup order the reader uses.
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
        case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
        case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
        case GWLP_HWNDPARENT:
            // Only a top-level window's owner can change. The window order is not touched.
            if (IsTopLevel(w))
                w->owner = reinterpret_cast<HWND>(value);
            return old;
        case GWL_ID:
            // The parallel childIds entry is updated so GetDlgItem finds the window by its new id.
            w->id = int(value);
            if (Window* p = Peek(w->parent)) {
                for (size_t k = 0; k < p->children.size(); k++)
                    if (p->children[k] == hwnd)
                        p->childIds[k] = w->id;
            }
            return old;
        case GWL_STYLE: {
            // WS_VISIBLE cannot be changed through the style; the current bit is kept whatever
            // value is passed.
            DWORD keep = w->style & WS_VISIBLE;
            w->style = (DWORD(value) & ~WS_VISIBLE) | keep;
            return old;
        }
        case GWL_EXSTYLE: w->exStyle = DWORD(value); return old;
        case GWLP_USERDATA: w->userData = value; return old;
    }
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG GetWindowLongW(HWND hwnd, int index) {
    // The result is truncated to LONG.
    return LONG(GetWindowLongPtrW(hwnd, index));
}

HWND GetParent(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w)
        return nullptr;
    return w->parent ? w->parent : w->owner;
}

HWND GetTopWindow(HWND parent) {
    if (!parent) {
        // The first handle in topZ that is still live, which is the topmost window.
        for (HWND h : WindowSystem().topZ)
            if (Get(h))
                return h;
        return nullptr;
    }
    auto p = Get(parent);
    if (!p || p->children.empty())
        return nullptr;
    // The first child in creation order, read from children rather than zchildren.
    return p->children.front();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    auto w = Get(hwnd);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER)
        return w->owner;
    // Siblings are a child's entries in its parent's children list, or the topZ order for a
    // top-level window. An attached window is in neither list, so NEXT and PREV return null for
    // it.
    const std::vector<HWND>* list = nullptr;
    if (w->parent) {
        auto p = Get(w->parent);
        if (!p)
            return nullptr;
        list = &p->children;
    } else {
        list = &WindowSystem().topZ;
    }
    auto pos = std::find(list->begin(), list->end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST: return list->empty() ? nullptr : list->front();
        case GW_HWNDLAST: return list->empty() ? nullptr : list->back();
        case GW_HWNDNEXT:
            if (pos == list->end() || pos + 1 == list->end())
                return nullptr;
            return *(pos + 1);
        case GW_HWNDPREV:
            if (pos == list->end() || pos == list->begin())
                return nullptr;
            return *(pos - 1);
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    auto w = Get(hwnd);
    // Top-level windows report 0.
    return w && w->parent ? w->id : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* d = Peek(dialog);
    if (!d)
        return nullptr;
    // The ids are kept beside the children: the tables' loads and scans find their lists
    // here for every row, and reading each child's window for its id costs them more.
    for (size_t k = 0; k < d->childIds.size(); k++)
        if (d->childIds[k] == (id & 0xFFFF) && Peek(d->children[k]))
            return d->children[k];
    return nullptr;
}

int GetClassNameW(HWND hwnd, LPWSTR name, int cap) {
    auto w = Get(hwnd);
    if (!w || !name || cap <= 0)
        return 0;
    // Copies at most cap - 1 characters and adds the terminator. Example: "BUTTON" with cap 4
    // gives "BUT" and returns 3.
    size_t n = std::min(w->cls->name.size(), size_t(cap - 1));
    std::memcpy(name, w->cls->name.data(), n * sizeof(WCHAR));
    name[n] = 0;
    return int(n);
}

// ---- Text ----------------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!Get(hwnd))
        return FALSE;
    // The text goes through WM_SETTEXT, so the window's procedure decides what is stored. A
    // nonzero reply becomes TRUE.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int cap) {
    if (!text || cap <= 0)
        return 0;
    // The buffer is emptied before the handle is checked, so a bad handle leaves an empty string.
    text[0] = 0;
    if (!Get(hwnd))
        return 0;
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(cap), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (!Get(hwnd))
        return 0;
    return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Showing -------------------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
    if (HandleValue(hwnd) & REMOTE_HWND_BIT)
        return gRemote ? gRemote->Show(hwnd, cmd) : FALSE;
    auto w = Get(hwnd);
    if (!w)
        return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    // Every command except SW_HIDE and SW_MINIMIZE shows the window. SW_SHOWMINIMIZED also
    // activates it.
    bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    bool activate =
        IsTopLevel(w) && !w->attached && !(w->exStyle & WS_EX_NOACTIVATE) &&
        (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE || cmd == SW_SHOWMINIMIZED);
    if (show && !wasVisible) {
        w->style |= WS_VISIBLE;
        ReportAccess(AccessChange::Shown, hwnd);
        SendMessageW(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The handle is looked up again because the WM_SHOWWINDOW handler may have destroyed the
        // window.
        if (auto w2 = Get(hwnd)) {
            // Its command bars lie outside its own area.
            if (IsTopLevel(w2))
                InvalidateWithBars(w2);
            else
                InvalidateWindowArea(w2);
        }
    } else if (!show && wasVisible) {
        // Captured before the bit is cleared, because afterwards neither the window nor its bars
        // count as visible.
        RECT area = VisibleScreenRect(w);
        bool wasEffective = EffectivelyVisible(w);
        std::vector<RECT> barAreas;
        if (IsTopLevel(w))
            for (const WindowPtr& b : WindowSystem().windows)
                if (b->attached && b->owner == hwnd && EffectivelyVisible(b))
                    barAreas.push_back(VisibleScreenRect(b));
        w->style &= ~WS_VISIBLE;
        ReportAccess(AccessChange::Hidden, hwnd);
        if (wasEffective)
            AddDirty(area);
        for (auto& r : barAreas)
            AddDirty(r);
        SendMessageW(hwnd, WM_SHOWWINDOW, FALSE, 0);
        HWND focus = WindowSystem().focus;
        bool holdsFocus = focus == hwnd;
        // For a child window the focus's ancestors are walked, so hiding a container that holds
        // the focused control also gives up the focus.
        for (HWND p = focus; p && !holdsFocus && !IsTopLevel(w); p = GetParent(p))
            holdsFocus = p == hwnd;
        if (holdsFocus) {
            // A control hidden with the focus (a tab changed): its window finds another
            // once the message that hid it is done, when the new tab's controls are shown.
            if (!IsTopLevel(w))
                WindowSystem().focusHiddenIn = TopLevelOf(hwnd);
            SetFocus(nullptr);
        }
        if (WindowSystem().foreground == hwnd)
            ActivateNextAfterHiding(hwnd);
        if (WindowSystem().capture == hwnd)
            ReleaseCapture();
    }
    // Activation is also tried when the window was already visible. The handle is checked again
    // because the messages above may have destroyed the window.
    if (show && activate && WindowSystem().foreground != hwnd && Get(hwnd))
        ActivateWindow(hwnd, WA_ACTIVE);
    return wasVisible;
}

// ---- Finding windows, command bars, the top bar's button -------------------------------

HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
    // The search runs in topZ order, so the top match wins. Class names match whatever their case,
    // titles only exactly, and attached windows are not searched.
    for (HWND h : WindowSystem().topZ) {
        auto w = Get(h);
        if (!w)
            continue;
        if (className && !IS_INTRESOURCE(className) &&
            !EqualsNoCase(className, w->cls->name.c_str()))
            continue;
        if (title && w->text != Str(title))
            continue;
        return h;
    }
    if (gRemote && title && !className)
        return gRemote->Find(title);
    return nullptr;
}

void SetRemoteWindowHooks(RemoteWindowHooks* hooks) {
    gRemote = hooks;
}

BOOL AttachToOwner(HWND popup) {
    auto w = Get(popup);
    if (!w || !IsTopLevel(w) || !Get(w->owner))
        return FALSE;
    w->attached = true;
    // Once out of topZ, PlaceTop ignores the window, TopLevelOf maps it to its owner, and its
    // owner's redraws and hiding include it.
    RemoveFrom(WindowSystem().topZ, popup);
    InvalidateWindowArea(w);
    return TRUE;
}

BOOL SetDoneButton(HWND hwnd, BOOL ok) {
    // The flag is stored on the top-level window, so a control or an attached bar sets it for the
    // window that holds it.
    HWND top = TopLevelOf(hwnd);
    auto w = Get(top);
    if (!w)
        return FALSE;
    w->doneButton = ok != FALSE;
    MarkTopBarDirty();
    return TRUE;
}

BOOL GetDoneButton(HWND hwnd) {
    auto w = Get(TopLevelOf(hwnd));
    return w && w->doneButton;
}
