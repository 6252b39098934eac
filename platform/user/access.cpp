// What assistive technology hears of the window system: the changes gathered for its hooks,
// the texts windows draw, and the names given to windows whose text says too little.
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

void GatherAccessChange(AccessChange change, HWND hwnd) {
    auto& pending = WindowSystem().accessPending;
    auto same = [&](const AccessEvent& e) { return e.change == change && e.hwnd == hwnd; };
    switch (change) {
        case AccessChange::Focus:
        case AccessChange::Foreground:
            // Only where it is now counts.
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [&](const AccessEvent& e) { return e.change == change; }),
                          pending.end());
            break;
        case AccessChange::Destroyed: {
            bool made = std::any_of(pending.begin(), pending.end(), [&](const AccessEvent& e) {
                return e.change == AccessChange::Created && e.hwnd == hwnd;
            });
            // Whatever else it did is of no interest now; a window that came and went
            // between two deliveries was never there for a listener.
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [&](const AccessEvent& e) {
                                             return e.hwnd == hwnd &&
                                                    e.change != AccessChange::Focus &&
                                                    e.change != AccessChange::Foreground;
                                         }),
                          pending.end());
            if (made)
                return;
            break;
        }
        default:
            if (std::any_of(pending.begin(), pending.end(), same))
                return;
    }
    pending.push_back(AccessEvent{change, hwnd});
}

// Blanks at either end dropped and runs of blanks made one: the date label draws 28 blanks
// before the date to wipe out what it showed.
static std::u16string FoldBlanks(const std::u16string& s) {
    std::u16string out;
    bool blank = false;
    for (char16_t c : s) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out.push_back(u' ');
        blank = false;
        out.push_back(c);
    }
    return out;
}

// A paint of the window ended: what it drew is what it shows now. A paint that drew no
// text (the window hid itself) leaves the last one.
void PaintedText(const WindowPtr& w) {
    std::u16string now = FoldBlanks(w->paintingText);
    w->paintingText.clear();
    if (now.empty() || now == w->drawnText)
        return;
    bool first = w->drawnText.empty();
    w->drawnText = std::move(now);
    // A label that shows its own text has nothing new to say when it first paints it.
    if (!first || w->drawnText != FoldBlanks(w->text))
        ReportAccess(AccessChange::Name, w->hwnd);
}

} // namespace tw::user

using namespace tw::user;

void SetAccessibilityHooks(AccessibilityHooks* hooks) {
    WindowSystem().access = hooks;
    WindowSystem().accessPending.clear();
}

void NotifyAccessChange(AccessChange change, HWND hwnd) {
    ReportAccess(change, hwnd);
}

void DeliverAccessChanges() {
    auto& s = WindowSystem();
    if (!s.access || s.accessPending.empty())
        return;
    std::vector<AccessEvent> events;
    events.swap(s.accessPending);
    s.access->Changed(events);
}

std::u16string DrawnText(HWND hwnd) {
    Window* w = Peek(hwnd);
    return w ? w->drawnText : std::u16string();
}

BOOL SetAccessibleNameTW(HWND hwnd, LPCWSTR name) {
    Window* w = Peek(hwnd);
    if (!w)
        return FALSE;
    std::u16string now = Str(name);
    if (now != w->accessName) {
        w->accessName = std::move(now);
        ReportAccess(AccessChange::Name, hwnd);
    }
    return TRUE;
}

std::u16string AccessibleNameTW(HWND hwnd) {
    Window* w = Peek(hwnd);
    return w ? w->accessName : std::u16string();
}
