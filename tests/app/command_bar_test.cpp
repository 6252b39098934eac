// The command bar at the foot of the screen belongs to the window in front: whichever way the
// main window comes forward over a still-open Options (or Options over it), the bar shows
// that window's own buttons, File, Tools and Help, or Options' empty bar, on the screen the
// user sees and the screenshot keeps.
#include "app/app.h"
#include "tests/app/registry_fixture.h"
#include "tests/support/test_desktop.h"
#include "res/res.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using nlohmann::json;

namespace {

// Where the main window's buttons write their captions, across the bar.
struct Caption {
    const char* name;
    int left, right;
};
const Caption kCaptions[] = {{"File", 4, 36}, {"Tools", 44, 84}, {"Help", 92, 130}};

class CommandBarInFront : public ProgramOnBundledData {
  protected:
    void Command(const std::string& window, int id) {
        desk->AskOk({{"op", "command"}, {"window", window}, {"id", id}});
        ASSERT_TRUE(desk->Idle());
    }
    std::string Foreground() {
        json all = desk->AskOk({{"op", "windows"}});
        for (const json& w : all["windows"])
            if (w["foreground"] == true)
                return w["title"];
        return "";
    }
    // Dark pixels of caption text in one button's part of the bar, on the screen as the
    // screenshot keeps it.
    int Ink(const Caption& c, const std::string& shot) {
        EXPECT_TRUE(desk->AskOk({{"op", "screenshot"}, {"path", shot}})["ok"]);
        int n = 0;
        desk->RunOnUi([&] {
            Surface* screen = ScreenSurface();
            const uint32_t* px = SurfacePixels(screen);
            for (int y = kScreenH - kCommandBarH + 2; y < kScreenH - 2; y++)
                for (int x = c.left; x < c.right; x++) {
                    uint32_t p = px[y * SurfaceWidth(screen) + x];
                    if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100)
                        n++;
                }
        });
        return n;
    }
    void ExpectBarOf(const std::string& title, const std::string& shot) {
        ASSERT_EQ(Foreground(), title);
        for (const Caption& c : kCaptions) {
            SCOPED_TRACE(c.name);
            if (title == "Tarnwick")
                EXPECT_GT(Ink(c, shot), 10);
            else // Options' bar is empty
                EXPECT_EQ(Ink(c, shot), 0);
        }
    }
};

TEST_F(CommandBarInFront, TheWindowThatComesForwardShowsItsOwnBar) {
    struct Way {
        const char* what;
        std::function<void(TestDesktop&)> bring; // brings the window titled `to` forward
        const char* to;
    };
    const Way ways[] = {
        // A second start and `tarnwick-ctl activate` show the window and make it foreground.
        {"activate",
         [](TestDesktop& d) {
             d.AskOk({{"op", "activate"}, {"window", "Tarnwick"}});
         },
         "Tarnwick"},
        // The program's own way back to an open dialog: Tools > Options finds it by title.
        {"Tools > Options again",
         [](TestDesktop& d) {
             d.AskOk({{"op", "command"}, {"window", "Tarnwick"}, {"id", IDM_OPTIONS}});
         },
         "TWK Options"},
        {"ActivateWindowByTitle",
         [](TestDesktop& d) { d.RunOnUi([] { ActivateWindowByTitle(u"Tarnwick"); }); }, "Tarnwick"},
        {"activate Options",
         [](TestDesktop& d) {
             d.AskOk({{"op", "activate"}, {"window", "TWK Options"}});
         },
         "TWK Options"},
        // About closes when a tap lands on the window behind it, which comes forward.
        {"a tap beside About",
         [](TestDesktop& d) {
             d.AskOk({{"op", "activate"}, {"window", "Tarnwick"}});
             ASSERT_TRUE(d.Idle());
             d.AskOk({{"op", "command"}, {"window", "Tarnwick"}, {"id", IDM_ABOUT}});
             ASSERT_TRUE(d.Idle());
             d.AskOk({{"op", "tap"}, {"x", 120}, {"y", 40}});
         },
         "Tarnwick"},
    };
    Command("Tarnwick", IDM_OPTIONS);
    std::string shot = std::string(TW_BINARY_DIR) + "/command_bar_in_front.png";
    ExpectBarOf("TWK Options", shot);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        way.bring(*desk);
        ASSERT_TRUE(desk->Idle());
        ExpectBarOf(way.to, shot);
    }
}

} // namespace
