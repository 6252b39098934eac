// The registry the main window's tests start the program with: the bundled data as the
// install, no hour offset, team 3 as the favourite and zone 11; and a fixture that starts the
// whole program on it.
#pragma once

#include "app/app.h"
#include "res/res.h"
#include "tests/support/test_desktop.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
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

// The whole program, as a user starts it, on the bundled data with the registry above, in a
// folder of the test's own; it has come to rest when a test begins.
class ProgramOnBundledData : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        UseBundledRegistry(dir);
        desk = std::make_unique<TestDesktop>([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        ASSERT_TRUE(desk->Idle());
    }
    void TearDown() override {
        desk.reset();
        unsetenv("TARNWICK_REGISTRY");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    std::string dir;
    std::unique_ptr<TestDesktop> desk;
};
