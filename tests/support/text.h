// Text for tests: the program's UTF-16 from a test's UTF-8 (paths, names, long cells).
#pragma once

#include "platform/base/base.h"

#include <string>

inline std::u16string Wide(const std::string& s) {
    return WidenUtf8(s.c_str());
}
