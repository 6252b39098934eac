// A private registry file and data folder for each test.
#pragma once

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "platform/base/base.h"
#include "tests/support/text.h"

// Reads the file as raw bytes with CRLF kept; a file that cannot be opened gives an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class TempHome : public ::testing::Test {
  protected:
    std::string dir, registry;
    void SetUp() override {
        // mkdtemp replaces the X's in place with a unique suffix and creates the folder, so no two
        // tests share a registry file.
        char tmpl[] = "/tmp/tw-found-XXXXXX";
        dir = mkdtemp(tmpl);
        registry = dir + "/registry.reg";
        // The program under test finds its registry file through this variable; the file itself is
        // not created here.
        setenv("TARNWICK_REGISTRY", registry.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TARNWICK_REGISTRY");
        // Removes the folder together with whatever the test left in it.
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A registry file holding the program's key with the given value lines.
    void WriteKey(const std::string& values) {
        WriteAll(registry, "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\r\n" +
                               values);
    }
};
