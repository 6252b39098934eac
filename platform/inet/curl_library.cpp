// Finding libcurl's entry points with dlopen and dlsym.
#include "platform/inet/curl_library.h"

#include <dlfcn.h>

#include <mutex>

namespace tw::inet {
namespace {

// The soname of libcurl 7 and 8: their entry points and types are the same.
constexpr const char* kLibrary = "libcurl.so.4";

CurlLibrary gCurl{};
// Set only once every lookup has succeeded, and written only inside the call_once, so each later
// caller sees the same settled answer.
const CurlLibrary* gLoaded = nullptr;
std::string gWhy;

// Stores dlsym's result in the slot, and on a miss records the missing name in gWhy; because Load
// chains these calls with &&, the first miss stops the rest, and gWhy names that entry point.
template <class Fn> bool Find(void* library, const char* name, Fn** slot) {
    *slot = reinterpret_cast<Fn*>(dlsym(library, name));
    if (!*slot)
        gWhy = std::string(kLibrary) + " has no " + name;
    return *slot != nullptr;
}

void Load() {
    // RTLD_NOW resolves every symbol at open, so a broken library fails here rather than at a
    // later call.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        gWhy = error ? error : std::string(kLibrary) + " could not be loaded";
        return;
    }
    // Fills a local table first, so gCurl receives all fifteen pointers together or none.
    CurlLibrary c{};
    bool ok = Find(library, "curl_global_init", &c.global_init) &&
              Find(library, "curl_easy_init", &c.easy_init) &&
              Find(library, "curl_easy_setopt", &c.easy_setopt) &&
              Find(library, "curl_easy_getinfo", &c.easy_getinfo) &&
              Find(library, "curl_easy_pause", &c.easy_pause) &&
              Find(library, "curl_easy_cleanup", &c.easy_cleanup) &&
              Find(library, "curl_multi_init", &c.multi_init) &&
              Find(library, "curl_multi_add_handle", &c.multi_add_handle) &&
              Find(library, "curl_multi_remove_handle", &c.multi_remove_handle) &&
              Find(library, "curl_multi_perform", &c.multi_perform) &&
              Find(library, "curl_multi_poll", &c.multi_poll) &&
              Find(library, "curl_multi_info_read", &c.multi_info_read) &&
              Find(library, "curl_multi_cleanup", &c.multi_cleanup) &&
              Find(library, "curl_slist_append", &c.slist_append) &&
              Find(library, "curl_slist_free_all", &c.slist_free_all);
    if (!ok) {
        dlclose(library);
        return;
    }
    // The library stays loaded for the rest of the run: sessions may open again later.
    gCurl = c;
    gLoaded = &gCurl;
}

} // namespace

const CurlLibrary* LoadCurl(std::string* why) {
    // Concurrent first calls run Load once, and a failure is never retried.
    static std::once_flag once;
    std::call_once(once, Load);
    // *why is written only on failure.
    if (!gLoaded && why)
        *why = gWhy;
    return gLoaded;
}

const CurlLibrary& Curl() {
    return gCurl;
}

} // namespace tw::inet
