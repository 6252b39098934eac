// The registry the main window's tests start the program with: the bundled data as the
// install, no hour offset, team 3 as the favourite and zone 11.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Writes dir/registry.reg, points the program at it and returns its path.
inline std::string UseBundledRegistry(const std::string& dir) {
    std::string registry = dir + "/registry.reg";
    std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                               "\"Install\"=\"" TW_TEST_DATA "\"\n"
                               "\"OffSet\"=\"0\"\n"
                               "\"Team\"=dword:00000003\n"
                               "\"Index\"=dword:0000000b\n";
    setenv("TARNWICK_REGISTRY", registry.c_str(), 1);
    return registry;
}
