// Finding the accessibility libraries' entry points with dlopen and dlsym.
#include "platform/a11y/atk_library.h"

#include <dlfcn.h>

namespace tw::a11y {
namespace {

AtkLibrary gAtk{};
const AtkLibrary* gLoaded = nullptr;
bool gTried = false;
std::string gWhy;

template <class Fn> bool Find(void* library, const char* soname, const char* name, Fn* slot) {
    *slot = reinterpret_cast<Fn>(dlsym(library, name));
    if (!*slot)
        gWhy = std::string(soname) + " has no " + name;
    return *slot != nullptr;
}

// Every entry point is looked for in each library in turn: the table does not need to
// know which of them defines it.
template <class Fn> bool FindAnywhere(void* const* libraries, const char* name, Fn* slot) {
    for (int i = 0; i < 4; ++i)
        if ((*slot = reinterpret_cast<Fn>(dlsym(libraries[i], name))))
            return true;
    gWhy = std::string("no accessibility library has ") + name;
    return false;
}

void Load() {
    // The bridge brings ATK, GObject and GLib with it; each is opened by its own name so
    // that a missing one is named.
    const char* names[] = {kGlibLibrary, kGobjectLibrary, kAtkLibrary, kBridgeLibrary};
    void* libraries[4] = {};
    for (int i = 0; i < 4; ++i) {
        libraries[i] = dlopen(names[i], RTLD_NOW | RTLD_GLOBAL);
        if (!libraries[i]) {
            const char* error = dlerror();
            gWhy = error ? error : std::string(names[i]) + " could not be loaded";
            return;
        }
    }
    AtkLibrary a{};
    bool ok = true;
#define TW_ATK_FIND(name) ok = ok && FindAnywhere(libraries, #name, &a.name);
    TW_ATK_ENTRY_POINTS(TW_ATK_FIND)
#undef TW_ATK_FIND
    ok =
        ok &&
        Find(libraries[3], kBridgeLibrary, "atk_bridge_adaptor_init", &a.atk_bridge_adaptor_init) &&
        Find(libraries[3], kBridgeLibrary, "atk_bridge_set_event_context",
             &a.atk_bridge_set_event_context);
    // The libraries stay loaded: GObject types cannot be unregistered.
    if (!ok)
        return;
    gAtk = a;
    gLoaded = &gAtk;
}

} // namespace

const AtkLibrary* LoadAtk(std::string* why) {
    if (!gTried) {
        gTried = true;
        Load();
    }
    if (!gLoaded && why)
        *why = gWhy;
    return gLoaded;
}

const AtkLibrary& Lib() {
    return gAtk;
}

} // namespace tw::a11y
