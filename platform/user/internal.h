// The window system's own state, shared by the files of platform/user (not a public
// header: programs and other libraries use user.h).
#pragma once

#include "platform/user/user.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw::user {

// Screen geometry of the handheld (the sizes are in user.h).
constexpr int kWorkTop = kTopBarH;                      // work area top
constexpr int kCommandBarTop = kScreenH - kCommandBarH; // 294

// Dialog units. Across, the handheld's own: its dialog font ("MS Sans Serif" 8, drawn as
// Tahoma 8 at 96 dpi) has an average character width of 6 px, so 4 units are 6 px (a
// 148-unit list is 222 px wide, as the lists' columns were made for). Down, fixed so that a
// full-screen template of 167 units fills the 268 px work area (the handheld's 13 px
// character height would push the bottom tab strip 3 px under the command bar). Rounded to
// the nearest pixel.
inline LONG DluX(LONG v) {
    long n = long(v) * 6;
    return LONG(n >= 0 ? (n + 2) / 4 : -((-n + 2) / 4));
}
inline LONG DluY(LONG v) {
    long n = long(v) * kWorkH;
    return LONG(n >= 0 ? (n + 83) / 167 : -((-n + 83) / 167));
}

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    int cbWndExtra = 0;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
    bool system = false; // the window system's own classes, kept across a reset
};

struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
    bool shownOnce = false;
    bool running = false; // its modal loop is on the stack
    bool messageBox = false;
    int defId = 0;            // DM_SETDEFID's button, 0: the BS_DEFPUSHBUTTON one
    HWND heldOwner = nullptr; // the owner this dialog disabled, enabled again when it ends
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr; // child windows
    HWND owner = nullptr;  // top-level windows
    HINSTANCE instance = nullptr;
    std::vector<HWND> children;  // creation order
    std::vector<int> childIds;   // the ids of children, in the same order
    std::vector<HWND> zchildren; // sibling order of the children, topmost first
    std::u16string text;
    RECT rect{}; // child: in the parent's client coordinates; top-level: screen
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    bool attached = false;   // a command bar: shown with its owner, painted right above it
    bool redraw = true;      // WM_SETREDRAW
    bool doneButton = false; // the top bar shows "ok" for this window
    bool destroying = false;
    HWND lastFocus = nullptr; // top-level: the focus it had when it was last deactivated
    HFONT font = nullptr;
    std::u16string accessName; // what a screen reader calls it, when not its text
    // Painting
    int paintDepth = 0;          // BeginPaint calls open on this window
    bool paintedByOther = false; // someone else painted it during its own WM_PAINT
    RECT paintClip{};            // client coordinates of the area being painted
    bool inPaintRound = false;
    std::u16string drawnText;    // the texts its last paint drew (DrawnText)
    std::u16string paintingText; // those of the paint in progress
    std::unique_ptr<DialogState> dlg;
};

using WindowPtr = std::shared_ptr<Window>;

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC proc;
    uint64_t due;
    uint64_t seq;
};

struct QueueItem {
    enum Kind { Message, Stylus, Task, Key, Char, Wheel, Hover } kind = Message;
    MSG msg{};
    int stylusAction = 0; // 0 down, 1 move, 2 up
    int x = 0, y = 0;
    UINT vk = 0;       // Key: the virtual key; Char: the UTF-16 unit
    bool down = false; // Key
    int notches = 0;   // Wheel
    std::function<void()> task;
};

inline uintptr_t HandleValue(HWND h) {
    return reinterpret_cast<uintptr_t>(h);
}

// The live windows by handle. Handles are numbered upwards, never given out twice, and a
// window sits in the slot that its number's low bits name; the rest of the number, kept
// with the window, is the generation that tells it from the slot's earlier tenants. So a
// look-up is one index and one comparison, and a stale handle finds nothing.
class WindowTable {
  public:
    WindowTable() : slots_(kFirstSize) {}
    // Gives w the next handle whose slot is free and keeps it there.
    HWND Add(const WindowPtr& w);
    const WindowPtr* Find(HWND hwnd) const {
        const WindowPtr& w = slots_[HandleValue(hwnd) & (slots_.size() - 1)];
        return w && w->hwnd == hwnd ? &w : nullptr;
    }
    void Erase(HWND hwnd);
    void Clear();
    bool empty() const { return live_ == 0; }

    // The live windows, in no particular order.
    class Iterator {
      public:
        Iterator(const WindowPtr* at, const WindowPtr* end) : at_(at), end_(end) { Skip(); }
        const WindowPtr& operator*() const { return *at_; }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

      private:
        void Skip() {
            while (at_ != end_ && !*at_)
                ++at_;
        }
        const WindowPtr* at_;
        const WindowPtr* end_;
    };
    Iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    Iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

  private:
    static constexpr size_t kFirstSize = 64; // a power of two, as every size after it
    std::vector<WindowPtr> slots_;
    size_t live_ = 0;
    uintptr_t next_ = 2; // 0 and 1 mean HWND_TOP and HWND_BOTTOM
};

struct State {
    WindowTable windows;
    std::vector<HWND> topZ; // top-level windows, topmost first (command bars excluded)
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes; // upper-cased names
    HWND foreground = nullptr;
    HWND focus = nullptr;
    HWND focusHiddenIn = nullptr; // the top-level window whose focused control was hidden
    HWND capture = nullptr;
    std::deque<QueueItem> posted;
    std::vector<Timer> timers;
    uint64_t timerSeq = 0;
    UINT_PTR nextTimerId = 0x7000;
    RECT dirty{}; // the screen area to repaint in the next paint round
    bool quit = false;
    int quitCode = 0;
    bool abortModal = false;
    HCURSOR cursor = nullptr;
    // Stylus
    bool stylusDown = false;
    bool topBarPress = false;
    HWND stylusTarget = nullptr;
    // The pointer's rest (PointerHover)
    POINT pointer{-1, -1};        // where the pointer is, x < 0 off the screen
    UINT_PTR hoverTimer = 0;      // running while the pointer rests and no window was told
    HWND hovered = nullptr;       // the window told of the rest, until it is over
    POINT hoverAt{};              // where that rest began
    HWND framePress = nullptr;    // a top-level window whose frame the stylus went down on
    bool framePressClose = false; // on the X of its caption
    // Keyboard
    bool keys[256] = {};          // down, as of the key message taken last
    bool altAlone = false;        // Alt went down and nothing else has since
    std::vector<HWND> modalLoops; // dialogs whose modal loops run, outermost first
    // Assistive technology: the changes gathered for its hooks since they last heard
    AccessibilityHooks* access = nullptr;
    std::vector<AccessEvent> accessPending;
};

// The window system's state: one for the process, made before main and kept for its whole
// life. A plain pointer, read in place like Peek below: every message sent looks its window
// up here, a control's message twice.
extern State* const gWindowSystem;
inline State& WindowSystem() {
    return *gWindowSystem;
}

// The live window of a handle: none for a handle never given out, or one being destroyed.
inline const WindowPtr* FindLive(HWND hwnd) {
    const WindowPtr* w = hwnd ? WindowSystem().windows.Find(hwnd) : nullptr;
    return w && !(*w)->destroying ? w : nullptr;
}

// Assistive technology hears of a change when the loop next has nothing to do; nothing is
// gathered while no hooks listen.
void GatherAccessChange(AccessChange change, HWND hwnd);
inline void ReportAccess(AccessChange change, HWND hwnd) {
    if (gWindowSystem->access)
        GatherAccessChange(change, hwnd);
}
// A paint of the window ended: the texts it drew become what it shows (DrawnText).
void PaintedText(const std::shared_ptr<Window>& w);

// The windows of another process (SetRemoteWindowHooks); null when there are none.
extern RemoteWindowHooks* gRemote;

WindowPtr Get(HWND hwnd);
// The same look-up for a call that only reads the window and calls out to nothing: no
// share of its ownership is taken.
inline Window* Peek(HWND hwnd) {
    const WindowPtr* w = FindLive(hwnd);
    return w ? w->get() : nullptr;
}

std::u16string Upper(const std::u16string& s);
std::u16string Str(LPCWSTR s);
bool EqualsNoCase(LPCWSTR a, LPCWSTR b);
void RemoveFrom(std::vector<HWND>& v, HWND h); // every place of h in v

// Geometry
RECT ScreenRect(const WindowPtr& w);         // the window's rectangle on the screen
RECT ClientScreenRect(const WindowPtr& w);   // its client area on the screen
bool EffectivelyVisible(const WindowPtr& w); // it and every ancestor (and owner of a bar)
RECT VisibleScreenRect(const WindowPtr& w);  // the part not clipped by ancestors
HWND TopLevelOf(HWND hwnd);
bool IsTopLevel(const WindowPtr& w);
bool IsEmpty(const RECT& r);
RECT Union(const RECT& a, const RECT& b);
bool Contains(const RECT& r, int x, int y);
void OffsetRectBy(RECT* r, int dx, int dy);

// Frames (frame.cpp): the edge and caption round a window's client area, by its styles.
constexpr int kCaptionH = 18;
constexpr int kThinBorder = 1;   // WS_BORDER
constexpr int kDoubleBorder = 3; // a dialog's frame
struct FrameInsets {
    int left = 0, top = 0, right = 0, bottom = 0; // from the window's edges to its client area
};
FrameInsets FrameOf(const Window& w);
void PaintFrame(const WindowPtr& w, const RECT& clip); // clip: screen coordinates
void InvalidateCaption(HWND hwnd); // its caption shows whether it is the foreground window
// What a screen point on a top-level window is: its client area (or a child's), its edge or
// caption, or the X of its caption.
enum class FramePart { Client, Edge, CloseBox };
FramePart FrameHit(HWND hwnd, int x, int y);

// Painting
void AddDirty(const RECT& screen);
bool HasDirty();
void PaintRound();
void InvalidateWindowArea(const WindowPtr& w); // its whole visible screen area
// A top-level window's area and its command bars' areas, which lie outside it (at the foot of
// the screen) and are painted right after it: they change places in the window order together.
void InvalidateWithBars(const WindowPtr& w);
void DrawDecorations(); // top bar (and the busy sign)
void MarkTopBarDirty();
void TitleChangedFor(HWND hwnd);
void PresentScreen();

// Activation
void ActivateWindow(HWND hwnd, int how); // how: WA_ACTIVE or WA_CLICKACTIVE
void ActivateNextAfterHiding(HWND hidden);
void BringToTop(HWND hwnd);

// Queue
bool PumpOne(MSG* msg, const std::function<bool()>& onIdle);
void PushExternal(QueueItem item); // any thread: input and tasks for the UI thread
void RemoveTimersOf(HWND hwnd);
bool TranslateStylus(const QueueItem& item, MSG* msg);
bool TranslateKey(const QueueItem& item, MSG* msg); // Key, Char and Wheel items
bool IsKeyMessage(UINT msg);
// Focus on the first visible, enabled WS_TABSTOP control of a dialog (none: no focus).
HWND FirstTabStop(HWND dialog);
// After a message that hid a window's focused control: the focus goes to the window's first
// tab stop shown now, so that the keys and the focus cue are somewhere.
void RefocusAfterHiding();
// F10, Alt alone or Alt+letter (0 for the first two) on a top-level window: opens its
// command bar's menu. FALSE when there is none to open.
BOOL KeyMenu(HWND topLevel, WCHAR letter);
// Whether user input may reach the window: it, every window it lies in and, for a command
// bar, the window it belongs to are enabled.
bool TakesInput(HWND hwnd);
void HandleTopBarTap(int x);
// The pointer moved (a Hover item); EndHover tells the window it rested on that the rest is
// over (a press, a key, another window in front).
void TranslateHover(const QueueItem& item);
void EndHover();
bool IsOnUiThread();
// The window a stylus tap at a screen point reaches; with labels, a static that lets taps
// through to what lies under it counts too (the window a pointer rests on).
HWND HitTest(int x, int y, bool labels = false);

// Classes of the window system
void RegisterSystemClasses();
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT MenuWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT TooltipProc(HWND, UINT, WPARAM, LPARAM);
bool IsHitTransparent(const WindowPtr& w);

// Dialogs
INT_PTR RunModalLoop(HWND dialog);
// A modal dialog or box holds its owner: the owner (and so all of it) takes no input until
// the dialog ends. An owner that was disabled already is left to whoever disabled it.
void HoldOwner(HWND dialog);
void ReleaseOwner(HWND dialog);
HFONT DialogFont(LPCWSTR face, int pointSize);
HFONT SystemUiFont(int pixelHeight, bool bold);

// Resources
const void* FindResourceData(HINSTANCE instance, WORD id, LPCWSTR type);
// The picture a window shows of an icon resource (its first); null for none.
const BITMAPRESOURCE* IconPicture(HINSTANCE instance, WORD id);

// Menus
struct MenuItemData {
    UINT flags = 0;
    UINT_PTR id = 0;
    std::u16string text;
    HMENU popup = nullptr;
};
const std::vector<MenuItemData>* MenuItems(HMENU menu);
// A menu text with its access letter (the first) marked for underlining ("&File").
std::u16string AccessMarked(const std::u16string& text);
LRESULT DialogWndProc(HWND, UINT, WPARAM, LPARAM);

} // namespace tw::user
