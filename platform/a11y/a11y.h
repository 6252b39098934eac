// Tarnwick's windows on the desktop's accessibility bus: every window, control, row and cell
// that the screen shows, as ATK objects read from the live window system on the UI thread,
// published by at-spi2-atk's bridge. Nothing is loaded until an assistive technology runs
// (the bus's org.a11y.Status says so, now or later) or TARNWICK_ACCESSIBILITY=1 asks for it;
// NO_AT_BRIDGE=1 turns it off.
#pragma once

#include "platform/user/user.h"

namespace tw::a11y {

// What the desktop host does for the accessibility side.
struct Desktop {
    virtual ~Desktop() = default;
    // Any thread: the UI thread's loop wakes from its wait (RunOnUiThread's task then runs).
    virtual void Wake() = 0;
    // A rectangle of the device's screen on the display, through the same placement as the
    // stylus: in display coordinates (window false) or the desktop window's (window true).
    // False when there is no window on a display.
    virtual bool ToDisplay(const RECT& device, bool window, RECT* out) = 0;
    // Whether the desktop window has the keyboard focus of the display.
    virtual bool Focused() = 0;
};

// UI thread, once the window system runs (the desktop calls it when its loop first waits,
// so that nothing of it weighs on the start): starts watching the bus, or loads the bridge
// at once when TARNWICK_ACCESSIBILITY=1.
void Start(Desktop* desktop);
// UI thread: ends the bridge's work and the watch (before the window system goes).
void Stop();
// UI thread: does what the bridge has due (questions asked, events to send), then hands its
// descriptors to the helper thread that wakes the loop when they have something. Called when
// the loop wakes for it and by long work that keeps the desktop alive.
void Pump();
// UI thread: the desktop window gained or lost the display's keyboard focus.
void DesktopFocusChanged(bool focused);
// Whether the bridge is loaded and published.
bool Active();

} // namespace tw::a11y
