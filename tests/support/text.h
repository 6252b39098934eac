// Text for tests: the program's UTF-16 from a test's UTF-8 (paths, names, long cells).
#pragma once

#include "platform/base/base.h"

#include <string>

inline std::u16string Wide(const std::string& s) {
    std::u16string w(WidenUtf8(nullptr, 0, s.c_str()), u'\0');
    WidenUtf8(w.data(), w.size() + 1, s.c_str());
    return w;
}
