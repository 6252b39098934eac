// Whether an assistive technology runs, as the desktop's accessibility bus tells it: the
// properties IsEnabled and ScreenReaderEnabled of org.a11y.Status on the session bus,
// watched on a helper thread (libdbus, loaded with dlopen) that sleeps until the bus says
// something.
#pragma once

#include <functional>
#include <string>

namespace tw::a11y {

// Starts the watch. wanted runs once, on the helper thread, when either property is true
// (now or later). Without a session bus or without libdbus the thread ends and nothing is
// said: the program runs as it would without a screen reader.
void StartBusWatch(std::function<void()> wanted);
// Ends the watch and joins its thread.
void StopBusWatch();

} // namespace tw::a11y
