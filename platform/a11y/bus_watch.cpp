// The accessibility bus's word on assistive technology, watched on a helper thread over a
// private libdbus connection to the session bus.
#include "platform/a11y/bus_watch.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace tw::a11y {
namespace {

// The name carries the library's major version, so dlopen finds the runtime library itself and
// does not need the unversioned development link.
constexpr const char* kDbusLibrary = "libdbus-1.so.3";
constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

// Each name listed here becomes both a field of Dbus, typed from its libdbus prototype, and a
// symbol that LoadDbus looks up. Adding an entry point here is enough for both.
#define TW_DBUS_ENTRY_POINTS(X)                                                                    \
    X(dbus_error_init)                                                                             \
    X(dbus_error_free)                                                                             \
    X(dbus_connection_open_private)                                                                \
    X(dbus_connection_close)                                                                       \
    X(dbus_connection_unref)                                                                       \
    X(dbus_connection_set_exit_on_disconnect)                                                      \
    X(dbus_connection_get_unix_fd)                                                                 \
    X(dbus_connection_read_write)                                                                  \
    X(dbus_connection_pop_message)                                                                 \
    X(dbus_connection_send_with_reply_and_block)                                                   \
    X(dbus_bus_register)                                                                           \
    X(dbus_bus_add_match)                                                                          \
    X(dbus_bus_name_has_owner)                                                                     \
    X(dbus_message_new_method_call)                                                                \
    X(dbus_message_append_args)                                                                    \
    X(dbus_message_unref)                                                                          \
    X(dbus_message_is_signal)                                                                      \
    X(dbus_message_iter_init)                                                                      \
    X(dbus_message_iter_next)                                                                      \
    X(dbus_message_iter_recurse)                                                                   \
    X(dbus_message_iter_get_arg_type)                                                              \
    X(dbus_message_iter_get_basic)

// Holds one function pointer per listed entry point, each with the exact type of the prototype in
// dbus/dbus.h. The header supplies only types and constants, so nothing from libdbus is linked
// directly.
struct Dbus {
#define TW_DBUS_SLOT(name) decltype(&::name) name;
    TW_DBUS_ENTRY_POINTS(TW_DBUS_SLOT)
#undef TW_DBUS_SLOT
};

// Fails when the library or any one symbol is missing, and Run then does nothing.
bool LoadDbus(Dbus* d) {
    // RTLD_NOW resolves every symbol at once, so a broken library fails here rather than at a
    // later call. RTLD_LOCAL keeps its symbols out of the global namespace, so they are reached
    // only through these pointers.
    void* library = dlopen(kDbusLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    bool ok = true;
#define TW_DBUS_FIND(name)                                                                         \
    ok = ok && (d->name = reinterpret_cast<decltype(d->name)>(dlsym(library, #name)));
    TW_DBUS_ENTRY_POINTS(TW_DBUS_FIND)
#undef TW_DBUS_FIND
    return ok; // libdbus stays loaded: SDL may share it
}

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus in the runtime
// folder. Nothing is started to find one (libdbus would launch a bus of its own).
std::string SessionBusAddress() {
    const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty variable counts as unset.
    if (set && *set)
        return set;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return {};
    // The runtime-folder bus is used only if it already exists as a socket. For example, with
    // XDG_RUNTIME_DIR set to /tmp/rt and a socket at /tmp/rt/bus, the result is
    // "unix:path=/tmp/rt/bus".
    std::string path = std::string(runtime) + "/bus";
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return {};
    return "unix:path=" + path;
}

// State shared by the calling thread and the helper thread. StopBusWatch writes to stopFd, and Run
// polls it. Run reads wanted only after its loop ends.
struct Watch {
    std::thread thread;
    int stopFd = -1;
    std::function<void()> wanted;
};
// Holds at most one watch. StartBusWatch does nothing while this is set, and StopBusWatch deletes
// it and resets it to null.
Watch* gWatch = nullptr;

// The boolean in a variant the iterator stands on; false for anything else.
bool VariantTrue(const Dbus& d, DBusMessageIter* it) {
    // A Properties.Get reply and each dictionary value carry the property inside a variant. A
    // non-variant, or a variant holding something other than a boolean, counts as off.
    if (d.dbus_message_iter_get_arg_type(it) != DBUS_TYPE_VARIANT)
        return false;
    DBusMessageIter value;
    d.dbus_message_iter_recurse(it, &value);
    if (d.dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN)
        return false;
    // libdbus writes a dbus_bool_t here, so the value is read into that type rather than into a
    // C++ bool.
    dbus_bool_t b = FALSE;
    d.dbus_message_iter_get_basic(&value, &b);
    return b != FALSE;
}

// Asks the accessibility bus for one property of org.a11y.Status.
bool PropertyTrue(const Dbus& d, DBusConnection* c, const char* name) {
    // Builds Properties.Get(interface, property) for the accessibility bus's object. append_args
    // reads each value through its address, which is why &kStatus and &name are passed.
    DBusMessage* call = d.dbus_message_new_method_call(kBusName, kBusPath,
                                                       "org.freedesktop.DBus.Properties", "Get");
    if (!call)
        return false;
    d.dbus_message_append_args(call, DBUS_TYPE_STRING, &kStatus, DBUS_TYPE_STRING, &name,
                               DBUS_TYPE_INVALID);
    DBusError err;
    d.dbus_error_init(&err);
    // Blocks for at most 2000 ms. A timeout, an error reply or a failed send all give a null
    // reply, and so false. The error's details are discarded.
    DBusMessage* reply = d.dbus_connection_send_with_reply_and_block(c, call, 2000, &err);
    d.dbus_message_unref(call);
    d.dbus_error_free(&err);
    if (!reply)
        return false;
    DBusMessageIter it;
    bool on = d.dbus_message_iter_init(reply, &it) && VariantTrue(d, &it);
    d.dbus_message_unref(reply);
    return on;
}

// A PropertiesChanged signal of org.a11y.Status that turns either property on.
bool TurnsOn(const Dbus& d, DBusMessage* m) {
    // A PropertiesChanged signal carries the interface name, then a dictionary of changed names to
    // variants, then the invalidated names. Only the first two are read, so an invalidated
    // property never turns the watch on.
    DBusMessageIter it;
    if (!d.dbus_message_iter_init(m, &it) ||
        d.dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING)
        return false;
    const char* iface = nullptr;
    d.dbus_message_iter_get_basic(&it, &iface);
    if (!iface || std::strcmp(iface, kStatus) != 0 || !d.dbus_message_iter_next(&it) ||
        d.dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
        return false;
    DBusMessageIter dict;
    d.dbus_message_iter_recurse(&it, &dict);
    // Walks the dictionary's entries in order. An entry whose key is not a string, or which has no
    // value after its key, is skipped. A change to false is ignored, because the watch only waits
    // for something to turn on.
    for (; d.dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         d.dbus_message_iter_next(&dict)) {
        DBusMessageIter entry;
        d.dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        if (d.dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING)
            continue;
        d.dbus_message_iter_get_basic(&entry, &key);
        if (!d.dbus_message_iter_next(&entry))
            continue;
        if ((!std::strcmp(key, "IsEnabled") || !std::strcmp(key, "ScreenReaderEnabled")) &&
            VariantTrue(d, &entry))
            return true;
    }
    return false;
}

// The helper thread: asks once, then sleeps on the connection until the bus says that an
// assistive technology runs, the connection ends, or the watch is stopped.
void Run(Watch* w, std::string address) {
    // Zeroed, so that LoadDbus leaves any entry point it never looked up as null.
    Dbus d{};
    if (!LoadDbus(&d))
        return;
    DBusError err;
    d.dbus_error_init(&err);
    // A private connection belongs to this thread alone. Every exit path therefore closes it
    // before dropping the last reference.
    DBusConnection* c = d.dbus_connection_open_private(address.c_str(), &err);
    // Registering sends the bus its Hello. Without that, adding matches and asking questions would
    // not work, so a failure here ends the thread.
    if (!c || !d.dbus_bus_register(c, &err)) {
        d.dbus_error_free(&err);
        if (c) {
            d.dbus_connection_close(c);
            d.dbus_connection_unref(c);
        }
        return;
    }
    // Turned off so that the session bus going away ends only this loop and never the process.
    d.dbus_connection_set_exit_on_disconnect(c, FALSE);
    // Both the properties and the accessibility bus coming or going are heard of.
    d.dbus_bus_add_match(c,
                         "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
                         "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'",
                         nullptr);
    // The arg0 filter limits owner changes to the accessibility bus's name, so other names coming
    // and going do not wake the thread.
    d.dbus_bus_add_match(c,
                         "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop."
                         "DBus',member='NameOwnerChanged',arg0='org.a11y.Bus'",
                         nullptr);
    // Asked only while someone runs the accessibility bus: asking would start it.
    auto ask = [&] {
        return d.dbus_bus_name_has_owner(c, kBusName, nullptr) &&
               (PropertyTrue(d, c, "IsEnabled") || PropertyTrue(d, c, "ScreenReaderEnabled"));
    };
    // Asked after the matches are in place. A change that happens between this question and the
    // first poll is then already queued and is not lost.
    bool on = ask();
    int fd = -1;
    // If the descriptor cannot be had, fd stays -1, the loop never runs, and the first answer is
    // the only one.
    d.dbus_connection_get_unix_fd(c, &fd);
    while (!on && fd >= 0) {
        // Waits with no timeout on both the bus socket and the stop eventfd, so the thread sleeps
        // until one of them becomes readable.
        pollfd fds[2] = {{fd, POLLIN, 0}, {w->stopFd, POLLIN, 0}};
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (poll(fds, 2, -1) < 0)
            continue;
        // The stop request is checked before bus data, so StopBusWatch ends the thread even while
        // messages are pending.
        if (fds[1].revents)
            break;
        // A zero timeout reads and writes only what poll announced, without blocking. It returns
        // false once the connection is closed.
        if (!d.dbus_connection_read_write(c, 0))
            break; // the session bus went away
        // Every queued message is drained and unreferenced. Once `on` is true, `on ||` skips the
        // remaining checks.
        while (DBusMessage* m = d.dbus_connection_pop_message(c)) {
            if (d.dbus_message_is_signal(m, "org.freedesktop.DBus.Properties", "PropertiesChanged"))
                on = on || TurnsOn(d, m);
            else if (d.dbus_message_is_signal(m, "org.freedesktop.DBus", "NameOwnerChanged"))
                on = on || ask();
            d.dbus_message_unref(m);
        }
    }
    // The connection is closed and released on every path out of the loop, before the callback
    // runs.
    d.dbus_connection_close(c);
    d.dbus_connection_unref(c);
    // wanted runs on this helper thread, at most once per watch, and only if an assistive
    // technology was reported.
    if (on && w->wanted)
        w->wanted();
}

} // namespace

void StartBusWatch(std::function<void()> wanted) {
    // A second start while a watch exists is ignored, even if it brings a different callback.
    if (gWatch)
        return;
    // Without a session bus no assistive technology can say anything: no thread is made.
    std::string address = SessionBusAddress();
    // The eventfd is made only when a bus address was found. Both failures return before anything
    // is allocated.
    int stop = address.empty() ? -1 : eventfd(0, EFD_CLOEXEC);
    if (stop < 0)
        return;
    gWatch = new Watch;
    gWatch->wanted = std::move(wanted);
    gWatch->stopFd = stop;
    // The fields are filled in before the thread starts, so Run sees them. The thread gets its own
    // copy of the address.
    gWatch->thread = std::thread(Run, gWatch, std::move(address));
}

void StopBusWatch() {
    if (!gWatch)
        return;
    // Writing an 8-byte count makes the eventfd readable, which wakes Run's poll.
    uint64_t one = 1;
    if (gWatch->stopFd >= 0 && write(gWatch->stopFd, &one, sizeof one) < 0) {
        // Nothing to do: the thread then ends with the process.
    }
    // The join may also have to wait for a question that Run has in flight, for up to 2000 ms per
    // call.
    if (gWatch->thread.joinable())
        gWatch->thread.join();
    // Closed only after the join, so Run never polls a descriptor that has already been closed.
    if (gWatch->stopFd >= 0)
        close(gWatch->stopFd);
    delete gWatch;
    gWatch = nullptr;
}

} // namespace tw::a11y
