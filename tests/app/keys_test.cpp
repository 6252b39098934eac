// The program's main window and About box from the keyboard and the wheel, on the headless
// desktop: the focus on each tab, the Season list's keys, the day buttons, the tabs by
// Ctrl+Tab, Enter and Escape that never end the program, and Alt+F4 / Ctrl+Q that do.
#include "app/app.h"
#include "tests/support/test_desktop.h"
#include "tests/app/registry_fixture.h"
#include "platform/user/commctrl.h"
#include "res/res.h"
#include "res/resource.h"
#include "views/views.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using nlohmann::json;

namespace {

constexpr int kNone = -1;

class MainWindowKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-mainkeys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        registry = UseBundledRegistry(dir);
        StartProgram();
    }
    void TearDown() override {
        desktop.reset();
        unsetenv("TARNWICK_REGISTRY");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    void StartProgram() {
        desktop.reset(); // one desktop at a time
        desktop = std::make_unique<TestDesktop>([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        ASSERT_TRUE(desktop->Idle()); // through the loading chain
        desktop->RunOnUi([&] { main = MainDialog; });
        ASSERT_NE(main, nullptr);
    }

    // Keys by their automation names, "ctrl+shift+tab" style, separated by blanks.
    void Keys(const std::string& keys) {
        std::istringstream in(keys);
        std::string word;
        while (in >> word) {
            json mods = json::array();
            size_t plus;
            while ((plus = word.find('+')) != std::string::npos && plus + 1 < word.size()) {
                mods.push_back(word.substr(0, plus));
                word.erase(0, plus + 1);
            }
            desktop->AskOk({{"op", "key"}, {"key", word}, {"mods", mods}});
            ASSERT_TRUE(desktop->Idle()) << word;
        }
    }
    json Controls(HWND window) {
        return desktop->AskOk({{"op", "controls"}, {"window", uintptr_t(window)}})["controls"];
    }
    json Control(int id) {
        for (const json& c : Controls(main))
            if (c["id"] == id)
                return c;
        ADD_FAILURE() << "no control " << id;
        return json::object();
    }
    int Focus(HWND window) {
        for (const json& c : Controls(window))
            if (c["focus"] == true)
                return c["id"];
        return kNone;
    }
    int Focus() { return Focus(main); }
    int Tab() { return Control(IDC_TAB_STRIP)["selected"]; }
    int SelectedRow(int id) {
        int row = 0;
        desktop->RunOnUi([&] {
            row = int(SendDlgItemMessageW(main, id, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        });
        return row;
    }
    double Day() {
        double day = 0;
        desktop->RunOnUi([&] { day = CurrentDay; });
        return day;
    }
    bool IsShown(HWND window) {
        bool shown = false;
        desktop->RunOnUi([&] { shown = IsWindowVisible(window) != 0; });
        return shown;
    }
    HWND Find(LPCWSTR title) {
        HWND found = nullptr;
        desktop->RunOnUi([&] { found = FindWindowW(nullptr, title); });
        return found;
    }
    void Command(int id) {
        desktop->AskOk({{"op", "command"}, {"window", uintptr_t(main)}, {"id", id}});
        ASSERT_TRUE(desktop->Idle());
    }

    std::string dir, registry;
    std::unique_ptr<TestDesktop> desktop;
    HWND main = nullptr;
};

// Each row: keys, then the tab shown and the control with the focus. The tab strip never
// takes the focus; a tab change hides the focused control, and the focus goes on to the new
// tab's first control, so that it is always somewhere.
TEST_F(MainWindowKeys, TabGoesRoundTheControlsOfTheTabShown) {
    struct Step {
        const char* keys;
        int tab;
        int focus;
    } steps[] = {
        {"", 0, IDC_STANDINGS_LIST}, // when the window opens
        {"tab", 0, IDC_STANDINGS_LIST},
        {"ctrl+tab", 1, IDC_TODAY_LIST},
        {"tab", 1, IDC_PREV_DAY},
        {"tab", 1, IDC_NEXT_DAY},
        {"tab", 1, IDC_CALENDAR_BUTTON},
        {"tab", 1, IDC_TODAY_LIST},
        {"shift+tab", 1, IDC_CALENDAR_BUTTON},
        {"ctrl+pagedown", 2, IDC_TEAM_SCHEDULE_LIST},
        {"tab", 2, IDC_TEAM_COMBO},
        {"tab", 2, IDC_TEAM_SCHEDULE_LIST},
        {"tab ctrl+tab", 3, IDC_ROSTER_LIST}, // from the Team tab's drop-down
        {"shift+tab", 3, IDC_ROSTER_TEAM_COMBO},
        {"ctrl+tab", 4, IDC_SEASON_LIST},
        {"ctrl+tab", 0, IDC_STANDINGS_LIST}, // round to the first tab
        {"ctrl+shift+tab ctrl+pageup", 3, IDC_ROSTER_LIST},
    };
    for (const Step& s : steps) {
        Keys(s.keys);
        EXPECT_EQ(Tab(), s.tab) << s.keys;
        EXPECT_EQ(Focus(), s.focus) << s.keys;
    }
}

// A tab changed by a tap moves the focus as Ctrl+Tab does: from the hidden control to the
// first control of the tab shown; a tap on the tab already shown leaves it where it is.
TEST_F(MainWindowKeys, ATapOnATabMovesTheFocusOnToTheTabShown) {
    struct Step {
        int tab; // tapped
        const char* keys;
        int focus;
    } steps[] = {
        {1, "", IDC_TODAY_LIST},     {1, "tab", IDC_PREV_DAY},        {1, "", IDC_PREV_DAY},
        {3, "", IDC_ROSTER_LIST},    {2, "", IDC_TEAM_SCHEDULE_LIST}, {4, "", IDC_SEASON_LIST},
        {0, "", IDC_STANDINGS_LIST},
    };
    json strip = Control(IDC_TAB_STRIP)["rect"];
    for (const Step& s : steps) {
        // The tabs share the strip's width roughly evenly: the middle of the n-th fifth.
        int x = int(strip[0]) + int(strip[2]) * (2 * s.tab + 1) / 10;
        int y = int(strip[1]) + int(strip[3]) / 2;
        desktop->AskOk({{"op", "tap"}, {"x", x}, {"y", y}});
        ASSERT_TRUE(desktop->Idle());
        Keys(s.keys);
        EXPECT_EQ(Tab(), s.tab) << s.tab << " " << s.keys;
        EXPECT_EQ(Focus(), s.focus) << s.tab << " " << s.keys;
    }
}

// A tab changed by keys is a tab changed: the banners follow as they do after a tap.
TEST_F(MainWindowKeys, ATabChangedByKeysShowsAndHidesWhatATapDoes) {
    Keys("ctrl+tab");
    EXPECT_EQ(Control(IDC_STANDINGS_LIST)["visible"], false);
    EXPECT_EQ(Control(IDC_TODAY_LIST)["visible"], true);
    for (int id = IDC_BANNER_ATLANTIC; id <= IDC_BANNER_PACIFIC; ++id)
        EXPECT_EQ(Control(id)["visible"], false) << id;
    Keys("ctrl+shift+tab");
    EXPECT_EQ(Control(IDC_STANDINGS_LIST)["visible"], true);
    EXPECT_EQ(Control(IDC_TODAY_LIST)["visible"], false);
    EXPECT_EQ(Control(IDC_BANNER_ATLANTIC)["visible"], true); // over the list's first row
}

TEST_F(MainWindowKeys, TheSeasonListMovesByKeysAndScrollsByTheWheel) {
    Keys("ctrl+shift+tab tab");
    ASSERT_EQ(Focus(), IDC_SEASON_LIST);
    json list = Control(IDC_SEASON_LIST);
    int rows = list["rows"];
    ASSERT_EQ(rows, 1231);
    int per = 0;
    desktop->RunOnUi(
        [&] { per = int(SendDlgItemMessageW(main, IDC_SEASON_LIST, LVM_GETCOUNTPERPAGE, 0, 0)); });
    ASSERT_GT(per, 3);
    int x = int(list["rect"][0]) + 30, y = int(list["rect"][1]) + 40;
    struct Step {
        const char* keys; // or the wheel's notches, when empty
        int notches;
        int selected;
        int top;
    } steps[] = {
        {"down", 0, 0, 0},
        {"pagedown", 0, per, 1},
        {"", -1, per, 4},
        {"", -10, per, 34},
        {"up", 0, per - 1, per - 1}, // back into view
        {"end", 0, rows - 1, rows - per},
        {"", 2, rows - 1, rows - per - 6},
        {"home", 0, 0, 0},
    };
    for (const Step& s : steps) {
        if (*s.keys) {
            Keys(s.keys);
        } else {
            desktop->AskOk({{"op", "wheel"}, {"x", x}, {"y", y}, {"notches", s.notches}});
            ASSERT_TRUE(desktop->Idle());
        }
        EXPECT_EQ(SelectedRow(IDC_SEASON_LIST), s.selected) << s.keys << s.notches;
        EXPECT_EQ(Control(IDC_SEASON_LIST)["top"], s.top) << s.keys << s.notches;
    }
}

TEST_F(MainWindowKeys, SpaceAndEnterPressTheDayButtons) {
    double start = Day();
    struct Step {
        const char* keys;
        double day; // from the start
    } steps[] = {
        {"ctrl+tab tab space", -1}, {"enter", -2},          {"tab space", -1},
        {"enter enter", 1},         {"shift+tab space", 0},
    };
    for (const Step& s : steps) {
        Keys(s.keys);
        EXPECT_EQ(Day() - start, s.day) << s.keys;
    }
}

TEST_F(MainWindowKeys, EnterAndEscapeNeverEndTheProgram) {
    for (const char* keys : {"enter escape", "ctrl+tab enter escape", "ctrl+tab tab enter escape",
                             "ctrl+tab ctrl+tab tab tab enter escape"}) {
        Keys(keys);
        EXPECT_FALSE(desktop->Finished()) << keys;
        EXPECT_TRUE(IsShown(main)) << keys;
    }
}

TEST_F(MainWindowKeys, TheAboutBoxEndsByEnterOrEscapeAndTheFocusComesBack) {
    Keys("ctrl+tab tab tab tab");
    ASSERT_EQ(Focus(), IDC_CALENDAR_BUTTON);
    for (const char* key : {"enter", "escape", "tab escape"}) {
        Command(IDM_ABOUT);
        HWND about = Find(u"About Tarnwick");
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(Focus(about), kNone); // nothing in it takes the focus
        Keys(key);
        EXPECT_EQ(Find(u"About Tarnwick"), nullptr) << key;
        EXPECT_EQ(Focus(), IDC_CALENDAR_BUTTON) << key;
    }
}

// Alt+F4 and Ctrl+Q end the program as the top bar's X does, clean-up included: an open
// About box is ended with it.
TEST_F(MainWindowKeys, AltF4AndCtrlQEndTheProgram) {
    for (const char* key : {"alt+f4", "ctrl+q"}) {
        if (desktop->Finished())
            StartProgram();
        Command(IDM_ABOUT);
        ASSERT_NE(Find(u"About Tarnwick"), nullptr);
        Keys(key);
        EXPECT_TRUE(desktop->Finished()) << key;
        EXPECT_EQ(Find(u"About Tarnwick"), nullptr) << key;
    }
}

} // namespace
