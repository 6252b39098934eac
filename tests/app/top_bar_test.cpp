// The top bar's X on each window of the program, tapped with the stylus: each dialog is
// closed (or put away) as its Cancel does it, the program never goes to the background, and
// on the main window the X ends the program.
#include "app/app.h"
#include "tests/support/test_desktop.h"
#include "res/res.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using nlohmann::json;

namespace {

// The headless desktop, counting the times the program was sent to the background.
struct CountingDesktop : HeadlessDesktop {
    std::atomic<int> minimized{0};
    void Minimize() override { ++minimized; }
};

class TopBar : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-topbar-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ofstream(dir + "/registry.reg")
            << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
               "\"Install\"=\"" TW_TEST_DATA "\"\n";
        setenv("TARNWICK_REGISTRY", (dir + "/registry.reg").c_str(), 1);
        desk = std::make_unique<TestDesktop>([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        desk->RunOnUi([this] { SetDesktopHooks(&counting); });
        ASSERT_TRUE(desk->Idle());
    }
    void TearDown() override {
        desk->RunOnUi([] { SetDesktopHooks(nullptr); });
        desk.reset();
        unsetenv("TARNWICK_REGISTRY");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    // The top-level window with that title: {} when there is none.
    json Window(const std::string& title) {
        json windows = desk->Ask({{"op", "windows"}})["windows"];
        for (const json& w : windows)
            if (w["title"] == title)
                return w;
        return json();
    }
    void TapX() {
        desk->Ask({{"op", "tap"}, {"x", 228}, {"y", 12}});
        ASSERT_TRUE(desk->Idle());
    }

    std::string dir;
    CountingDesktop counting;
    std::unique_ptr<TestDesktop> desk;
};

TEST_F(TopBar, TheXOfEachDialogClosesItAsCancelDoes) {
    struct Case {
        const char* title;
        int command;
        bool stays; // put away, hidden, rather than ended
    } cases[] = {
        {"TWK Options", 40010, false}, // as its Cancel button: nothing saved
        {"About Tarnwick", 40017, false},
        {"TWK Calendar", 40011, true}, // put away, found again by its title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        desk->Ask({{"op", "command"}, {"window", "Tarnwick"}, {"id", c.command}});
        ASSERT_TRUE(desk->Idle());
        ASSERT_EQ(Window(c.title).value("foreground", false), true);
        TapX();
        json after = Window(c.title);
        EXPECT_EQ(!after.is_null(), c.stays);
        if (c.stays) {
            EXPECT_EQ(after["visible"], false);
        }
        EXPECT_EQ(counting.minimized, 0); // the program stays on the desktop
        EXPECT_FALSE(desk->Finished());
        EXPECT_EQ(Window("Tarnwick").value("foreground", false), true);
    }
}

TEST_F(TopBar, TheXOfTheMainWindowEndsTheProgram) {
    TapX();
    EXPECT_TRUE(desk->Finished());
    EXPECT_EQ(counting.minimized, 0);
}

} // namespace
