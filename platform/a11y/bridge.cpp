// The bridge to the accessibility bus: loading ATK and at-spi2-atk when a screen reader runs,
// the application at the root, the bridge's own GLib context pumped from the UI thread's
// wait, and the window system's changes told as ATK events.
//
// Index of this file:
//  - Pumping the bridge's context
//  - Events
//  - Loading
//  - Start, stop
#include "platform/a11y/a11y.h"

#include "platform/a11y/bus_watch.h"
#include "platform/a11y/nodes.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace tw::a11y {

using namespace tw::user;

namespace {

Desktop* gDesktop = nullptr;
GMainContext* gContext = nullptr;

// ---- Pumping the bridge's context --------------------------------------------------------
// The UI thread owns the context and dispatches everything in it. A helper thread polls the
// descriptors the context asked for (and its time-out) and, when one has something, hands a
// pump to the UI thread and wakes its loop; it never dispatches. With nothing due the helper
// sleeps in poll without a time-out and the loop in its own wait: an idle program does not
// wake.

struct Poller {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<pollfd> fds;
    int timeoutMs = -1;
    unsigned generation = 0; // a new set of descriptors to poll
    bool stop = false;
    int interrupt = -1; // eventfd: ends a poll in progress
};
Poller* gPoller = nullptr;

void PollerRun(Poller* p) {
    unsigned seen = 0;
    bool told = true; // the UI thread has been told of the set polled last
    std::vector<pollfd> fds;
    int timeout = -1;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(p->mutex);
            p->cv.wait(lock, [&] { return p->stop || p->generation != seen || !told; });
            if (p->stop)
                return;
            if (p->generation != seen) {
                seen = p->generation;
                told = false;
                fds = p->fds;
                fds.push_back(pollfd{p->interrupt, POLLIN, 0});
                timeout = p->timeoutMs;
            }
        }
        for (pollfd& f : fds)
            f.revents = 0;
        int n = poll(fds.data(), nfds_t(fds.size()), timeout);
        if (n < 0)
            continue;
        if (fds.back().revents) {
            // A new set, or the end: looked at before polling again.
            uint64_t drained;
            if (read(p->interrupt, &drained, sizeof drained) < 0) {
                // Already drained: nothing was lost.
            }
            continue;
        }
        // Something to do, or its time has come: the UI thread pumps and hands a new set.
        told = true;
        RunOnUiThread([] { Pump(); });
        if (gDesktop)
            gDesktop->Wake();
    }
}

// Hands the context's descriptors and time-out to the helper. Sources already due are
// dispatched here first.
void Arm() {
    const AtkLibrary& g = Lib();
    for (int round = 0; round < 16; ++round) {
        gint priority = 0;
        g.g_main_context_prepare(gContext, &priority);
        GPollFD fds[64];
        gint timeout = -1;
        gint n = g.g_main_context_query(gContext, priority, &timeout, fds, 64);
        n = std::min<gint>(n, 64);
        for (gint i = 0; i < n; ++i)
            fds[i].revents = 0;
        if (g.g_main_context_check(gContext, priority, fds, n)) {
            g.g_main_context_dispatch(gContext);
            continue;
        }
        std::lock_guard<std::mutex> lock(gPoller->mutex);
        gPoller->fds.clear();
        for (gint i = 0; i < n; ++i)
            gPoller->fds.push_back(pollfd{fds[i].fd, short(fds[i].events), 0});
        gPoller->timeoutMs = timeout;
        gPoller->generation++;
        break;
    }
    gPoller->cv.notify_all();
    uint64_t one = 1;
    if (write(gPoller->interrupt, &one, sizeof one) < 0) {
        // The helper is polling nothing that could be late: it takes the set when it wakes.
    }
}

// ---- Events ----------------------------------------------------------------------------

void Emit(Node* n, const char* signal) {
    if (n)
        Lib().g_signal_emit_by_name(n->Atk(), signal);
}

void Notify(Node* n, AtkStateType state, bool on) {
    if (n)
        Lib().atk_object_notify_state_change(n->Atk(), state, on);
}

void ChildrenChanged(Node* parent, Node* child, bool added) {
    if (!parent || !child)
        return;
    int index = added ? parent->IndexOf(child) : -1;
    Lib().g_signal_emit_by_name(parent->Atk(),
                                added ? "children-changed::add" : "children-changed::remove", index,
                                child->Atk());
}

HWND gFocus = nullptr;
HWND gForeground = nullptr;
Node* gActive = nullptr; // the item inside gFocus that has the focus
std::map<HWND, HMENU> gOpenMenus;

// The item inside the focused control that has the focus now (a row, a day, a lit item).
void MoveActive(HWND focus) {
    Node* now = focus ? ActiveDescendant(focus) : nullptr;
    if (now == gActive)
        return;
    if (gActive)
        Notify(gActive, ATK_STATE_FOCUSED, false);
    gActive = now;
    if (!now)
        return;
    if (Node* owner = MadeNode(focus))
        Lib().g_signal_emit_by_name(owner->Atk(), "active-descendant-changed", now->Atk());
    Notify(now, ATK_STATE_FOCUSED, true);
}

void Focus(HWND hwnd) {
    if (gFocus && gFocus != hwnd) {
        MoveActive(nullptr);
        Notify(MadeNode(gFocus), ATK_STATE_FOCUSED, false);
    }
    gFocus = hwnd;
    if (Node* n = hwnd ? WindowNode(hwnd) : nullptr) {
        Notify(n, ATK_STATE_FOCUSED, true);
        MoveActive(hwnd);
    }
}

// The focus told again (a window came forward, the desktop window got the keyboard).
void Refocus() {
    HWND focus = GetFocus();
    if (!focus)
        return;
    gFocus = focus;
    if (Node* n = WindowNode(focus)) {
        Notify(n, ATK_STATE_FOCUSED, true);
        gActive = nullptr;
        MoveActive(focus);
    }
}

void Foreground(HWND hwnd) {
    bool focused = !gDesktop || gDesktop->Focused();
    if (gForeground && gForeground != hwnd) {
        if (Node* old = MadeNode(gForeground)) {
            Notify(old, ATK_STATE_ACTIVE, false);
            Emit(old, "deactivate");
        }
    }
    gForeground = hwnd;
    Node* n = hwnd ? WindowNode(hwnd) : nullptr;
    if (!n || !focused)
        return;
    Notify(n, ATK_STATE_ACTIVE, true);
    Emit(n, "activate");
    Refocus();
}

// A menu window opened or closed: its menu node is expanded, and its lit item focused.
void MenuShown(HWND window, bool shown) {
    HMENU menu = nullptr;
    if (shown) {
        menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
        gOpenMenus[window] = menu;
    } else {
        auto it = gOpenMenus.find(window);
        if (it == gOpenMenus.end())
            return;
        menu = it->second;
        gOpenMenus.erase(it);
        if (gActive && gActive->parent == MenuNode(menu)) {
            Notify(gActive, ATK_STATE_FOCUSED, false);
            gActive = nullptr;
        }
    }
    if (Node* n = MenuNode(menu)) {
        Notify(n, ATK_STATE_EXPANDED, shown);
        Notify(n, ATK_STATE_SELECTED, shown);
    }
}

void Selection(HWND hwnd) {
    if (KindOf(hwnd) == ControlKind::Menu) {
        // The lit item of an open menu has the keys: it is the focus while the menu is open.
        Node* lit = ActiveDescendant(hwnd);
        if (lit == gActive)
            return;
        if (gActive)
            Notify(gActive, ATK_STATE_FOCUSED, false);
        gActive = lit;
        if (lit) {
            Notify(lit, ATK_STATE_SELECTED, true);
            Notify(lit, ATK_STATE_FOCUSED, true);
        }
        return;
    }
    Node* n = MadeNode(hwnd);
    if (!n)
        return;
    switch (KindOf(hwnd)) {
        case ControlKind::Tab: {
            Emit(n, "selection-changed");
            int cur = int(SendMessageW(hwnd, TCM_GETCURSEL, 0, 0));
            auto tabs = n->Children();
            for (size_t i = 0; i < tabs.size(); ++i)
                Notify(tabs[i], ATK_STATE_SELECTED, int(i) == cur);
            break;
        }
        case ControlKind::ComboBox:
            Lib().g_object_notify(reinterpret_cast<GObject*>(n->Atk()), "accessible-name");
            if (Node* menu = n->Child(0))
                Emit(menu, "selection-changed");
            break;
        case ControlKind::MonthCal:
            Lib().g_object_notify(reinterpret_cast<GObject*>(n->Atk()), "accessible-name");
            if (Node* days = n->Child(2))
                Emit(days, "selection-changed");
            break;
        default: Emit(n, "selection-changed"); break;
    }
    if (hwnd == gFocus)
        MoveActive(hwnd);
}

void Items(HWND hwnd) {
    Node* n = MadeNode(hwnd);
    if (!n)
        return;
    if (hwnd == gFocus)
        MoveActive(nullptr);
    TableNode* table = dynamic_cast<TableNode*>(n);
    if (KindOf(hwnd) == ControlKind::MonthCal) {
        table = dynamic_cast<TableNode*>(n->Child(2));
        for (int i = 0; i < 2; ++i)
            if (Node* b = n->Child(i))
                Lib().g_object_notify(reinterpret_cast<GObject*>(b->Atk()), "accessible-name");
    }
    if (table) {
        // The rows were built anew: the cells made for the old rows are gone, and the table
        // says so once ("model-changed"), whatever the number of rows. The bridge passes on
        // no children-changed of a table that manages its descendants.
        table->Forget();
        Emit(table, "model-changed");
        Emit(table, "visible-data-changed");
    } else if (KindOf(hwnd) == ControlKind::ComboBox) {
        if (Node* menu = n->Child(0))
            if (Node* first = menu->Child(0))
                ChildrenChanged(menu, first, true);
    } else if (KindOf(hwnd) == ControlKind::Tab) {
        if (Node* first = n->Child(0))
            ChildrenChanged(n, first, true);
    }
    if (hwnd == gFocus)
        MoveActive(hwnd);
}

void Shown(HWND hwnd, bool shown) {
    if (!IsWindow(hwnd))
        return;
    if (KindOf(hwnd) == ControlKind::Menu) {
        MenuShown(hwnd, shown);
        return;
    }
    Node* n = shown ? (Exposed(hwnd) ? WindowNode(hwnd) : nullptr) : MadeNode(hwnd);
    if (!n)
        return;
    Notify(n, ATK_STATE_VISIBLE, shown);
    Notify(n, ATK_STATE_SHOWING, shown);
    if (n->parent)
        ChildrenChanged(n->parent, n, shown);
    if ((n->InterfacesOf() & kWindow) && shown)
        Emit(n, "create");
    // The focused control shown again (its tab chosen once more) has the keys again: a
    // screen reader that followed the tabs meanwhile is told where they go.
    if (shown && hwnd == GetFocus())
        Refocus();
}

void Destroyed(HWND hwnd) {
    auto it = gOpenMenus.find(hwnd);
    if (it != gOpenMenus.end())
        MenuShown(hwnd, false);
    Node* n = MadeNode(hwnd);
    if (!n)
        return;
    if (gActive && (gActive->parent == n || gActive->TableOf() == n ||
                    (gActive->parent && gActive->parent->parent == n)))
        gActive = nullptr;
    if (n->parent && n->parent->AtkIfMade())
        Lib().g_signal_emit_by_name(n->parent->Atk(), "children-changed::remove", -1, n->Atk());
    if (gForeground == hwnd)
        gForeground = nullptr;
    if (gFocus == hwnd)
        gFocus = nullptr;
    ForgetWindow(hwnd);
}

struct Hooks : AccessibilityHooks {
    void Changed(const std::vector<AccessEvent>& events) override {
        for (const AccessEvent& e : events) {
            switch (e.change) {
                case AccessChange::Created: break; // its node is made when it is shown
                case AccessChange::Destroyed: Destroyed(e.hwnd); break;
                case AccessChange::Shown: Shown(e.hwnd, true); break;
                case AccessChange::Hidden: Shown(e.hwnd, false); break;
                case AccessChange::Name:
                    if (Node* n = MadeNode(e.hwnd))
                        Lib().g_object_notify(reinterpret_cast<GObject*>(n->Atk()),
                                              "accessible-name");
                    break;
                case AccessChange::Enabled:
                    if (Node* n = MadeNode(e.hwnd)) {
                        bool on = IsWindowEnabled(e.hwnd) != FALSE;
                        Notify(n, ATK_STATE_ENABLED, on);
                        Notify(n, ATK_STATE_SENSITIVE, on);
                    }
                    break;
                case AccessChange::Focus: Focus(e.hwnd); break;
                case AccessChange::Foreground: Foreground(e.hwnd); break;
                case AccessChange::Selection: Selection(e.hwnd); break;
                case AccessChange::Items: Items(e.hwnd); break;
                case AccessChange::Expanded:
                    if (Node* n = MadeNode(e.hwnd)) {
                        bool open = SendMessageW(e.hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
                        Notify(n, ATK_STATE_EXPANDED, open);
                        if (Node* menu = n->Child(0)) {
                            Notify(menu, ATK_STATE_VISIBLE, open);
                            Notify(menu, ATK_STATE_SHOWING, open);
                        }
                        if (e.hwnd == gFocus)
                            MoveActive(e.hwnd);
                    }
                    break;
            }
        }
        // What the events queued goes out now, not when the loop next wakes.
        Pump();
    }
};
Hooks gHooks;

// ---- Loading ---------------------------------------------------------------------------

AtkObject* Root() {
    return Application()->Atk();
}
const gchar* ToolkitName() {
    return "Tarnwick";
}
const gchar* ToolkitVersion() {
    return TW_LAYER_VERSION;
}

bool gActiveBridge = false;

gboolean Announce(gpointer) {
    if (HWND front = GetForegroundWindow()) {
        gForeground = nullptr;
        Foreground(front);
    }
    return G_SOURCE_REMOVE;
}

void Load() {
    if (gActiveBridge || !gDesktop)
        return;
    std::string why;
    const AtkLibrary* g = LoadAtk(&why);
    if (!g) {
        std::fprintf(stderr, "tarnwick: a screen reader cannot read Tarnwick: %s\n", why.c_str());
        return;
    }
    // The application is the root of everything the bridge publishes.
    auto* util = static_cast<AtkUtilClass*>(g->g_type_class_ref(g->atk_util_get_type()));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    if (g->atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        std::fprintf(stderr, "tarnwick: a screen reader cannot read Tarnwick: the accessibility "
                             "bus cannot be reached\n");
        return;
    }
    // The bridge works in a context of its own, which only the UI thread dispatches (left
    // alone it would wait for GLib's default context, which nothing here runs). It can be
    // moved there only once it runs.
    gContext = g->g_main_context_new();
    g->g_main_context_acquire(gContext);
    g->atk_bridge_set_event_context(gContext);
    gPoller = new Poller;
    gPoller->interrupt = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    gPoller->thread = std::thread(PollerRun, gPoller);
    gActiveBridge = true;
    gFocus = GetFocus();
    gForeground = GetForegroundWindow();
    SetAccessibilityHooks(&gHooks);
    // A screen reader that came after the window is told which window is in front and
    // where the focus is, as it would have been told had it been there first: once the
    // bridge has heard from the registry who listens (it drops events until then), a
    // moment later, once.
    GSource* later = g->g_timeout_source_new(500);
    g->g_source_set_callback(later, Announce, nullptr, nullptr);
    g->g_source_attach(later, gContext);
    g->g_source_unref(later);
    Pump();
}

bool Wanted(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

} // namespace

// ---- Start, stop -----------------------------------------------------------------------

bool ToDisplay(const RECT& device, AtkCoordType type, RECT* out) {
    return gDesktop && gDesktop->ToDisplay(device, type != ATK_XY_SCREEN, out);
}

void Pump() {
    if (!gActiveBridge)
        return;
    DeliverAccessChanges();
    for (int i = 0; i < 256 && Lib().g_main_context_iteration(gContext, FALSE); ++i) {
    }
    Arm();
}

void Start(Desktop* desktop) {
    gDesktop = desktop;
    if (Wanted("NO_AT_BRIDGE"))
        return;
    if (Wanted("TARNWICK_ACCESSIBILITY")) {
        Load();
        return;
    }
    const char* asked = std::getenv("TARNWICK_ACCESSIBILITY");
    if (asked && std::strcmp(asked, "0") == 0)
        return;
    StartBusWatch([] {
        RunOnUiThread([] { Load(); });
        if (gDesktop)
            gDesktop->Wake();
    });
}

void Stop() {
    StopBusWatch();
    if (gActiveBridge)
        SetAccessibilityHooks(nullptr);
    if (gPoller) {
        {
            std::lock_guard<std::mutex> lock(gPoller->mutex);
            gPoller->stop = true;
        }
        gPoller->cv.notify_all();
        uint64_t one = 1;
        if (write(gPoller->interrupt, &one, sizeof one) < 0) {
            // The helper is waiting on the condition, which stop ends.
        }
        gPoller->thread.join();
        close(gPoller->interrupt);
        delete gPoller;
        gPoller = nullptr;
    }
    // The bridge and its objects stay until the process ends: ATK has no way to take an
    // application off the bus but its exit.
    gDesktop = nullptr;
}

void DesktopFocusChanged(bool focused) {
    if (!gActiveBridge || !gForeground)
        return;
    Node* n = MadeNode(gForeground);
    if (!n)
        return;
    Notify(n, ATK_STATE_ACTIVE, focused);
    Emit(n, focused ? "activate" : "deactivate");
    // As in every toolkit, the control that has the focus in the window gets it back, and a
    // screen reader says where the user is.
    if (focused)
        Refocus();
    Pump();
}

bool Active() {
    return gActiveBridge;
}

} // namespace tw::a11y
