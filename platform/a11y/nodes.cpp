// The nodes of each kind of window of the layer, and of the things inside a control that a
// screen reader sees on their own (tabs, items, header cells, cells, days, menus), read from
// the live window system through the windows' own messages.
//
// Index of this file:
//  - Helpers
//  - The application and its windows
//  - Frames, dialogs, alerts and the top bar
//  - Labels, pictures, buttons and group boxes
//  - Tab strips
//  - Drop-downs
//  - List views
//  - Month calendars
//  - Command bars and their menus
//  - Making the node of a window
#include "platform/a11y/nodes.h"

#include "platform/locale/locale.h"
#include "platform/shell/shell.h"

#include <algorithm>
#include <functional>

namespace tw::a11y {

using namespace tw::user;

namespace {

// ---- Helpers ---------------------------------------------------------------------------

std::u16string Trimmed(const std::u16string& s) {
    // Trims spaces, tabs, CR and LF from both ends. For example, "  Team \r\n" becomes "Team", and
    // an all-blank string becomes empty.
    size_t a = s.find_first_not_of(u" \t\r\n");
    if (a == std::u16string::npos)
        return {};
    size_t b = s.find_last_not_of(u" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A menu or button text without its access-letter marks ("&File").
std::u16string WithoutMarks(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An '&' is dropped and the character after it is kept as it is. So "&&" gives "&",
        // "&File" gives "File", and a lone trailing '&' is kept.
        if (s[i] == u'&' && i + 1 < s.size())
            ++i;
        out.push_back(s[i]);
    }
    return out;
}

// If GetWindowRect fails, the result is the zero rectangle.
RECT WindowScreenRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Maps the two corners separately, which turns a client rectangle of hwnd into a screen rectangle.
RECT ClientToScreenRect(HWND hwnd, RECT r) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(hwnd, &a);
    ClientToScreen(hwnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

DWORD Style(HWND hwnd) {
    return DWORD(GetWindowLongW(hwnd, GWL_STYLE));
}

bool IsDialogClass(HWND hwnd) {
    return KindOf(hwnd) == ControlKind::Dialog;
}

bool IsCommandBar(HWND hwnd) {
    // Compared exactly. The buffer holds 63 characters, so a longer class name is cut short and
    // never matches.
    WCHAR name[64];
    GetClassNameW(hwnd, name, 64);
    return std::u16string(name) == u"CommandBar";
}

HWND CommandBarOf(HWND top) {
    return SHFindMenuBar(top);
}

// Lists, drop-downs and calendars are always focusable, and so is any button except a group box.
// Every other kind is focusable only if it has WS_TABSTOP.
bool IsFocusable(HWND hwnd) {
    switch (KindOf(hwnd)) {
        case ControlKind::ListView:
        case ControlKind::ComboBox:
        case ControlKind::MonthCal: return true;
        case ControlKind::Button: return (Style(hwnd) & BS_TYPEMASK) != BS_GROUPBOX;
        default: return (Style(hwnd) & WS_TABSTOP) != 0;
    }
}

// The static or group box that names a control: a group box around it, or the label right
// before it among the visible windows (the "Choose Team" picture before a team drop-down).
HWND LabelOf(HWND control) {
    // Buttons name themselves, and controls that cannot be focused get no label.
    if (!IsFocusable(control) || KindOf(control) == ControlKind::Button)
        return nullptr;
    HWND parent = GetParent(control);
    RECT c = WindowScreenRect(control);
    HWND before = nullptr;
    // Siblings are walked in z-order, skipping hidden ones. Because the walk ends at the control,
    // only group boxes before it can enclose it. An enclosing group box wins over a static label.
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!(Style(h) & WS_VISIBLE))
            continue;
        if (KindOf(h) == ControlKind::Button && (Style(h) & BS_TYPEMASK) == BS_GROUPBOX) {
            RECT g = WindowScreenRect(h);
            if (c.left >= g.left && c.right <= g.right && c.top >= g.top && c.bottom <= g.bottom)
                return h;
        }
        if (h == control)
            return before && KindOf(before) == ControlKind::Static ? before : nullptr;
        before = h;
    }
    return nullptr;
}

} // namespace

void Later(std::function<void()> action) {
    // Runs the action later on the UI thread. Every action asked for by an assistive technology
    // goes through here.
    RunOnUiThread(std::move(action));
}

// ---- The application and its windows -----------------------------------------------------

bool Exposed(HWND hwnd) {
    if (!IsWindow(hwnd))
        return false;
    DWORD style = Style(hwnd);
    // A child window is exposed by its own WS_VISIBLE bit alone, whatever its parents' state.
    if (style & WS_CHILD)
        return (style & WS_VISIBLE) != 0;
    // Among top-level windows, command bars go by IsWindowVisible, while dialogs and tooltips go
    // by their style bit. Any other top-level window is never exposed.
    if (IsCommandBar(hwnd))
        return IsWindowVisible(hwnd) != FALSE;
    return (IsDialogClass(hwnd) || KindOf(hwnd) == ControlKind::Tooltip) && (style & WS_VISIBLE);
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    // GetTopWindow starts at the top of the z-order, so the list is in front-to-back order before
    // it is reversed.
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (Exposed(h))
            out.push_back(h);
    // Oldest first, as windows are made, so that the main window comes first.
    std::reverse(out.begin(), out.end());
    return out;
}

namespace {

class ApplicationNode : public Node {
  public:
    AtkRole Role() override { return ATK_ROLE_APPLICATION; }
    std::u16string Name() override { return u"Tarnwick"; }
    // Recomputed on every call from the live top-level windows. Only windows that WindowNode can
    // make a node for appear.
    std::vector<Node*> Children() override {
        std::vector<Node*> out;
        for (HWND h : TopLevelWindows())
            if (Node* n = WindowNode(h))
                out.push_back(n);
        return out;
    }
};

} // namespace

Node* Application() {
    // Made once and never freed. Every top-level node's parent points here.
    static ApplicationNode* app = new ApplicationNode;
    return app;
}

void WindowStates(HWND hwnd, AtkStateSet* set) {
    bool enabled = true;
    // Enabled only if the window and each ancestor up to its top-level window are enabled. The
    // walk stops at the first disabled window, or when it reaches a window without WS_CHILD.
    for (HWND h = hwnd; h && enabled; h = (Style(h) & WS_CHILD) ? GetParent(h) : nullptr)
        enabled = IsWindowEnabled(h) != FALSE;
    if (enabled) {
        AddState(set, ATK_STATE_ENABLED);
        AddState(set, ATK_STATE_SENSITIVE);
    }
    // VISIBLE follows the window's own style bit. SHOWING uses IsWindowVisible, which also needs
    // every ancestor to be visible.
    if (Style(hwnd) & WS_VISIBLE)
        AddState(set, ATK_STATE_VISIBLE);
    if (IsWindowVisible(hwnd))
        AddState(set, ATK_STATE_SHOWING);
    if (IsFocusable(hwnd))
        AddState(set, ATK_STATE_FOCUSABLE);
    if (GetFocus() == hwnd)
        AddState(set, ATK_STATE_FOCUSED);
}

namespace {

// Item `index` of `w` chosen as a tap would choose it, from the queue: an assistive
// technology's request never acts inside its D-Bus call, and the window may be gone by then.
void TapLater(HWND w, int index) {
    // The handle is captured by value and checked again when the action runs, because the window
    // may be gone by then.
    Later([w, index] {
        if (IsWindow(w))
            ChooseByTap(w, index);
    });
}

// The rectangle of the part of w that message msg asks for by its number (a column's header,
// the month or year of a calendar's title, a day: in w's client coordinates; a menu item: on
// the screen); false when w has no such part.
bool PartRect(HWND w, UINT msg, int part, RECT* r) {
    *r = RECT{};
    // The rectangle is cleared first, so a part the window does not answer for leaves it empty.
    return SendMessageW(w, msg, WPARAM(part), reinterpret_cast<LPARAM>(r)) != 0;
}

// A tap on a part in w's client coordinates, from the queue.
void TapPartLater(HWND w, UINT msg, int part) {
    Later([w, msg, part] {
        RECT r;
        if (IsWindow(w) && PartRect(w, msg, part, &r))
            TapClientRect(w, r);
    });
}

// The nodes of a control's first n items, kept between questions: those missing are made
// by make(index), those past n dropped.
template <class T, class Make>
std::vector<Node*> KeptNodes(std::vector<std::unique_ptr<T>>& kept, size_t n, Make make) {
    // Nodes below n keep their identity between calls, and nodes past n are destroyed. For
    // example, with 5 kept and n = 3, nodes 3 and 4 go; with n = 7, nodes 5 and 6 are made.
    while (kept.size() < n)
        kept.push_back(make(int(kept.size())));
    kept.resize(n);
    std::vector<Node*> out;
    for (auto& node : kept)
        out.push_back(node.get());
    return out;
}

// A window's node: where it is and what state it is in come from the window.
class WinNode : public Node {
  public:
    explicit WinNode(HWND h) : hwnd(h) {}
    HWND hwnd;
    RECT Bounds() override { return WindowScreenRect(hwnd); }
    void States(AtkStateSet* set) override { WindowStates(hwnd, set); }
    // Returns true as soon as the focus change is queued. The window's visibility is checked only
    // when it runs.
    bool GrabFocus() override {
        if (!IsFocusable(hwnd))
            return false;
        HWND h = hwnd;
        Later([h] {
            if (IsWindow(h) && IsWindowVisible(h)) {
                SetForegroundWindow(h);
                SetFocus(h);
            }
        });
        return true;
    }
    void Relations(AtkRelationSet* set) override {
        if (HWND label = LabelOf(hwnd))
            if (Node* n = WindowNode(label)) {
                AtkObject* target = n->Atk();
                Lib().atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY, target);
            }
        // The label side: every visible sibling this window names.
        if (KindOf(hwnd) == ControlKind::Static ||
            (KindOf(hwnd) == ControlKind::Button && (Style(hwnd) & BS_TYPEMASK) == BS_GROUPBOX))
            for (HWND h = GetWindow(GetParent(hwnd), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if (h != hwnd && (Style(h) & WS_VISIBLE) && LabelOf(h) == hwnd)
                    if (Node* n = WindowNode(h))
                        Lib().atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABEL_FOR,
                                                                    n->Atk());
    }
};

// ---- Frames, dialogs, alerts and the top bar ----------------------------------------------

class FrameNode;

// The top bar and its parts show while their window is in front.
void TopBarStates(HWND frame, AtkStateSet* set) {
    // The top bar is always reported enabled, and shown only while its frame is the foreground
    // window.
    AddState(set, ATK_STATE_ENABLED);
    if (GetForegroundWindow() == frame) {
        AddState(set, ATK_STATE_VISIBLE);
        AddState(set, ATK_STATE_SHOWING);
    }
}

// The top bar while the window is in front: its title and its X (or "ok").
class TopBarTitle : public Node {
  public:
    HWND frame = nullptr;
    AtkRole Role() override { return ATK_ROLE_LABEL; }
    std::u16string Name() override { return WindowText(frame); }
    // A fixed rectangle on the screen, independent of the frame's own rectangle.
    RECT Bounds() override { return RECT{8, 0, kScreenW - 64, kTopBarH}; }
    void States(AtkStateSet* set) override { TopBarStates(frame, set); }
};

class TopBarButton : public Node {
  public:
    HWND frame = nullptr;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_PUSH_BUTTON; }
    // The button reads "OK" when GetDoneButton reports one for the frame, else "Close".
    std::u16string Name() override { return GetDoneButton(frame) ? u"OK" : u"Close"; }
    RECT Bounds() override { return RECT{kScreenW - kTopBarButtonW, 0, kScreenW, kTopBarH}; }
    void States(AtkStateSet* set) override {
        TopBarStates(frame, set);
        AddState(set, ATK_STATE_SENSITIVE);
    }
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        // The top bar belongs to the window in front: the frame is brought there first.
        HWND f = frame;
        Later([f] {
            if (!IsWindow(f))
                return;
            if (GetForegroundWindow() != f)
                SetForegroundWindow(f);
            // Taps the same fixed screen rectangle that Bounds reports.
            TapScreenRect(RECT{kScreenW - kTopBarButtonW, 0, kScreenW, kTopBarH});
        });
        return true;
    }
};

class TopBar : public Node {
  public:
    HWND frame = nullptr;
    TopBarTitle title;
    TopBarButton button;
    AtkRole Role() override { return ATK_ROLE_PANEL; }
    RECT Bounds() override { return RECT{0, 0, kScreenW, kTopBarH}; }
    void States(AtkStateSet* set) override { TopBarStates(frame, set); }
    // The title and the button are members, so these pointers stay valid for as long as the bar
    // does.
    std::vector<Node*> Children() override { return {&title, &button}; }
};

class FrameNode : public WinNode {
  public:
    // Wires the top bar's frame and parent pointers once. They point into this node, so they stay
    // valid for its whole life.
    explicit FrameNode(HWND h) : WinNode(h) {
        bar.frame = bar.title.frame = bar.button.frame = h;
        bar.parent = this;
        bar.title.parent = bar.button.parent = &bar;
    }
    TopBar bar;
    unsigned InterfacesOf() const override { return kWindow; }
    AtkRole Role() override {
        // A message box is an alert first of all. Otherwise the main modal window is the frame,
        // and any other window is a dialog.
        if (IsMessageBox(hwnd))
            return ATK_ROLE_ALERT;
        return hwnd == MainModalWindow() ? ATK_ROLE_FRAME : ATK_ROLE_DIALOG;
    }
    std::u16string Name() override { return WindowText(hwnd); }
    // An alert is read whole: its text is its description too.
    std::u16string Description() override {
        if (!IsMessageBox(hwnd))
            return {};
        std::u16string text;
        // Joins the static children's texts in z-order, with no separator between them.
        for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (KindOf(h) == ControlKind::Static)
                text += WindowText(h);
        return text;
    }
    void States(AtkStateSet* set) override {
        WindowStates(hwnd, set);
        if (GetForegroundWindow() == hwnd)
            AddState(set, ATK_STATE_ACTIVE);
        // A window that has an owner is reported as modal.
        if (GetWindow(hwnd, GW_OWNER))
            AddState(set, ATK_STATE_MODAL);
    }
    std::vector<Node*> Children() override {
        // The top bar comes first, then the exposed child windows in z-order. The command bar is
        // not a child window, so it is found through SHFindMenuBar and added last.
        std::vector<Node*> out{&bar};
        for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (Exposed(h))
                if (Node* n = WindowNode(h))
                    out.push_back(n);
        if (HWND cb = CommandBarOf(hwnd); cb && Exposed(cb))
            if (Node* n = WindowNode(cb))
                out.push_back(n);
        return out;
    }
};

// ---- Labels, pictures, buttons and group boxes ----------------------------------------------

class LabelNode : public WinNode {
  public:
    using WinNode::WinNode;
    AtkRole Role() override { return ATK_ROLE_LABEL; }
    // What it shows: the text painted on it (its parent may paint another), else its own.
    std::u16string Name() override {
        // Painted text takes priority. The window's own text is used only when nothing is painted,
        // and it is trimmed.
        std::u16string drawn = DrawnText(hwnd);
        return drawn.empty() ? Trimmed(WindowText(hwnd)) : drawn;
    }
};

class ImageNode : public WinNode {
  public:
    using WinNode::WinNode;
    unsigned InterfacesOf() const override { return kImage; }
    AtkRole Role() override { return ATK_ROLE_IMAGE; }
    // The words the picture shows ("Atlantic", "Downloading Standings").
    std::u16string Name() override {
        // A picture without a bitmap, or whose bitmap yields no text, falls back to the painted
        // text, which is not trimmed.
        auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(hwnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
        std::u16string text = bitmap ? BitmapTextTW(bitmap) : std::u16string();
        return text.empty() ? DrawnText(hwnd) : Trimmed(text);
    }
};

class ButtonNode : public WinNode {
  public:
    using WinNode::WinNode;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_PUSH_BUTTON; }
    std::u16string Name() override {
        // A name given to the button takes priority over its own text without marks.
        std::u16string given = AccessibleNameTW(hwnd);
        return given.empty() ? WithoutMarks(WindowText(hwnd)) : given;
    }
    void States(AtkStateSet* set) override {
        WindowStates(hwnd, set);
        // A default push button also carries the DEFAULT state.
        if ((Style(hwnd) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            AddState(set, ATK_STATE_DEFAULT);
    }
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        HWND h = hwnd;
        Later([h] {
            // The tap covers the button's whole window rectangle, taken when the action runs.
            if (IsWindow(h))
                TapScreenRect(WindowScreenRect(h));
        });
        return true;
    }
};

// The tip that shows a cut text whole, over the window it belongs to.
class TooltipNode : public WinNode {
  public:
    using WinNode::WinNode;
    AtkRole Role() override { return ATK_ROLE_TOOL_TIP; }
    std::u16string Name() override { return WindowText(hwnd); }
};

class GroupNode : public WinNode {
  public:
    using WinNode::WinNode;
    AtkRole Role() override { return ATK_ROLE_PANEL; }
    std::u16string Name() override { return Trimmed(WindowText(hwnd)); }
};

// ---- Tab strips -------------------------------------------------------------------------

class TabListNode;

class PageTabNode : public Node {
  public:
    HWND tab = nullptr;
    int index = 0;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_PAGE_TAB; }
    std::u16string Name() override {
        auto captions = TabCaptions(tab);
        // An index past the current captions, for example after tabs were removed, gives an empty
        // name.
        return index < int(captions.size()) ? Trimmed(captions[size_t(index)]) : u"";
    }
    void States(AtkStateSet* set) override {
        WindowStates(tab, set);
        AddState(set, ATK_STATE_SELECTABLE);
        // TCM_GETCURSEL returns -1 when no tab is current, which matches no index.
        if (SendMessageW(tab, TCM_GETCURSEL, 0, 0) == index)
            AddState(set, ATK_STATE_SELECTED);
    }
    RECT Bounds() override {
        RECT r{};
        // A tab that the strip cannot give a rectangle for gets an empty rectangle.
        if (!SendMessageW(tab, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
            return {};
        return ClientToScreenRect(tab, r);
    }
    std::vector<const char*> Actions() override { return {"activate"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        TapLater(tab, index);
        return true;
    }
};

class TabListNode : public WinNode {
  public:
    using WinNode::WinNode;
    std::vector<std::unique_ptr<PageTabNode>> tabs;
    unsigned InterfacesOf() const override { return kSelection; }
    AtkRole Role() override { return ATK_ROLE_PAGE_TAB_LIST; }
    std::vector<Node*> Children() override {
        // A negative count is clamped to 0.
        size_t n = size_t(std::max<LRESULT>(0, SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0)));
        return KeptNodes(tabs, n, [this](int index) {
            auto t = std::make_unique<PageTabNode>();
            t->tab = hwnd;
            t->index = index;
            t->parent = this;
            return t;
        });
    }
    std::vector<int> Selected() override {
        int cur = int(SendMessageW(hwnd, TCM_GETCURSEL, 0, 0));
        return cur >= 0 ? std::vector<int>{cur} : std::vector<int>{};
    }
    bool Select(int child) override {
        // Checked against the live count before the tap is queued.
        if (child < 0 || child >= int(SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0)))
            return false;
        TapLater(hwnd, child);
        return true;
    }
};

// ---- Drop-downs -------------------------------------------------------------------------

class ComboItemNode : public Node {
  public:
    HWND combo = nullptr;
    int index = 0;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_MENU_ITEM; }
    std::u16string Name() override {
        // CB_GETLBTEXTLEN returns a negative value for an index the drop-down does not have, which
        // gives an empty name.
        int len = int(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0));
        if (len < 0)
            return {};
        // One extra character for the terminating null that CB_GETLBTEXT writes, which the resize
        // then drops.
        std::u16string text(size_t(len) + 1, u'\0');
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(size_t(len));
        return text;
    }
    void States(AtkStateSet* set) override {
        WindowStates(combo, set);
        // Only the drop-down itself has the focus; its items are chosen, not focused.
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSABLE);
        // While the list is closed, the items are neither showing nor visible.
        bool open = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (!open) {
            Lib().atk_state_set_remove_state(set, ATK_STATE_SHOWING);
            Lib().atk_state_set_remove_state(set, ATK_STATE_VISIBLE);
        }
        AddState(set, ATK_STATE_SELECTABLE);
        // While the list is open, the lit item is the hot one, which is the item Enter would pick.
        // While it is closed, the lit item is the current selection.
        int lit = open ? int(SendMessageW(combo, CB_GETHOTITEM_TW, 0, 0))
                       : int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        if (lit == index) {
            AddState(set, ATK_STATE_SELECTED);
            // Focus is given back only to the lit item, and only while the list is open and the
            // drop-down holds the focus.
            if (open && GetFocus() == combo) {
                AddState(set, ATK_STATE_FOCUSABLE);
                AddState(set, ATK_STATE_FOCUSED);
            }
        }
    }
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        TapLater(combo, index);
        return true;
    }
};

class ComboMenuNode : public Node {
  public:
    HWND combo = nullptr;
    std::vector<std::unique_ptr<ComboItemNode>> items;
    unsigned InterfacesOf() const override { return kSelection; }
    AtkRole Role() override { return ATK_ROLE_MENU; }
    void States(AtkStateSet* set) override {
        AddState(set, ATK_STATE_ENABLED);
        if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
            AddState(set, ATK_STATE_VISIBLE);
            AddState(set, ATK_STATE_SHOWING);
        }
    }
    std::vector<Node*> Children() override {
        // A negative count is clamped to 0.
        size_t n = size_t(std::max<LRESULT>(0, SendMessageW(combo, CB_GETCOUNT, 0, 0)));
        return KeptNodes(items, n, [this](int index) {
            auto it = std::make_unique<ComboItemNode>();
            it->combo = combo;
            it->index = index;
            it->parent = this;
            return it;
        });
    }
    std::vector<int> Selected() override {
        int cur = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        return cur >= 0 ? std::vector<int>{cur} : std::vector<int>{};
    }
    bool Select(int child) override {
        if (child < 0 || child >= int(SendMessageW(combo, CB_GETCOUNT, 0, 0)))
            return false;
        TapLater(combo, child);
        return true;
    }
    // The item that Enter would pick while the list is open.
    Node* Lit() {
        if (!SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))
            return nullptr;
        int hot = int(SendMessageW(combo, CB_GETHOTITEM_TW, 0, 0));
        auto c = Children();
        // A hot index outside the items gives null.
        return hot >= 0 && hot < int(c.size()) ? c[size_t(hot)] : nullptr;
    }
};

class ComboNode : public WinNode {
  public:
    explicit ComboNode(HWND h) : WinNode(h) {
        menu.combo = h;
        menu.parent = this;
    }
    ComboMenuNode menu;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_COMBO_BOX; }
    // As in every desktop's drop-down, its name is the item chosen.
    std::u16string Name() override { return WindowText(hwnd); }
    void States(AtkStateSet* set) override {
        WindowStates(hwnd, set);
        AddState(set, ATK_STATE_EXPANDABLE);
        // EXPANDED is present exactly while the list is dropped down.
        if (SendMessageW(hwnd, CB_GETDROPPEDSTATE, 0, 0))
            AddState(set, ATK_STATE_EXPANDED);
    }
    std::vector<Node*> Children() override { return {&menu}; }
    std::vector<const char*> Actions() override { return {"press"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        HWND h = hwnd;
        Later([h] {
            if (IsWindow(h))
                TapDropDown(h);
        });
        return true;
    }
};

// ---- List views ---------------------------------------------------------------------------

class CellNode : public Node {
  public:
    // The table supplies the name, states, bounds and action. Row and column are fixed when the
    // table's Cell makes the node.
    TableNode* table = nullptr;
    int row = 0, col = 0;
    unsigned InterfacesOf() const override { return kAction | kTableCell; }
    AtkRole Role() override { return ATK_ROLE_TABLE_CELL; }
    std::u16string Name() override { return table->CellName(row, col); }
    void States(AtkStateSet* set) override {
        // A cell left behind by rows or columns that have since gone reports only DEFUNCT.
        if (row >= table->Rows() || col >= table->Columns()) {
            AddState(set, ATK_STATE_DEFUNCT);
            return;
        }
        table->CellStates(row, col, set);
    }
    RECT Bounds() override { return table->CellBounds(row, col); }
    std::vector<const char*> Actions() override { return {"select"}; }
    // The "select" action chooses the cell's whole row.
    bool DoAction(int i) override { return i == 0 && table->ChooseRow(row); }
    TableNode* TableOf() override { return table; }
    int Row() override { return row; }
    int Column() override { return col; }
};

class HeaderNode : public Node {
  public:
    HWND list = nullptr;
    int col = 0;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_COLUMN_HEADER; }
    std::u16string Name() override {
        auto captions = ColumnCaptions(list);
        // A column past the current captions gives an empty name.
        return col < int(captions.size()) ? captions[size_t(col)] : u"";
    }
    void States(AtkStateSet* set) override {
        // A header takes the list's states, minus the list's focus.
        WindowStates(list, set);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSABLE);
    }
    RECT Bounds() override {
        RECT r;
        // The rectangle is in the list's client coordinates until it is mapped to the screen.
        return PartRect(list, LVM_GETHEADERRECT_TW, col, &r) ? ClientToScreenRect(list, r) : RECT{};
    }
    // A tap on the header: the roster sorts by it, as the stylus would.
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        TapPartLater(list, LVM_GETHEADERRECT_TW, col);
        return true;
    }
};

class ListNode : public TableNode {
  public:
    explicit ListNode(HWND h) : hwnd(h) {}
    HWND hwnd;
    std::vector<std::unique_ptr<HeaderNode>> headers;
    AtkRole Role() override { return ATK_ROLE_TABLE; }
    void States(AtkStateSet* set) override {
        WindowStates(hwnd, set);
        // Cells are made on demand by Cell and may be dropped, which is why descendants are
        // managed rather than listed.
        AddState(set, ATK_STATE_MANAGES_DESCENDANTS);
    }
    void Relations(AtkRelationSet* set) override {
        if (HWND label = LabelOf(hwnd))
            if (Node* n = WindowNode(label))
                Lib().atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY,
                                                            n->Atk());
    }
    RECT Bounds() override { return WindowScreenRect(hwnd); }
    // Unlike WinNode, this asks nothing of IsFocusable and does not bring the window to the front.
    bool GrabFocus() override {
        HWND h = hwnd;
        Later([h] {
            if (IsWindow(h) && IsWindowVisible(h))
                SetFocus(h);
        });
        return true;
    }
    int Rows() override { return int(SendMessageW(hwnd, LVM_GETITEMCOUNT, 0, 0)); }
    int Columns() override { return int(SendMessageW(hwnd, LVM_GETCOLUMNCOUNT_TW, 0, 0)); }
    bool ShowsHeader() { return !(Style(hwnd) & LVS_NOCOLUMNHEADER); }
    // With the header hidden, there are no header children, and child index 0 is the first cell.
    int HeaderCount() override { return ShowsHeader() ? Columns() : 0; }
    Node* Header(int col) override {
        if (!ShowsHeader() || col < 0 || col >= Columns())
            return nullptr;
        // Headers are made on demand up to the requested column and then kept. The list of headers
        // never shrinks.
        while (int(headers.size()) <= col) {
            auto h = std::make_unique<HeaderNode>();
            h->list = hwnd;
            h->col = int(headers.size());
            h->parent = this;
            headers.push_back(std::move(h));
        }
        return headers[size_t(col)].get();
    }
    std::u16string CellName(int row, int col) override { return CellText(hwnd, row, col); }
    RECT CellBounds(int row, int col) override {
        RECT r{};
        // LVM_GETITEMRECT reads the kind of rectangle from left on input. LVIR_BOUNDS asks for the
        // whole row.
        r.left = LVIR_BOUNDS;
        if (!SendMessageW(hwnd, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r)))
            return {};
        // The column's left edge is the row's left edge plus the widths of the columns before it.
        // For example, with widths 100 and 60, column 2 starts 160 to the right of the row's left
        // edge.
        int x = r.left;
        for (int k = 0; k < col; ++k)
            x += int(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, WPARAM(k), 0));
        int w = int(SendMessageW(hwnd, LVM_GETCOLUMNWIDTH, WPARAM(col), 0));
        return ClientToScreenRect(hwnd, RECT{x, r.top, x + w, r.bottom});
    }
    void CellStates(int row, int col, AtkStateSet* set) override {
        (void)col;
        WindowStates(hwnd, set);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
        // SHOWING is removed first and given back only to rows that are in view.
        Lib().atk_state_set_remove_state(set, ATK_STATE_SHOWING);
        AddState(set, ATK_STATE_SELECTABLE);
        AddState(set, ATK_STATE_TRANSIENT);
        int top = int(SendMessageW(hwnd, LVM_GETTOPINDEX, 0, 0));
        int page = int(SendMessageW(hwnd, LVM_GETCOUNTPERPAGE, 0, 0));
        // The page size is taken as at least 1, so the top row still counts as showing when the
        // list reports a page of 0 rows.
        if (IsWindowVisible(hwnd) && row >= top && row < top + std::max(page, 1))
            AddState(set, ATK_STATE_SHOWING);
        // Every cell of the selected row is selected, and it is also focused while the list has
        // the focus.
        if (row == SelectedRow()) {
            AddState(set, ATK_STATE_SELECTED);
            if (GetFocus() == hwnd)
                AddState(set, ATK_STATE_FOCUSED);
        }
    }
    bool ChooseRow(int row) override {
        if (row < 0 || row >= Rows())
            return false;
        TapLater(hwnd, row);
        return true;
    }
    int SelectedRow() override {
        // Searching from -1 with LVNI_SELECTED gives the first selected row, or -1 when none is
        // selected.
        return int(SendMessageW(hwnd, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    }
};

// ---- Month calendars ------------------------------------------------------------------------

const char16_t* const kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                         u"May",       u"June",     u"July",     u"August",
                                         u"September", u"October",  u"November", u"December"};
const char16_t* const kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                      u"Thursday", u"Friday", u"Saturday"};

// The weekday of a month's first day, 0 for Sunday.
int FirstWeekday(const SYSTEMTIME& st) {
    return WeekdayOfDays(DaysFromCivil(st.wYear, st.wMonth, 1));
}

// A part of the calendar's title that a tap opens: the month's list, the year's arrows.
class TitleButton : public Node {
  public:
    HWND cal = nullptr;
    // Defaults to the month part. CalendarNode switches its second button to the year part.
    int part = MCTP_MONTH_TW;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_PUSH_BUTTON; }
    std::u16string Name() override {
        SYSTEMTIME st{};
        // With no selection, or with a month outside 1 to 12, the name is empty.
        if (!CalendarSelection(cal, &st) || st.wMonth < 1 || st.wMonth > 12)
            return {};
        if (part == MCTP_MONTH_TW)
            return kMonthNames[st.wMonth - 1];
        return WidenUtf8(std::to_string(st.wYear).c_str());
    }
    void States(AtkStateSet* set) override {
        WindowStates(cal, set);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
    }
    RECT Bounds() override {
        RECT r;
        // The rectangle is in the calendar's client coordinates until it is mapped to the screen.
        return PartRect(cal, MCM_GETTITLERECT_TW, part, &r) ? ClientToScreenRect(cal, r) : RECT{};
    }
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        TapPartLater(cal, MCM_GETTITLERECT_TW, part);
        return true;
    }
};

// The days of the month shown, a week a row from Sunday; the cells before the first and
// after the last day are empty.
class DaysNode : public TableNode {
  public:
    HWND cal = nullptr;
    AtkRole Role() override { return ATK_ROLE_TABLE; }
    void States(AtkStateSet* set) override {
        WindowStates(cal, set);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
        AddState(set, ATK_STATE_MANAGES_DESCENDANTS);
    }
    RECT Bounds() override { return WindowScreenRect(cal); }
    bool Month(SYSTEMTIME* st) {
        // The month shown is taken to be the month of the selected date, and it is valid only for
        // months 1 to 12.
        return CalendarSelection(cal, st) && st->wMonth >= 1 && st->wMonth <= 12;
    }
    // The number of empty cells before day 1 in the first row, or 0 when there is no valid month.
    int Lead() {
        SYSTEMTIME st{};
        return Month(&st) ? FirstWeekday(st) : 0;
    }
    int Rows() override {
        SYSTEMTIME st{};
        if (!Month(&st))
            return 0;
        // Lead plus days, rounded up to whole weeks. For example, a lead of 3 and 31 days give (3
        // + 31 + 6) / 7 = 5 rows, and a lead of 6 gives 43 / 7 = 6 rows.
        return (Lead() + DaysInMonth(st.wYear, st.wMonth) + 6) / 7;
    }
    int Columns() override { return 7; }
    int DayAt(int row, int col) {
        SYSTEMTIME st{};
        if (!Month(&st))
            return 0;
        // The cell's position minus the lead, counted from 1. With a lead of 3, cell (0, 3) gives
        // 1, cell (0, 2) gives 0, and so is empty.
        int d = row * 7 + col - Lead() + 1;
        return d >= 1 && d <= DaysInMonth(st.wYear, st.wMonth) ? d : 0;
    }
    std::u16string CellName(int row, int col) override {
        SYSTEMTIME st{};
        int d = DayAt(row, col);
        if (!d || !Month(&st))
            return {};
        std::string text = std::to_string(d) + ", " + std::to_string(st.wYear);
        // Because rows start on Sunday, the column is the weekday. The name reads as the weekday,
        // the month, the day and the year.
        return std::u16string(kDayNames[col]) + u", " + kMonthNames[st.wMonth - 1] + u" " +
               WidenUtf8(text.c_str());
    }
    RECT CellBounds(int row, int col) override {
        RECT r;
        int d = DayAt(row, col);
        // The day number is passed as the part, so empty cells get an empty rectangle.
        return d && PartRect(cal, MCM_GETDAYRECT_TW, d, &r) ? ClientToScreenRect(cal, r) : RECT{};
    }
    void CellStates(int row, int col, AtkStateSet* set) override {
        WindowStates(cal, set);
        Lib().atk_state_set_remove_state(set, ATK_STATE_FOCUSED);
        int d = DayAt(row, col);
        // Empty cells keep the calendar's states but cannot be selected.
        if (!d)
            return;
        AddState(set, ATK_STATE_SELECTABLE);
        SYSTEMTIME st{};
        if (Month(&st) && st.wDay == d) {
            AddState(set, ATK_STATE_SELECTED);
            if (GetFocus() == cal)
                AddState(set, ATK_STATE_FOCUSED);
        }
    }
    bool ChooseRow(int row) override {
        (void)row;
        return false; // a day is chosen by its cell
    }
    bool ChooseDay(int d) {
        // 0 stands for an empty cell and is refused.
        if (!d)
            return false;
        TapLater(cal, d);
        return true;
    }
    int SelectedRow() override {
        SYSTEMTIME st{};
        // The row of the selected day. For example, with a lead of 3, day 10 is at (3 + 9) / 7 =
        // row 1.
        return Month(&st) ? (Lead() + st.wDay - 1) / 7 : -1;
    }
    Node* SelectedCell() {
        SYSTEMTIME st{};
        if (!Month(&st))
            return nullptr;
        // The selected day's cell index, split into a row and a column of seven.
        int i = Lead() + st.wDay - 1;
        return Cell(i / 7, i % 7);
    }
};

class DayCellNode : public CellNode {
  public:
    std::vector<const char*> Actions() override { return {"select"}; }
    bool DoAction(int i) override {
        // The cast holds because Cell makes a DayCellNode only for a DaysNode table.
        auto* days = static_cast<DaysNode*>(table);
        return i == 0 && days->ChooseDay(days->DayAt(row, col));
    }
};

class CalendarNode : public WinNode {
  public:
    explicit CalendarNode(HWND h) : WinNode(h) {
        // Both title buttons and the days are members pointing at the same calendar window, and
        // this node is their parent.
        month.cal = year.cal = days.cal = h;
        year.part = MCTP_YEAR_TW;
        month.parent = year.parent = days.parent = this;
    }
    TitleButton month, year;
    DaysNode days;
    AtkRole Role() override { return ATK_ROLE_CALENDAR; }
    std::u16string Name() override {
        SYSTEMTIME st{};
        if (!days.Month(&st))
            return {};
        // The same cell index as SelectedCell, so the calendar is named after the selected day's
        // full name.
        int cell = FirstWeekday(st) + st.wDay - 1;
        return days.CellName(cell / 7, cell % 7);
    }
    std::vector<Node*> Children() override { return {&month, &year, &days}; }
};

// ---- Command bars and their menus -------------------------------------------------------------

class MenuItemNode;

class MenuListNode : public Node {
  public:
    // For an item, the handle of the sub-menu it opens, or null when it opens none.
    HMENU menu = nullptr;
    HWND owner = nullptr; // the window a pick is sent to
    std::vector<std::unique_ptr<MenuItemNode>> items;
    std::vector<Node*> Children() override;
    // The window of this menu while it is open.
    HWND OpenWindow() {
        // Searches the top-level menu windows for one showing this menu. The result is null while
        // the menu is closed.
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
            if (KindOf(h) == ControlKind::Menu &&
                reinterpret_cast<HMENU>(SendMessageW(h, MN_GETHMENU, 0, 0)) == menu)
                return h;
        return nullptr;
    }
    void OpenStates(AtkStateSet* set) {
        AddState(set, ATK_STATE_ENABLED);
        AddState(set, ATK_STATE_SENSITIVE);
        AddState(set, ATK_STATE_SELECTABLE);
        if (OpenWindow()) {
            AddState(set, ATK_STATE_EXPANDED);
            AddState(set, ATK_STATE_SELECTED);
        }
        AddState(set, ATK_STATE_EXPANDABLE);
    }
    Node* Lit();
};

class MenuItemNode : public MenuListNode {
  public:
    MenuListNode* in = nullptr; // the menu it is an item of
    int pos = 0;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override {
        // GetMenuState returns -1 for a position the menu does not have.
        UINT state = GetMenuState(in->menu, UINT(pos), MF_BYPOSITION);
        if (state != UINT(-1) && (state & MF_SEPARATOR))
            return ATK_ROLE_SEPARATOR;
        return menu ? ATK_ROLE_MENU : ATK_ROLE_MENU_ITEM;
    }
    std::u16string Name() override {
        WCHAR buf[128] = {};
        // Text longer than the 127 characters that fit in the buffer is cut short.
        GetMenuStringW(in->menu, UINT(pos), buf, 128, MF_BYPOSITION);
        return WithoutMarks(buf);
    }
    void States(AtkStateSet* set) override {
        UINT state = GetMenuState(in->menu, UINT(pos), MF_BYPOSITION);
        HWND open = in->OpenWindow();
        // A state of -1 has every bit set, MF_GRAYED included, so an item that no longer exists is
        // never enabled.
        if (!(state & MF_GRAYED)) {
            AddState(set, ATK_STATE_ENABLED);
            AddState(set, ATK_STATE_SENSITIVE);
        }
        if (open) {
            AddState(set, ATK_STATE_VISIBLE);
            AddState(set, ATK_STATE_SHOWING);
        }
        AddState(set, ATK_STATE_SELECTABLE);
        AddState(set, ATK_STATE_FOCUSABLE);
        // Only the item highlighted in the open menu window is selected and focused.
        if (open && SendMessageW(open, MN_GETHILITE_TW, 0, 0) == pos) {
            AddState(set, ATK_STATE_SELECTED);
            AddState(set, ATK_STATE_FOCUSED);
        }
        if (menu) {
            AddState(set, ATK_STATE_EXPANDABLE);
            // Here OpenWindow looks for this item's own sub-menu, not for the menu the item
            // belongs to.
            if (OpenWindow())
                AddState(set, ATK_STATE_EXPANDED);
        }
    }
    RECT Bounds() override {
        HWND open = in->OpenWindow();
        RECT r;
        // A menu item's rectangle already comes in screen coordinates, so it is not mapped.
        return open && PartRect(open, MN_GETITEMRECT_TW, pos, &r) ? r : RECT{};
    }
    // A pick: a tap on the item while its menu is open, else the command sent as a pick
    // sends it.
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        HWND open = in->OpenWindow();
        HWND to = in->owner;
        int p = pos;
        // GetMenuItemID returns -1 for an item that opens a sub-menu and for a position that does
        // not exist.
        UINT id = GetMenuItemID(in->menu, pos);
        // While the menu is closed, only a plain command can be picked, by sending its id.
        // Sub-menus and positions without an id are refused.
        if (!open && (menu || id == UINT(-1)))
            return false;
        // The menu window captured now decides the path. If that window has gone by the time this
        // runs, nothing is done.
        Later([open, to, p, id] {
            RECT r;
            if (open && IsWindow(open) && PartRect(open, MN_GETITEMRECT_TW, p, &r))
                TapScreenRect(r);
            else if (!open && IsWindow(to))
                PostMessageW(to, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        });
        return true;
    }
};

std::vector<Node*> MenuListNode::Children() {
    size_t n = size_t(std::max(0, GetMenuItemCount(menu)));
    return KeptNodes(items, n, [this](int pos) {
        auto it = std::make_unique<MenuItemNode>();
        it->in = this;
        it->pos = pos;
        // Null for a plain item, which makes the item's own MenuListNode part empty.
        it->menu = GetSubMenu(menu, pos);
        it->owner = owner;
        it->parent = this;
        return it;
    });
}

Node* MenuListNode::Lit() {
    HWND open = OpenWindow();
    // The open window's highlighted position, or -1 while the menu is closed.
    int lit = open ? int(SendMessageW(open, MN_GETHILITE_TW, 0, 0)) : -1;
    auto c = Children();
    return lit >= 0 && lit < int(c.size()) ? c[size_t(lit)] : nullptr;
}

// A button of the command bar and the menu it opens.
class BarMenuNode : public MenuListNode {
  public:
    HWND bar = nullptr;
    int button = 0;
    unsigned InterfacesOf() const override { return kAction; }
    AtkRole Role() override { return ATK_ROLE_MENU; }
    bool Info(CMDBARBUTTON_TW* b) {
        // The button's caption, rectangle and menu handle come from the bar for index `button`.
        return SendMessageW(bar, CMDBAR_GETBUTTON_TW, WPARAM(button), reinterpret_cast<LPARAM>(b));
    }
    std::u16string Name() override {
        CMDBARBUTTON_TW b{};
        return Info(&b) ? std::u16string(b.caption) : u"";
    }
    void States(AtkStateSet* set) override {
        WindowStates(bar, set);
        OpenStates(set);
    }
    RECT Bounds() override {
        CMDBARBUTTON_TW b{};
        return Info(&b) ? ClientToScreenRect(bar, b.rect) : RECT{};
    }
    std::vector<const char*> Actions() override { return {"click"}; }
    bool DoAction(int i) override {
        if (i != 0)
            return false;
        HWND b = bar;
        int k = button;
        // The button's rectangle is fetched again when the action runs, because the bar may have
        // changed since.
        Later([b, k] {
            CMDBARBUTTON_TW info{};
            if (IsWindow(b) &&
                SendMessageW(b, CMDBAR_GETBUTTON_TW, WPARAM(k), reinterpret_cast<LPARAM>(&info)))
                TapClientRect(b, info.rect);
        });
        return true;
    }
};

std::map<HMENU, Node*>& MenusMade() {
    // Maps each bar button's menu handle to its BarMenuNode, without owning it. A MenuBarNode
    // removes its own entries when it rebuilds or is destroyed.
    static auto* m = new std::map<HMENU, Node*>;
    return *m;
}

class MenuBarNode : public WinNode {
  public:
    using WinNode::WinNode;
    std::vector<std::unique_ptr<BarMenuNode>> menus;
    ~MenuBarNode() override {
        for (auto& m : menus)
            MenusMade().erase(m->menu);
    }
    AtkRole Role() override { return ATK_ROLE_MENU_BAR; }
    std::vector<Node*> Children() override {
        int n = int(SendMessageW(hwnd, TB_BUTTONCOUNT, 0, 0));
        // The buttons are rebuilt only when their count changes. With the same count, the existing
        // nodes and menu handles are kept.
        if (int(menus.size()) != n) {
            for (auto& m : menus)
                MenusMade().erase(m->menu);
            menus.clear();
            for (int i = 0; i < n; ++i) {
                auto m = std::make_unique<BarMenuNode>();
                CMDBARBUTTON_TW b{};
                SendMessageW(hwnd, CMDBAR_GETBUTTON_TW, WPARAM(i), reinterpret_cast<LPARAM>(&b));
                m->bar = hwnd;
                m->button = i;
                m->menu = b.menu;
                // The bar's owner is the window that receives picks made while a menu is closed.
                m->owner = GetWindow(hwnd, GW_OWNER);
                m->parent = this;
                if (b.menu)
                    MenusMade()[b.menu] = m.get();
                menus.push_back(std::move(m));
            }
        }
        std::vector<Node*> out;
        for (auto& m : menus)
            out.push_back(m.get());
        return out;
    }
};

// ---- Making the node of a window -----------------------------------------------------------

std::map<HWND, std::unique_ptr<Node>>& Made() {
    // Owns every window node, keyed by its handle. Parent pointers and relations point into these
    // nodes.
    static auto* m = new std::map<HWND, std::unique_ptr<Node>>;
    return *m;
}

std::unique_ptr<Node> MakeNode(HWND hwnd) {
    DWORD style = Style(hwnd);
    switch (KindOf(hwnd)) {
        case ControlKind::Dialog:
            // A dialog used as a child window gets no node.
            if (style & WS_CHILD)
                return nullptr;
            return std::make_unique<FrameNode>(hwnd);
        case ControlKind::Static: {
            DWORD type = style & SS_TYPEMASK;
            if (type == SS_BITMAP || type == SS_ICON)
                return std::make_unique<ImageNode>(hwnd);
            return std::make_unique<LabelNode>(hwnd);
        }
        case ControlKind::Button:
            if ((style & BS_TYPEMASK) == BS_GROUPBOX)
                return std::make_unique<GroupNode>(hwnd);
            return std::make_unique<ButtonNode>(hwnd);
        case ControlKind::Tab: return std::make_unique<TabListNode>(hwnd);
        case ControlKind::ComboBox: return std::make_unique<ComboNode>(hwnd);
        case ControlKind::ListView: return std::make_unique<ListNode>(hwnd);
        case ControlKind::MonthCal: return std::make_unique<CalendarNode>(hwnd);
        case ControlKind::Tooltip: return std::make_unique<TooltipNode>(hwnd);
        // Any other kind gets a node only if it is a command bar.
        default:
            if (IsCommandBar(hwnd))
                return std::make_unique<MenuBarNode>(hwnd);
            return nullptr;
    }
}

} // namespace

// ---- Tables -----------------------------------------------------------------------------------

TableNode::~TableNode() = default;

void TableNode::Forget() {
    // Drops every cell made so far. Headers are kept.
    cells_.clear();
}

Node* TableNode::Cell(int row, int col) {
    // Out-of-range requests return null without creating anything.
    if (row < 0 || col < 0 || row >= Rows() || col >= Columns())
        return nullptr;
    auto key = std::make_pair(row, col);
    auto it = cells_.find(key);
    if (it != cells_.end())
        return it->second.get();
    // Cells asked for are kept until the rows change; a listener that reads the rows one by
    // one never keeps more than a screenful of them at once.
    constexpr size_t kKept = 256;
    // Once kKept cells are held, every one except a cell equal to keep is erased before the new
    // one is made.
    if (cells_.size() >= kKept) {
        Node* keep = ActiveDescendant(nullptr);
        for (auto i = cells_.begin(); i != cells_.end();)
            i = i->second.get() == keep ? std::next(i) : cells_.erase(i);
    }
    std::unique_ptr<CellNode> cell;
    // Calendar tables get cells whose action chooses a day instead of a row.
    if (dynamic_cast<DaysNode*>(this))
        cell = std::make_unique<DayCellNode>();
    else
        cell = std::make_unique<CellNode>();
    cell->table = this;
    cell->row = row;
    cell->col = col;
    cell->parent = this;
    Node* out = cell.get();
    cells_[key] = std::move(cell);
    return out;
}

Node* TableNode::Child(int i) {
    // Headers come first, then the cells in row order. For example, with 3 columns and a header,
    // index 5 is cell (0, 2).
    int headers = HeaderCount();
    if (i < headers)
        return Header(i);
    // A table with no columns has no cells.
    int cols = Columns();
    if (cols <= 0)
        return nullptr;
    i -= headers;
    return Cell(i / cols, i % cols);
}

int TableNode::IndexOf(Node* child) {
    for (int c = 0; c < HeaderCount(); ++c)
        if (Header(c) == child)
            return c;
    // The inverse of Child for cells of this table. Anything else gives -1.
    if (child && child->TableOf() == this)
        return HeaderCount() + child->Row() * Columns() + child->Column();
    return -1;
}

bool TableNode::Select(int child) {
    int cols = Columns();
    // Header indices are refused. A calendar chooses the day in the cell, and any other table
    // chooses the cell's row.
    child -= HeaderCount();
    if (child < 0 || cols <= 0)
        return false;
    if (auto* days = dynamic_cast<DaysNode*>(this))
        return days->ChooseDay(days->DayAt(child / cols, child % cols));
    return ChooseRow(child / cols);
}

std::vector<int> TableNode::Selected() {
    int row = SelectedRow();
    if (row < 0)
        return {};
    std::vector<int> out;
    // Every cell index of the selected row, in column order.
    for (int c = 0; c < Columns(); ++c)
        out.push_back(HeaderCount() + row * Columns() + c);
    return out;
}

// ---- The registry of window nodes ----------------------------------------------------------

Node* MadeNode(HWND hwnd) {
    auto it = Made().find(hwnd);
    return it == Made().end() ? nullptr : it->second.get();
}

Node* WindowNode(HWND hwnd) {
    // Null and destroyed windows get no node.
    if (!hwnd || !IsWindow(hwnd))
        return nullptr;
    if (Node* n = MadeNode(hwnd))
        return n;
    std::unique_ptr<Node> n = MakeNode(hwnd);
    if (!n)
        return nullptr;
    DWORD style = Style(hwnd);
    // A child's parent node is made first, recursively. It is null when the parent window has no
    // node kind.
    if (style & WS_CHILD)
        n->parent = WindowNode(GetParent(hwnd));
    else if (IsCommandBar(hwnd))
        n->parent = WindowNode(GetWindow(hwnd, GW_OWNER));
    else
        n->parent = Application();
    Node* out = n.get();
    Made()[hwnd] = std::move(n);
    return out;
}

void ForgetWindow(HWND hwnd) {
    // Erasing destroys the node together with the headers, cells and items it keeps.
    Made().erase(hwnd);
}

void ForgetAllWindows() {
    Made().clear();
}

// Looks first among the bar menus, then one level down among their items. Children may create item
// nodes along the way.
Node* MenuNode(HMENU menu) {
    auto it = MenusMade().find(menu);
    if (it != MenusMade().end())
        return it->second;
    // A sub-menu ("Download") is an item of a bar's menu.
    for (auto& [m, node] : MenusMade())
        for (Node* child : node->Children())
            if (auto* item = dynamic_cast<MenuItemNode*>(child); item && item->menu == menu)
                return item;
    return nullptr;
}

Node* ActiveDescendant(HWND hwnd) {
    // Only windows that already have a node are answered.
    Node* n = hwnd ? MadeNode(hwnd) : nullptr;
    if (!n)
        return nullptr;
    if (auto* list = dynamic_cast<ListNode*>(n)) {
        int row = list->SelectedRow();
        // The selected row is represented by its cell in column 0.
        return row >= 0 ? list->Cell(row, 0) : nullptr;
    }
    if (auto* cal = dynamic_cast<CalendarNode*>(n))
        return cal->days.SelectedCell();
    // The lit item of a drop-down, which is null while its list is closed.
    if (auto* combo = dynamic_cast<ComboNode*>(n))
        return combo->menu.Lit();
    if (KindOf(hwnd) == ControlKind::Menu) {
        // A menu window is answered through the menu it shows: its lit item, or null when that
        // menu is not known.
        auto menu = reinterpret_cast<HMENU>(SendMessageW(hwnd, MN_GETHMENU, 0, 0));
        auto* list = dynamic_cast<MenuListNode*>(MenuNode(menu));
        return list ? list->Lit() : nullptr;
    }
    return nullptr;
}

} // namespace tw::a11y
