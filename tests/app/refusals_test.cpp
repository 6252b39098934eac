// The two start-up refusals, seen as the user sees them: a message box over no window,
// with its caption and text; the program ends once it is closed.
#include "app/app.h"
#include "tests/support/test_desktop.h"
#include "res/res.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

namespace {

// One start-up case: the registry and season file are written from these fields, and the message
// box must show `text`.
struct Refusal {
    const char* what;
    bool install;            // the registry names the data directory
    const char* seasonFirst; // the season file's first line
    const char* text;
};

// The first case lacks only the Install value. The other two have it, but their season file starts
// with a 2004 line or is missing, and both expect the same mismatch text.
const Refusal Refusals[] = {
    {"no Install value", false, "10/08/2003 19:00,4,23\n",
     "Tarnwick does not appear to be installed properly.\n\nPlease run install again."},
    {"a season of 2004", true, "10/08/2004 19:00,4,23\n",
     "Tarnwick version does not match schedule.\n\nPlease install the most current version."},
    {"no season file", true, nullptr,
     "Tarnwick version does not match schedule.\n\nPlease install the most current version."},
};

class Startup : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-startup-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The program reads this file, which the test writes afresh for each case; the 1 replaces
        // any value left by another fixture.
        setenv("TARNWICK_REGISTRY", (dir + "/registry.reg").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TARNWICK_REGISTRY");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string dir;
};

TEST_F(Startup, RefusalsShowTheirMessageAndEnd) {
    for (const Refusal& r : Refusals) {
        SCOPED_TRACE(r.what);
        // Each case rewrites the registry from scratch. The ofstream truncates, so the previous
        // case's Install line cannot carry over.
        std::ofstream registry(dir + "/registry.reg");
        registry << "Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n";
        if (r.install) {
            // Install names the temp folder, the folder where Season.dat is written below.
            registry << "\"Install\"=\"" << dir << "\"\n";
        }
        registry << "\"Team\"=dword:00000003\n";
        registry.close();
        // The previous case's season file is removed first, so the "no season file" case really
        // has none.
        std::remove((dir + "/Season.dat").c_str());
        if (r.seasonFirst) {
            std::ofstream(dir + "/Season.dat") << r.seasonFirst;
        }

        TestDesktop desktop([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        ASSERT_TRUE(desktop.Idle());
        nlohmann::json windows = desktop.Ask({{"op", "windows"}});
        // Exactly one window means only the message box is up and the main window never appeared.
        ASSERT_EQ(windows["windows"].size(), 1u) << windows.dump();
        nlohmann::json box = windows["windows"][0];
        EXPECT_EQ(box["title"], "Tarnwick");
        nlohmann::json controls = desktop.Ask({{"op", "controls"}, {"window", box["hwnd"]}});
        bool shown = false;
        for (const auto& c : controls["controls"]) {
            shown = shown || c["text"] == r.text;
        }
        EXPECT_TRUE(shown) << controls.dump();
        // The program must still be running while the box is open.
        EXPECT_FALSE(desktop.Finished());

        // Command 1 presses the box's OK, which should let WinMain return.
        desktop.Ask({{"op", "command"}, {"window", box["hwnd"]}, {"id", 1}});
        // Waits up to about five seconds for the program's thread to end.
        for (int i = 0; i < 5000 && !desktop.Finished(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(desktop.Finished());
        EXPECT_EQ(desktop.Result(), 0);
    }
}

} // namespace
