// Any bytes as a registry file: reading never fails unsafely, and whatever reads as a
// registry is written back in a form that reads as the very same registry.
#include "platform/registry/regfile.h"

#include <cstdlib>

static bool Same(const tw::registry::Document& a, const tw::registry::Document& b) {
    if (a.keys.size() != b.keys.size())
        return false;
    for (const tw::registry::Key& ka : a.keys) {
        const tw::registry::Key* kb = nullptr;
        for (const tw::registry::Key& k : b.keys)
            if (k.path == ka.path)
                kb = &k;
        if (!kb || kb->values.size() != ka.values.size())
            return false;
        for (size_t i = 0; i < ka.values.size(); ++i) {
            const tw::registry::Value& x = ka.values[i];
            const tw::registry::Value& y = kb->values[i];
            if (x.name != y.name || x.type != y.type || x.data != y.data)
                return false;
        }
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    tw::registry::Document doc;
    if (!tw::registry::Parse(bytes, &doc))
        return 0;
    std::string text = tw::registry::Serialize(doc);
    tw::registry::Document again;
    if (!tw::registry::Parse(text, &again) || !Same(doc, again) ||
        tw::registry::Serialize(again) != text)
        abort();
    return 0;
}
