// The program's small windows stand out from the lists behind them: Tools > Calendar, the Today
// tab's pop-up calendar and About have their frames drawn round the client areas their
// templates give, on the screen the user sees.
#include "app/app.h"
#include "tests/app/registry_fixture.h"
#include "tests/support/test_desktop.h"
#include "res/res.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

using nlohmann::json;

namespace {

// The colours of the three frame rings and of the caption, compared with the low 24 bits of screen
// pixels.
constexpr uint32_t kBlack = 0x000000, kFace = 0xD6D3CE, kShadow = 0x808080, kCaption = 0x00246B;

class WindowFrames : public ProgramOnBundledData {
  protected:
    // The first window marked foreground in the desktop's list, or a null json when there is none,
    // so the title check that follows fails.
    json Foreground() {
        json all = desk->AskOk({{"op", "windows"}});
        for (const json& w : all["windows"])
            if (w["foreground"] == true)
                return w;
        return json();
    }
    // Runs on the UI thread and calls UpdateScreen first, so the surface holds the latest drawing.
    // The surface is read row by row (y times width plus x), and the top byte is masked off.
    uint32_t Pixel(int x, int y) {
        uint32_t p = 0;
        desk->RunOnUi([&] {
            UpdateScreen();
            Surface* s = ScreenSurface();
            p = SurfacePixels(s)[y * SurfaceWidth(s) + x] & 0xFFFFFF;
        });
        return p;
    }
};

TEST_F(WindowFrames, CalendarsAndAboutHaveTheirEdges) {
    struct Case {
        const char* what;
        std::function<void(TestDesktop&)> open;
        const char* title;
        // The frame adds 3 pixels on the left, right and bottom, and 3 on top plus 18 more when
        // there is a caption.
        int clientW, clientH; // the template's size in pixels
        bool caption;
    } cases[] = {
        {"Tools > Calendar",
         [](TestDesktop& d) {
             // Tab 4 is chosen first, then the Calendar command is sent to the main window.
             d.AskOk(
                 {{"op", "choose"}, {"window", "Tarnwick"}, {"id", IDC_TAB_STRIP}, {"index", 4}});
             d.AskOk({{"op", "command"}, {"window", "Tarnwick"}, {"id", IDM_CALENDAR}});
         },
         "TWK Calendar", 147, 141, true},
        {"the Today tab's calendar",
         [](TestDesktop& d) {
             d.AskOk(
                 {{"op", "choose"}, {"window", "Tarnwick"}, {"id", IDC_TAB_STRIP}, {"index", 1}});
             // Finds the calendar button among the main window's controls and taps 5 pixels inside
             // its top-left corner. This pop-up has an empty title and no caption.
             json c = d.AskOk({{"op", "controls"}, {"window", "Tarnwick"}})["controls"];
             for (const json& b : c)
                 if (b["id"] == IDC_CALENDAR_BUTTON)
                     d.AskOk({{"op", "tap"},
                              {"x", int(b["rect"][0]) + 5},
                              {"y", int(b["rect"][1]) + 5}});
         },
         "", 147, 141, false},
        {"About",
         [](TestDesktop& d) {
             d.AskOk({{"op", "command"}, {"window", "Tarnwick"}, {"id", IDM_ABOUT}});
         },
         "About Tarnwick", 210, 138, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(*desk);
        ASSERT_TRUE(desk->Idle());
        json w = Foreground();
        ASSERT_EQ(w["title"], c.title);
        // The rect is x, y, width and height.
        int x = w["rect"][0], y = w["rect"][1], width = w["rect"][2], height = w["rect"][3];
        int top = c.caption ? 3 + 18 : 3;
        // Calendar with its caption: a width of 147+6=153 and a height of 141+3+21=165.
        EXPECT_EQ(width, c.clientW + 6);
        EXPECT_EQ(height, c.clientH + 3 + top);
        // Black, face and grey down both sides and along the bottom, whatever lies behind.
        const uint32_t rings[] = {kBlack, kFace, kShadow};
        // Each ring i is sampled at the middle of every edge, i pixels in from the outside: black
        // outermost, then face, then shadow.
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(Pixel(x + i, y + height / 2), rings[i]) << "left, ring " << i;
            EXPECT_EQ(Pixel(x + width - 1 - i, y + height / 2), rings[i]) << "right, ring " << i;
            EXPECT_EQ(Pixel(x + width / 2, y + height - 1 - i), rings[i]) << "bottom, ring " << i;
            EXPECT_EQ(Pixel(x + width / 2, y + i), rings[i]) << "top, ring " << i;
        }
        if (c.caption) {
            // 22 pixels in from the right and 9 below the top ring falls inside the caption band,
            // which spans y+3 to y+20.
            EXPECT_EQ(Pixel(x + width - 22, y + 3 + 9), kCaption);
        }
        // Escape closes each small window, so the next case opens its window over the main window
        // alone.
        desk->AskOk({{"op", "key"}, {"key", "escape"}});
        ASSERT_TRUE(desk->Idle());
    }
}

} // namespace
