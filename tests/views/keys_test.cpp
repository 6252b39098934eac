// Both calendars and the command bar's menus of the running program, driven by keys, the
// wheel and taps as the desktop gives them; each table row is a key sequence and what the
// user then sees. Screenshots of the month list and the year's arrows go to the build folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "app/app.h"
#include "fixture.h"
#include "platform/user/commctrl.h"
#include "res/resource.h"
#include "views/views.h"

using viewstest::DayText;
using viewstest::Files;
using viewstest::Program;
using viewstest::Rows;
using viewstest::Selection;
using viewstest::Visible;

namespace {

const char SeasonFile[] = "10/08/2003 19:00,4,11\r\n"
                          "01/09/2004 19:30,11,3\r\n"
                          "01/10/2004 19:00,12,4\r\n"
                          "02/08/2004 15:00,-1,11\r\n"
                          "01/08/2005 19:00,5,22\r\n";

Files Fixture() {
    Files files;
    files.season = SeasonFile;
    files.roster = "11,10,Zed Zorn,D,6-2,200\r\n";
    return files;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Plays keys such as "ctrl+pagedown enter" through the automation requests tarnwick-ctl
// sends: each word a key by its name, with "ctrl+", "alt+" or "shift+" in front for a key
// held with it.
void Keys(Program& program, const std::string& keys) {
    std::istringstream in(keys);
    std::string word;
    while (in >> word) {
        std::string mods;
        size_t plus;
        while ((plus = word.find('+')) != std::string::npos && plus + 1 < word.size()) {
            if (!mods.empty())
                mods += ',';
            mods += Quote(word.substr(0, plus));
            word.erase(0, plus + 1);
        }
        program.Act(R"({"op":"key","key":)" + Quote(word) + R"(,"mods":[)" + mods + "]}");
    }
}

HWND Popup(Program& program) {
    HWND popup = nullptr;
    program.OnUi([&] { popup = CalendarPopup; });
    return popup;
}

HWND Find(Program& program, const char16_t* title) {
    HWND found = nullptr;
    program.OnUi([&] { found = FindWindowW(nullptr, title); });
    return found;
}

// The screen centre of a part of a calendar's title.
POINT TitlePart(Program& program, HWND window, int part) {
    POINT at = {-1, -1};
    program.OnUi([&] {
        HWND calendar = GetDlgItem(window, IDC_MONTH_CALENDAR);
        RECT r = {};
        if (SendMessageW(calendar, MCM_GETTITLERECT_TW, (WPARAM)part, (LPARAM)&r)) {
            at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ClientToScreen(calendar, &at);
        }
    });
    return at;
}

void Tap(Program& program, POINT at) {
    program.Act(R"({"op":"tap","x":)" + std::to_string(at.x) + R"(,"y":)" + std::to_string(at.y) +
                "}");
}

void Wheel(Program& program, HWND window, int notches) {
    RECT r = {};
    program.OnUi([&] { GetWindowRect(window, &r); });
    program.Act(R"({"op":"wheel","x":)" + std::to_string((r.left + r.right) / 2) + R"(,"y":)" +
                std::to_string((r.top + r.bottom) / 2) + R"(,"notches":)" +
                std::to_string(notches) + "}");
}

// The open menu's place on the screen; an empty rectangle when none is open.
RECT OpenMenu(Program& program) {
    RECT found = {};
    program.OnUi([&] {
        for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
            WCHAR cls[32] = {};
            GetClassNameW(h, cls, 32);
            if (std::u16string(cls) == u"#Menu" && IsWindowVisible(h))
                GetWindowRect(h, &found);
        }
    });
    return found;
}

// Pixels of the screen in a rectangle drawn darker than mid grey: text and underlines.
int DarkPixels(Program& program, RECT r) {
    int dark = 0;
    program.OnUi([&] {
        HDC dc = GetDC(nullptr);
        for (int y = r.top; y < r.bottom; y++)
            for (int x = r.left; x < r.right; x++) {
                COLORREF c = GetPixel(dc, x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100)
                    dark++;
            }
        ReleaseDC(nullptr, dc);
    });
    return dark;
}

std::string Shot(const char* name) {
    return std::string(TW_BINARY_DIR) + "/" + name;
}

} // namespace

// Ctrl+1 to Ctrl+5 on the focused roster: what a tap on that column's header does, again
// the other way round; a column that is not there, a digit alone, and the keys on another
// control change nothing.
TEST(RosterKeys, CtrlAndAColumnsNumberSortAsATapOnItsHeader) {
    Files files = Fixture();
    files.roster = "11,10,Zed Zorn,D,6-2,200\r\n"
                   "11,1,Mo Mark,G,6-1,180\r\n"
                   "11,9,Carl Cole,LW,5-11,185\r\n";
    const std::vector<std::string> zorn = {"10", "Zed Zorn", "D", "6-2", "200"};
    const std::vector<std::string> mark = {"1", "Mo Mark", "G", "6-1", "180"};
    const std::vector<std::string> cole = {"9", "Carl Cole", "LW", "5-11", "185"};
    struct Step {
        const char* keys;
        Rows rows;
    } steps[] = {
        {"ctrl+1", {mark, zorn, cole}}, // "#" as text: 1, 10, 9
        {"ctrl+1", {cole, zorn, mark}}, // again: descending
        {"ctrl+2", {cole, mark, zorn}}, // "Player" starts ascending
        {"ctrl+2", {zorn, mark, cole}},
        {"ctrl+5", {mark, cole, zorn}}, // "Wt"
        {"ctrl+6", {mark, cole, zorn}}, // no sixth column
        {"2", {mark, cole, zorn}},      // a digit alone
        {"ctrl+alt+2", {mark, cole, zorn}},
        {"shift+tab ctrl+2", {mark, cole, zorn}}, // on the team drop-down
        {"tab ctrl+4", {cole, mark, zorn}},       // back on the list: "Ht"
    };
    Program program(files, 2004, 1, 10);
    program.ChooseTab(3); // the roster list has the focus
    for (const Step& step : steps) {
        Keys(program, step.keys);
        EXPECT_EQ(program.Cells(IDC_ROSTER_LIST), step.rows) << step.keys;
    }
}

TEST(CalendarPopupKeys, EnterOrSpaceSetsTheDayAsATapDoes) {
    Program program(Fixture(), 2004, 1, 10);
    program.ChooseTab(1);
    struct Case {
        const char* keys; // played in the pop-up, opened afresh by "Calendar" when hidden
        const char* selected;
        const char* day; // the Today tab's day afterwards
        Rows games;
        bool shown; // the pop-up is still up
    } cases[] = {
        {"left", "01/09/2004", "01/10/2004", {{"Hurricanes @ Bruins", "7:00p"}}, true},
        {"enter", "01/09/2004", "01/09/2004", {{"Flyers @ Blues", "7:30p"}}, false},
        {"pagedown left", "02/08/2004", "01/09/2004", {{"Flyers @ Blues", "7:30p"}}, true},
        {"space", "02/08/2004", "02/08/2004", {{"All-Star Game @ Flyers", "3:00p"}}, false},
        {"ctrl+pagedown up enter",
         "02/01/2005",
         "02/01/2005",
         {{"No games scheduled.", ""}},
         false},
        {"ctrl+pageup home right right",
         "02/03/2004",
         "02/01/2005",
         {{"No games scheduled.", ""}},
         true},
        // Escape is Cancel: the pop-up ends, the day stays.
        {"escape", "", "02/01/2005", {{"No games scheduled.", ""}}, false},
    };
    for (const Case& c : cases) {
        if (!Visible(program, Popup(program)))
            program.Command(IDC_CALENDAR_BUTTON);
        HWND popup = Popup(program);
        ASSERT_NE(popup, nullptr) << c.keys;
        Keys(program, c.keys);
        if (*c.selected) {
            EXPECT_EQ(Selection(program, popup), c.selected) << c.keys;
        }
        EXPECT_EQ(DayText(program), c.day) << c.keys;
        EXPECT_EQ(program.Cells(IDC_TODAY_LIST), c.games) << c.keys;
        EXPECT_EQ(Visible(program, Popup(program)), c.shown) << c.keys;
    }
    EXPECT_EQ(Popup(program), nullptr);

    // The wheel over the pop-up moves a month a notch; a pick follows as before.
    program.Command(IDC_CALENDAR_BUTTON);
    HWND popup = Popup(program);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Selection(program, popup), "02/01/2005");
    Wheel(program, popup, -11); // towards the user: later months
    EXPECT_EQ(Selection(program, popup), "01/01/2006");
    Wheel(program, popup, 12);
    EXPECT_EQ(Selection(program, popup), "01/01/2005");
    EXPECT_EQ(DayText(program), "02/01/2005");
    Keys(program, "right right right right right right right enter");
    EXPECT_EQ(DayText(program), "01/08/2005");
    EXPECT_EQ(program.Cells(IDC_TODAY_LIST), (Rows{{"Canadiens @ Rangers", "7:00p"}}));
}

TEST(ToolsCalendarKeys, MovesItsOwnDayOnlyAndListsMonthsAndSteps) {
    Program program(Fixture(), 2004, 1, 10);
    program.ChooseTab(1);
    program.Command(IDM_CALENDAR);
    HWND calendar = Find(program, u"TWK Calendar");
    ASSERT_NE(calendar, nullptr);
    const Rows today = {{"Hurricanes @ Bruins", "7:00p"}};
    struct Case {
        const char* keys;
        const char* selected;
    } cases[] = {
        {"down down", "01/24/2004"},
        {"enter", "01/24/2004"}, // a pick here is the calendar's own
                                 // affair
        {"end space", "01/31/2004"},
        {"pagedown", "02/29/2004"},
        {"ctrl+pagedown", "02/28/2005"},
    };
    for (const Case& c : cases) {
        Keys(program, c.keys);
        EXPECT_EQ(Selection(program, calendar), c.selected) << c.keys;
        EXPECT_TRUE(Visible(program, calendar)) << c.keys;
        EXPECT_EQ(DayText(program), "01/10/2004") << c.keys;
        EXPECT_EQ(program.Cells(IDC_TODAY_LIST), today) << c.keys;
    }

    // A tap on the month name lists the twelve months; October picked by its letter.
    Tap(program, TitlePart(program, calendar, MCTP_MONTH_TW));
    program.Screenshot(Shot("calendar-month-list.png"));
    Keys(program, "o");
    EXPECT_EQ(Selection(program, calendar), "10/28/2005");
    // ... and by the stylus, September: the ninth of the list's items, 22 pixels each.
    Tap(program, TitlePart(program, calendar, MCTP_MONTH_TW));
    RECT list = OpenMenu(program);
    ASSERT_GT(list.bottom, list.top);
    Tap(program, POINT{list.left + 20, list.top + 1 + 22 * 8 + 11});
    EXPECT_EQ(Selection(program, calendar), "09/28/2005");

    // A tap on the year shows arrows beside it that step the year.
    EXPECT_EQ(TitlePart(program, calendar, MCTP_YEARUP_TW).x, -1);
    Tap(program, TitlePart(program, calendar, MCTP_YEAR_TW));
    program.Screenshot(Shot("calendar-year-arrows.png"));
    Tap(program, TitlePart(program, calendar, MCTP_YEARDOWN_TW));
    Tap(program, TitlePart(program, calendar, MCTP_YEARDOWN_TW));
    EXPECT_EQ(Selection(program, calendar), "09/28/2003");
    Tap(program, TitlePart(program, calendar, MCTP_YEARUP_TW));
    EXPECT_EQ(Selection(program, calendar), "09/28/2004");
    EXPECT_EQ(DayText(program), "01/10/2004");

    // Escape puts it away, as its Cancel does.
    Keys(program, "escape");
    EXPECT_FALSE(Visible(program, calendar));
    EXPECT_EQ(Find(program, u"TWK Calendar"), calendar);
}

// The command bar's menus from the keyboard: each row opens the window of the command
// it reaches, or none.
TEST(MenuKeys, KeysReachEachCommandOfTheBar) {
    Program program(Fixture(), 2004, 1, 10);
    struct Case {
        const char* keys;
        const char16_t* opens; // the title of the window the command opens; null: none
    } cases[] = {
        {"alt+t enter", u"TWK Options"},
        {"alt+t down enter", u"TWK Calendar"}, // the separator is stepped over
        {"alt+t up enter", u"TWK Calendar"},   // wrapping round
        {"alt+t c", u"TWK Calendar"},          // an item by its first letter
        {"alt+h a", u"About Tarnwick"},
        {"alt+h end enter", u"About Tarnwick"},
        {"f10 left down enter", u"About Tarnwick"},           // File, round to Help
        {"f10 right right enter", u"TWK Options"},            // File's Download opens, then Tools
        {"f10 right left right right enter", u"TWK Options"}, // Left closes the sub-menu
        {"alt right right o", u"TWK Options"},                // Alt alone opens the first menu
        {"alt+t escape", nullptr},
        {"alt+t left escape", nullptr},
        {"f10 f10", nullptr},
        {"alt+t alt", nullptr}, // Alt again closes
        {"alt+x", nullptr},     // no menu begins with X
    };
    const char16_t* titles[] = {u"TWK Options", u"TWK Calendar", u"About Tarnwick"};
    for (const Case& c : cases) {
        Keys(program, c.keys);
        for (const char16_t* title : titles) {
            HWND w = Find(program, title);
            bool shown = Visible(program, w);
            bool expected = c.opens && std::u16string(c.opens) == title;
            EXPECT_EQ(shown, expected) << c.keys << " " << viewstest::Utf8(title);
            // Put it away for the next row.
            if (w)
                program.OnUi([&] { EndDialog(w, 1); });
        }
        program.Desktop().Idle();
        // The menu is closed afterwards: nothing but the program's own windows is up.
        bool menuOpen = false;
        program.OnUi([&] {
            for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
                WCHAR cls[32] = {};
                GetClassNameW(h, cls, 32);
                if (std::u16string(cls) == u"#Menu" && IsWindowVisible(h))
                    menuOpen = true;
            }
        });
        EXPECT_FALSE(menuOpen) << c.keys;
    }
}

TEST(MenuKeys, AccessLettersShowOnlyWhileTheKeyboardDrives) {
    Program program(Fixture(), 2004, 1, 10);
    Keys(program, "alt+t");
    RECT byKeys = OpenMenu(program);
    ASSERT_GT(byKeys.bottom, byKeys.top);
    program.Screenshot(Shot("menu-keyboard.png"));
    // Below the first item (lit, so not compared) and left of the Tools button ("File").
    RECT items = {byKeys.left + 1, byKeys.top + 24, byKeys.right - 1, byKeys.bottom - 1};
    RECT file = {0, 296, byKeys.left, 320};
    int itemsByKeys = DarkPixels(program, items);
    int fileByKeys = DarkPixels(program, file);
    Keys(program, "escape");
    EXPECT_EQ(OpenMenu(program).bottom, 0);
    int fileAtRest = DarkPixels(program, file);

    // The same menu opened by a tap on "Tools".
    Tap(program, POINT{byKeys.left + 8, 307});
    RECT byTap = OpenMenu(program);
    ASSERT_EQ(byTap.top, byKeys.top);
    ASSERT_EQ(byTap.right, byKeys.right);
    int itemsByTap = DarkPixels(program, items);
    int fileByTap = DarkPixels(program, file);
    EXPECT_GT(itemsByKeys, itemsByTap) << "\"Calendar\" underlined from the keyboard only";
    EXPECT_GT(fileByKeys, fileByTap) << "\"File\" underlined from the keyboard only";
    EXPECT_EQ(fileByTap, fileAtRest);
    // A key in the tapped menu hands it to the keyboard: the letters show from then on.
    Keys(program, "down");
    EXPECT_GT(DarkPixels(program, items), itemsByTap);
    Keys(program, "escape");
    EXPECT_EQ(DarkPixels(program, file), fileAtRest);
}
