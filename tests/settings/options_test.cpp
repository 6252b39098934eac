// The Options dialog, the About box and the help command, driven through the running
// program on the headless desktop as a user would: menu commands, picks in the drop-downs,
// taps; what they leave in memory, in the registry file and on the screen.
//
// Index of this file:
//  - The fixture: the running program and the registry it stores into
//  - The zone table
//  - Options
//  - One of each
//  - About
//  - Help
//  - Options from the keyboard
#include "app/app.h"
#include "tests/support/test_desktop.h"
#include "platform/registry/registry.h"
#include "platform/user/commctrl.h"
#include "res/res.h"
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using nlohmann::json;

// ---- The fixture: the running program and the registry it stores into ----------------

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// Minutes after midnight of a shown time such as "7:30p"; -1 for anything else.
int Minutes(const std::string& text) {
    int h = 0, m = 0;
    char half = 0;
    if (std::sscanf(text.c_str(), "%d:%2d%c", &h, &m, &half) != 3 || h < 1 || h > 12)
        return -1;
    if (half != 'a' && half != 'p')
        return -1;
    return (h % 12 + (half == 'p' ? 12 : 0)) * 60 + m;
}

// What the registry key holds, as the program reads it back.
struct Stored {
    bool hasOffset = false;
    std::string offset;
    bool hasIndex = false;
    DWORD index = 0;
    bool hasTeam = false;
    DWORD team = 0;
};

Stored ReadStored() {
    Stored s;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vellmore\\tarnwick", 0, 0, &key) !=
        ERROR_SUCCESS)
        return s;
    WCHAR text[256] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    if (RegQueryValueExW(key, u"OffSet", nullptr, &type, (LPBYTE)text, &size) == ERROR_SUCCESS) {
        s.hasOffset = true;
        s.offset = Narrow(text);
    }
    size = 4;
    s.hasIndex =
        RegQueryValueExW(key, u"Index", nullptr, &type, (LPBYTE)&s.index, &size) == ERROR_SUCCESS;
    size = 4;
    s.hasTeam =
        RegQueryValueExW(key, u"Team", nullptr, &type, (LPBYTE)&s.team, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return s;
}

class Options : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-options-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // An installed data directory: the bundled data and the help file side by side.
        install = dir + "/share/tarnwick";
        ASSERT_EQ(system(("mkdir -p '" + install + "' && cp '" TW_TEST_DATA "'/*.dat '" + install +
                          "' && cp '" TW_SOURCE_DIR "/res/help/tarnwick.html' '" + install + "'")
                             .c_str()),
                  0);
        registry = dir + "/registry.reg";
        setenv("TARNWICK_REGISTRY", registry.c_str(), 1);
        // The settings live for the whole process; each run of the program starts from the
        // defaults, as a fresh process would.
        HourOffset = 0;
        FavoriteTeam = 0;
        ZoneIndex = 11;
    }
    void TearDown() override {
        desktop.reset();
        unsetenv("TARNWICK_REGISTRY");
        unsetenv("TARNWICK_HELP_VIEWER");
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }

    // The registry as the installer leaves it, plus the given lines of settings.
    void WriteRegistry(const std::string& settings = "") {
        std::ofstream(registry) << "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                                   "\"Install\"=\""
                                << install << "\"\n"
                                << settings;
    }

    // The program as it starts, until its start-up chain has run.
    void StartProgram() {
        desktop = std::make_unique<TestDesktop>([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        bool up = false;
        for (int i = 0; i < 100 && !up; i++) {
            desktop->RunOnUi([&] { up = MainDialog && IsWindow(MainDialog); });
            if (!up)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(up);
        ASSERT_TRUE(desktop->Idle());
    }

    // The body starts on the UI thread of its own: wait until its window exists.
    bool WaitForWindow(const std::string& title) {
        std::u16string wide(title.begin(), title.end());
        for (int i = 0; i < 200; i++) {
            bool found = false;
            desktop->RunOnUi([&] { found = FindWindowW(nullptr, wide.c_str()) != nullptr; });
            if (found)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void Command(const std::string& window, int id) {
        desktop->AskOk({{"op", "command"}, {"window", window}, {"id", id}});
        ASSERT_TRUE(desktop->Idle());
    }
    void Choose(const std::string& window, int id, int index) {
        desktop->AskOk({{"op", "choose"}, {"window", window}, {"id", id}, {"index", index}});
        ASSERT_TRUE(desktop->Idle());
    }
    json Control(const std::string& window, int id) {
        json reply = desktop->AskOk({{"op", "controls"}, {"window", window}});
        for (const json& c : reply["controls"])
            if (c["id"] == id)
                return c;
        ADD_FAILURE() << "no control " << id << " in " << window;
        return json::object();
    }
    // The position of an item's text in a drop-down.
    int ItemIndex(const std::string& window, int id, const std::string& text) {
        json items = Control(window, id)["items"];
        for (size_t i = 0; i < items.size(); i++)
            if (items[i] == text)
                return (int)i;
        ADD_FAILURE() << "no item " << text;
        return -1;
    }
    std::vector<std::vector<std::string>> Cells(int id) {
        return desktop->AskOk({{"op", "cells"}, {"window", "Tarnwick"}, {"id", id}})["rows"]
            .get<std::vector<std::vector<std::string>>>();
    }
    std::vector<json> Windows(const std::string& title) {
        std::vector<json> found;
        json reply = desktop->AskOk({{"op", "windows"}});
        for (const json& w : reply["windows"])
            if (w["title"] == title)
                found.push_back(w);
        return found;
    }
    std::string Foreground() {
        json reply = desktop->AskOk({{"op", "windows"}});
        for (const json& w : reply["windows"])
            if (w["foreground"] == true)
                return w["title"];
        return "";
    }
    void InUi(const std::function<void()>& fn) { desktop->RunOnUi(fn); }

    std::string dir, install, registry;
    std::unique_ptr<TestDesktop> desktop;
};

// ---- The zone table -------------------------------------------------------------------------
TEST(TimeZoneTable, EachOffsetIsTheLabelsHourFromEasternTime) {
    for (int i = 0; i < 70; i++) {
        std::string label = Narrow(TimeZoneTable[i].label);
        int hour = 0;
        ASSERT_EQ(std::sscanf(label.c_str(), "GMT%d", &hour), 1) << label;
        EXPECT_EQ(TimeZoneTable[i].offset, hour + 5) << i << " " << label;
        for (int j = 0; j < i; j++)
            EXPECT_NE(label, Narrow(TimeZoneTable[j].label)) << "twice: " << label;
    }
    // The time conversion singles out these positions.
    EXPECT_EQ(Narrow(TimeZoneTable[2].label), "GMT-10 Hawaii");
    EXPECT_EQ(Narrow(TimeZoneTable[6].label), "GMT-7 Arizona");
    EXPECT_EQ(Narrow(TimeZoneTable[11].label), "GMT-5 Eastern US");
    EXPECT_EQ(Narrow(TimeZoneTable[12].label), "GMT-5 Indiana");
}

// ---- Options --------------------------------------------------------------------------------
TEST_F(Options, OpensFullScreenWithTheDefaultsSelected) {
    WriteRegistry();
    StartProgram();
    Command("Tarnwick", IDM_OPTIONS);
    ASSERT_EQ(Windows("TWK Options").size(), 1u);
    EXPECT_EQ(Foreground(), "TWK Options");
    EXPECT_EQ(Windows("TWK Options")[0]["rect"], Windows("Tarnwick")[0]["rect"]);

    json teams = Control("TWK Options", IDC_FAVORITE_TEAM_COMBO);
    EXPECT_EQ(teams["items"], Control("Tarnwick", IDC_TEAM_COMBO)["items"]);
    ASSERT_EQ(teams["items"].size(), 30u);
    EXPECT_EQ(teams["selected"], 0);
    EXPECT_EQ(teams["items"][0], "Avalanche");

    json zones = Control("TWK Options", IDC_TIME_ZONE_COMBO);
    ASSERT_EQ(zones["items"].size(), 70u);
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(zones["items"][i], Narrow(TimeZoneTable[i].label));
    EXPECT_EQ(zones["selected"], 11);
    EXPECT_EQ(zones["items"][11], "GMT-5 Eastern US");
}

struct ZoneCase {
    const char* label;
    int index;
    int offset;
};
const ZoneCase ZoneCases[] = {
    {"GMT+9 Yakutsk", 60, 14},    {"GMT-12 Kwajalein", 0, -7}, {"GMT+13 Tonga", 69, 18},
    {"GMT-7 Mountain US", 5, -2}, {"GMT-7 Arizona", 6, -2},
};

TEST_F(Options, SaveStoresTheChosenZonesPositionAndOffset) {
    WriteRegistry();
    StartProgram();
    for (const ZoneCase& c : ZoneCases) {
        SCOPED_TRACE(c.label);
        Command("Tarnwick", IDM_OPTIONS);
        int index = ItemIndex("TWK Options", IDC_TIME_ZONE_COMBO, c.label);
        Choose("TWK Options", IDC_TIME_ZONE_COMBO, index);
        Command("TWK Options", IDC_SAVE);
        EXPECT_TRUE(Windows("TWK Options").empty());

        int zone = -1, offset = 99, team = -1;
        Stored stored;
        InUi([&] {
            zone = ZoneIndex;
            offset = HourOffset;
            team = FavoriteTeam;
            stored = ReadStored();
        });
        EXPECT_EQ(zone, c.index);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(team, 0);
        EXPECT_TRUE(stored.hasIndex && stored.hasOffset && stored.hasTeam);
        EXPECT_EQ(stored.index, (DWORD)c.index);
        EXPECT_EQ(stored.offset, std::to_string(c.offset));
        EXPECT_EQ(stored.team, 0u);

        // Opening again shows what was saved.
        Command("Tarnwick", IDM_OPTIONS);
        EXPECT_EQ(Control("TWK Options", IDC_TIME_ZONE_COMBO)["selected"], c.index);
        Command("TWK Options", IDC_CANCEL_OPTIONS);
    }
}

TEST_F(Options, SaveStoresTheChosenTeam) {
    WriteRegistry();
    StartProgram();
    Command("Tarnwick", IDM_OPTIONS);
    Choose("TWK Options", IDC_FAVORITE_TEAM_COMBO,
           ItemIndex("TWK Options", IDC_FAVORITE_TEAM_COMBO, "Bruins"));
    Command("TWK Options", IDC_SAVE);
    int team = -1;
    Stored stored;
    InUi([&] {
        team = FavoriteTeam;
        stored = ReadStored();
    });
    EXPECT_EQ(team, 4);
    EXPECT_EQ(stored.team, 4u);
    // The zone was left alone: the defaults are what is stored with it.
    EXPECT_EQ(stored.index, 11u);
    EXPECT_EQ(stored.offset, "0");
}

// Cancel, OK, IDCANCEL, Escape and the top bar's X close without saving, whatever was
// picked meanwhile; the program stays in front.
TEST_F(Options, EveryWayOutButSaveChangesNothing) {
    struct Way {
        const char* name;
        std::function<void()> close;
    } ways[] = {
        {"Cancel", [this] { Command("TWK Options", IDC_CANCEL_OPTIONS); }},
        {"IDOK", [this] { Command("TWK Options", IDOK); }},
        {"IDCANCEL", [this] { Command("TWK Options", IDCANCEL); }},
        {"Escape",
         [this] {
             desktop->AskOk({{"op", "key"}, {"key", "escape"}});
         }},
        {"the top bar's X",
         [this] {
             desktop->AskOk({{"op", "tap"}, {"x", 228}, {"y", 12}});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WriteRegistry("\"OffSet\"=\"-3\"\n\"Index\"=dword:00000004\n\"Team\"=dword:00000004\n");
        std::string before = ReadFile(registry);
        StartProgram();
        Command("Tarnwick", IDM_OPTIONS);
        EXPECT_EQ(Control("TWK Options", IDC_FAVORITE_TEAM_COMBO)["selected"], 4);
        EXPECT_EQ(Control("TWK Options", IDC_TIME_ZONE_COMBO)["selected"], 4);
        Choose("TWK Options", IDC_FAVORITE_TEAM_COMBO, 9);
        Choose("TWK Options", IDC_TIME_ZONE_COMBO, 60);
        way.close();
        ASSERT_TRUE(desktop->Idle());
        EXPECT_TRUE(Windows("TWK Options").empty());
        EXPECT_EQ(Foreground(), "Tarnwick");
        int zone = -1, offset = 99, team = -1;
        InUi([&] {
            zone = ZoneIndex;
            offset = HourOffset;
            team = FavoriteTeam;
        });
        EXPECT_EQ(zone, 4);
        EXPECT_EQ(offset, -3);
        EXPECT_EQ(team, 4);
        EXPECT_EQ(ReadFile(registry), before);
        Command("Tarnwick", IDOK);
        EXPECT_TRUE(desktop->Finished());
        desktop.reset();
    }
}

// A stored Team or Index that names no item leaves its drop-down without a selection; Save
// then keeps that setting as it was instead of storing -1.
struct OutOfListCase {
    const char* what;
    const char* chosenZone; // null: nothing picked
    int zone, offset;       // expected after Save
};
const OutOfListCase OutOfListCases[] = {
    {"nothing picked", nullptr, 70, 2},
    {"only a zone picked", "GMT-0 London,Dublin", 24, 5},
};

TEST_F(Options, SettingsOutsideTheListsAreKeptBySave) {
    for (const OutOfListCase& c : OutOfListCases) {
        SCOPED_TRACE(c.what);
        WriteRegistry("\"OffSet\"=\"2\"\n\"Index\"=dword:00000046\n\"Team\"=dword:ffffffff\n");
        StartProgram();
        Command("Tarnwick", IDM_OPTIONS);
        EXPECT_EQ(Control("TWK Options", IDC_FAVORITE_TEAM_COMBO)["selected"], -1);
        EXPECT_EQ(Control("TWK Options", IDC_TIME_ZONE_COMBO)["selected"], -1);
        if (c.chosenZone)
            Choose("TWK Options", IDC_TIME_ZONE_COMBO,
                   ItemIndex("TWK Options", IDC_TIME_ZONE_COMBO, c.chosenZone));
        Command("TWK Options", IDC_SAVE);
        int zone = 0, offset = 0, team = 0;
        Stored stored;
        InUi([&] {
            zone = ZoneIndex;
            offset = HourOffset;
            team = FavoriteTeam;
            stored = ReadStored();
        });
        EXPECT_EQ(team, -1);
        EXPECT_EQ(stored.team, 0xffffffffu);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(stored.index, (DWORD)c.zone);
        EXPECT_EQ(stored.offset, std::to_string(c.offset));
        Command("Tarnwick", IDOK);
        desktop.reset();
    }
}

// Saving a new zone shows the Season, Team and Today lists in it at once, each where the
// user left it: the team and the day chosen, the first row shown, the row selected. Saving
// the zone in force, or a team alone, leaves every list as it was.
TEST_F(Options, SavingANewZoneShowsEveryListInIt) {
    WriteRegistry();
    StartProgram();
    // The Bruins' schedule, a day with games, and a place down the Season list.
    Choose("Tarnwick", IDC_TAB_STRIP, 2);
    Choose("Tarnwick", IDC_TEAM_COMBO, 4);
    Choose("Tarnwick", IDC_TAB_STRIP, 4);
    Choose("Tarnwick", IDC_SEASON_LIST, 300);
    desktop->AskOk({{"op", "key"}, {"key", "pagedown"}});
    ASSERT_TRUE(desktop->Idle());
    struct Shown {
        int id;
        size_t timeColumn;
        std::vector<std::vector<std::string>> rows;
        json control;
    };
    Shown lists[] = {{IDC_SEASON_LIST, 2, {}, {}},
                     {IDC_TEAM_SCHEDULE_LIST, 2, {}, {}},
                     {IDC_TODAY_LIST, 1, {}, {}}};
    auto selected = [&](int id) {
        int row = -2;
        InUi([&] {
            row = int(
                SendDlgItemMessageW(MainDialog, id, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        });
        return row;
    };
    for (Shown& list : lists) {
        list.rows = Cells(list.id);
        list.control = Control("Tarnwick", list.id);
        ASSERT_FALSE(list.rows.empty()) << list.id;
        ASSERT_GE(Minutes(list.rows[0][list.timeColumn]), 0) << list.id; // games, not "No games"
    }
    int seasonSelected = selected(IDC_SEASON_LIST);
    ASSERT_GT(seasonSelected, 300);
    ASSERT_GT(int(lists[0].control["top"]), 0);

    struct Save {
        const char* what;
        const char* zone;
        int team;    // -1: as it is
        int minutes; // how much earlier every time is shown than when the test began
    } saves[] = {
        {"Pacific", "GMT-8 Pacific US", -1, 180},
        {"Pacific again", "GMT-8 Pacific US", -1, 180},
        {"a team alone", "GMT-8 Pacific US", 9, 180},
        {"Eastern", "GMT-5 Eastern US", -1, 0},
        {"Tokyo", "GMT+9 Tokyo,Osaka", -1, 1440 - 14 * 60},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.what);
        Command("Tarnwick", IDM_OPTIONS);
        Choose("TWK Options", IDC_TIME_ZONE_COMBO,
               ItemIndex("TWK Options", IDC_TIME_ZONE_COMBO, save.zone));
        if (save.team >= 0)
            Choose("TWK Options", IDC_FAVORITE_TEAM_COMBO, save.team);
        Command("TWK Options", IDC_SAVE);
        for (const Shown& list : lists) {
            SCOPED_TRACE(list.id);
            auto now = Cells(list.id);
            ASSERT_EQ(now.size(), list.rows.size());
            for (size_t r = 0; r < now.size(); r++) {
                const std::string& was = list.rows[r][list.timeColumn];
                const std::string& shown = now[r][list.timeColumn];
                EXPECT_EQ((Minutes(was) - Minutes(shown) + 1440) % 1440, save.minutes)
                    << "row " << r << ": " << was << " -> " << shown;
                for (size_t c = 0; c < list.timeColumn; c++)
                    EXPECT_EQ(now[r][c], list.rows[r][c]) << "row " << r; // date and game
            }
            EXPECT_EQ(Control("Tarnwick", list.id)["top"], list.control["top"]);
        }
        EXPECT_EQ(selected(IDC_SEASON_LIST), seasonSelected);
        EXPECT_EQ(Control("Tarnwick", IDC_TEAM_COMBO)["selected"], 4);
        EXPECT_EQ(Control("Tarnwick", IDC_TAB_STRIP)["selected"], 4);
        EXPECT_EQ(desktop->AskOk({{"op", "cursor"}})["cursor"], "none");
    }
    desktop->AskOk(
        {{"op", "screenshot"}, {"path", std::string(TW_BINARY_DIR) + "/season-after-zone.png"}});
}

// ---- One of each ----------------------------------------------------------------------------
TEST_F(Options, EachDialogExistsOnce) {
    WriteRegistry();
    StartProgram();
    struct Case {
        int command;
        const char* title;
        int closeWith;
    } cases[] = {{IDM_OPTIONS, "TWK Options", IDC_CANCEL_OPTIONS},
                 {IDM_ABOUT, "About Tarnwick", IDOK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Command("Tarnwick", c.command);
        Command("Tarnwick", c.command);
        EXPECT_EQ(Windows(c.title).size(), 1u);
        EXPECT_EQ(Foreground(), c.title);
        Command(c.title, c.closeWith);
        EXPECT_TRUE(Windows(c.title).empty());
    }

    // An Options dialog behind the main window comes back to the front.
    Command("Tarnwick", IDM_OPTIONS);
    desktop->AskOk({{"op", "activate"}, {"window", "Tarnwick"}});
    ASSERT_TRUE(desktop->Idle());
    EXPECT_EQ(Foreground(), "Tarnwick");
    Command("Tarnwick", IDM_OPTIONS);
    EXPECT_EQ(Windows("TWK Options").size(), 1u);
    EXPECT_EQ(Foreground(), "TWK Options");
}

TEST_F(Options, EndingTheProgramEndsOpenOptionsAndAbout) {
    WriteRegistry();
    StartProgram();
    Command("Tarnwick", IDM_OPTIONS);
    Command("Tarnwick", IDM_ABOUT);
    ASSERT_EQ(Windows("TWK Options").size(), 1u);
    ASSERT_EQ(Windows("About Tarnwick").size(), 1u);
    Command("Tarnwick", IDOK);
    EXPECT_TRUE(desktop->Finished());
    EXPECT_EQ(desktop->Result(), 0);
    EXPECT_TRUE(Windows("TWK Options").empty());
    EXPECT_TRUE(Windows("About Tarnwick").empty());
}

// ---- About ----------------------------------------------------------------------------------
TEST_F(Options, AboutEndsWithTheCodeOfHowItWasLeft) {
    WriteRegistry();
    struct Case {
        const char* how;
        int expected;
    } cases[] = {{"another window comes to the front", 0}, {"OK", 1}, {"Cancel", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        desktop = std::make_unique<TestDesktop>([] {
            AppInstance = CreateModuleInstance(ProgramResources(), ProgramResourceCount());
            return (int)RunTemplate(IDD_ABOUT, AboutDialogProc);
        });
        ASSERT_TRUE(WaitForWindow("About Tarnwick"));
        ASSERT_TRUE(desktop->Idle());
        auto about = Windows("About Tarnwick");
        ASSERT_EQ(about.size(), 1u);
        // Its own size, centred on the screen, not full screen.
        json rect = about[0]["rect"];
        EXPECT_LT(rect[2].get<int>(), 240);
        EXPECT_LE(std::abs(2 * rect[0].get<int>() + rect[2].get<int>() - 240), 1) << rect;
        EXPECT_FALSE(desktop->Finished());
        // The version it names, as the handheld's About box named it.
        std::vector<std::string> texts;
        json controls = desktop->AskOk({{"op", "controls"}, {"window", "About Tarnwick"}});
        for (const json& control : controls["controls"])
            if (control["class"] == "static" && control["visible"] == true)
                texts.push_back(control["text"]);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Version 2.0.04"), 1) << json(texts);

        if (c.expected == 0) {
            InUi([] {
                HWND other = CreateWindowExW(0, u"STATIC", u"Elsewhere", WS_POPUP | WS_VISIBLE, 0,
                                             26, 240, 268, nullptr, nullptr, nullptr, nullptr);
                SetForegroundWindow(other);
            });
        } else {
            desktop->AskOk({{"op", "command"}, {"window", "About Tarnwick"}, {"id", c.expected}});
        }
        ASSERT_TRUE(desktop->Idle());
        EXPECT_TRUE(desktop->Finished());
        EXPECT_EQ(desktop->Result(), c.expected);
        desktop.reset();
    }
}

TEST_F(Options, TappingTheMainWindowClosesAbout) {
    WriteRegistry();
    StartProgram();
    Command("Tarnwick", IDM_ABOUT);
    ASSERT_EQ(Windows("About Tarnwick").size(), 1u);
    json rect = Windows("About Tarnwick")[0]["rect"];
    // Below the box, over the main window's list.
    int y = rect[1].get<int>() + rect[3].get<int>() + 10;
    ASSERT_LT(y, 280);
    desktop->AskOk({{"op", "tap"}, {"x", 120}, {"y", y}});
    ASSERT_TRUE(desktop->Idle());
    EXPECT_TRUE(Windows("About Tarnwick").empty());
    EXPECT_FALSE(desktop->Finished());
}

// ---- Help -----------------------------------------------------------------------------------
// A help viewer that appends each command line it is given to a log; returns the log.
std::string RecordingViewer(const std::string& dir) {
    std::string log = dir + "/viewer.log";
    std::string viewer = dir + "/viewer.sh";
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log << "'\n";
    chmod(viewer.c_str(), 0755);
    setenv("TARNWICK_HELP_VIEWER", viewer.c_str(), 1);
    return log;
}

TEST_F(Options, HelpStartsTheViewerEachTimeOnTheContents) {
    std::string log = RecordingViewer(dir);
    WriteRegistry();
    StartProgram();
    Command("Tarnwick", IDM_HELP_TARNWICK);
    Command("Tarnwick", IDM_HELP_TARNWICK);

    // The viewer runs as a process of its own: give it time to write. The help file is
    // the one installed with the program (share/tarnwick beside its bin folder; the test
    // program's build folder is laid out so), not one in the data directory.
    std::string help = std::string(TW_BINARY_DIR) + "/share/tarnwick";
    std::string expected = "file://" + help + "/tarnwick.html#Main_Contents\n";
    std::string got;
    for (int i = 0; i < 200 && got.size() < 2 * expected.size(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        got = ReadFile(log);
    }
    EXPECT_EQ(got, expected + expected);
    // The topic is there in the installed file.
    EXPECT_NE(ReadFile(help + "/tarnwick.html").find("id=\"Main_Contents\""), std::string::npos);
}

// F1 is Help > Tarnwick: in the main window, and in a dialog that has no help of its own,
// which stays open.
TEST_F(Options, F1StartsTheHelpAsTheHelpMenuDoes) {
    std::string log = RecordingViewer(dir);
    WriteRegistry();
    StartProgram();
    std::string expected = "file://" TW_BINARY_DIR "/share/tarnwick/tarnwick.html#Main_Contents\n";
    for (const char* where : {"Tarnwick", "TWK Options"}) {
        SCOPED_TRACE(where);
        if (std::string(where) == "TWK Options")
            Command("Tarnwick", IDM_OPTIONS);
        ASSERT_EQ(Foreground(), where);
        std::string before = ReadFile(log);
        desktop->AskOk({{"op", "key"}, {"key", "f1"}});
        ASSERT_TRUE(desktop->Idle());
        std::string got;
        for (int i = 0; i < 200 && got.size() < before.size() + expected.size(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            got = ReadFile(log);
        }
        EXPECT_EQ(got, before + expected);
        EXPECT_EQ(Foreground(), where);
    }
}

// No viewer: no message box, as on the handheld, but one line on stderr names the help file.
TEST_F(Options, HelpWithoutAViewerSaysNothing) {
    setenv("TARNWICK_HELP_VIEWER", (dir + "/no-such-viewer").c_str(), 1);
    WriteRegistry();
    StartProgram();
    size_t before = desktop->AskOk({{"op", "windows"}})["windows"].size();
    testing::internal::CaptureStderr();
    Command("Tarnwick", IDM_HELP_TARNWICK);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(desktop->AskOk({{"op", "windows"}})["windows"].size(), before);
    EXPECT_EQ(Foreground(), "Tarnwick");
    EXPECT_FALSE(desktop->Finished());
    EXPECT_EQ(said, "tarnwick: cannot start " + dir + "/no-such-viewer; the help is the file " +
                        TW_BINARY_DIR "/share/tarnwick/tarnwick.html\n");
}

// A viewer that talks on both outputs: what it says is not passed on; when it then fails,
// one line of ours names it and the help file.
TEST_F(Options, AHelpViewerThatFailsAddsOneLineNotItsOwnOutput) {
    WriteRegistry();
    StartProgram();
    std::string viewer = dir + "/noisy-viewer", done = dir + "/viewer-done";
    std::string output = dir + "/stderr";
    struct Case {
        int status;
        std::string said;
    } cases[] = {
        {0, ""},
        {3, "tarnwick: " + viewer +
                " failed (status 3); the help is the file " TW_BINARY_DIR
                "/share/tarnwick/tarnwick.html\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::remove(done.c_str());
        std::ofstream(viewer) << "#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8; do echo noise $i; echo "
                                 "warning $i >&2; done\ntouch '"
                              << done << "'\nexit " << c.status << "\n";
        chmod(viewer.c_str(), 0755);
        setenv("TARNWICK_HELP_VIEWER", viewer.c_str(), 1);
        // The error output goes to a file of ours while the viewer runs.
        fflush(stderr);
        int saved = dup(2);
        int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        dup2(file, 2);
        close(file);
        Command("Tarnwick", IDM_HELP_TARNWICK);
        // Whatever the viewer said is written by the time it is done; our line comes once
        // its end has been collected.
        for (int i = 0; i < 400 && !std::ifstream(done); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        for (int i = 0; i < 400 && c.status != 0 && ReadFile(output).empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        EXPECT_TRUE(std::ifstream(done).good());
        EXPECT_EQ(ReadFile(output), c.said);
    }
}

// ---- Options from the keyboard ---------------------------------------------------------------

// Each row opens Options from the menu by keys, plays its keys and typed text ('...'), and
// says what is stored afterwards.
TEST_F(Options, KeysChooseAndSaveAsTapsDo) {
    WriteRegistry();
    StartProgram();
    // Keys by name, with "shift+" or "alt+" in front for a key held with it; text in quotes.
    auto play = [&](const std::string& keys) {
        std::istringstream in(keys);
        std::string word;
        while (in >> word) {
            if (word.front() == '\'') {
                std::string more;
                while (word.back() != '\'' && in >> more)
                    word += " " + more;
                desktop->AskOk({{"op", "text"}, {"text", word.substr(1, word.size() - 2)}});
            } else {
                json mods = json::array();
                size_t plus = word.find('+');
                if (plus != std::string::npos && plus + 1 < word.size()) {
                    mods.push_back(word.substr(0, plus));
                    word.erase(0, plus + 1);
                }
                desktop->AskOk({{"op", "key"}, {"key", word}, {"mods", mods}});
            }
            ASSERT_TRUE(desktop->Idle());
        }
    };
    struct Case {
        const char* keys;   // played once Tools > Options is open
        int index;          // Index afterwards
        const char* offset; // OffSet afterwards
        int team;           // Team afterwards
    } cases[] = {
        // The focus starts on Save; Tab goes on to Cancel, the team and the zone list.
        {"tab tab tab 'GMT+9 Y' shift+tab shift+tab shift+tab space", 60, "14", 0},
        {"tab tab tab 'GMT+13' tab enter", 69, "18", 0}, // Tab wraps round to Save
        {"tab tab 'Maple' shift+tab shift+tab space", 69, "18", 16},
        {"tab tab tab up up tab space", 67, "17", 16},
        // Escape closes the open list unchanged; Cancel saves nothing.
        {"tab tab tab f4 down down escape tab enter", 67, "17", 16},
        {"tab tab tab 'GMT-12' shift+tab shift+tab space", 67, "17", 16},
    };
    for (const Case& c : cases) {
        play("alt+t enter");
        ASSERT_TRUE(WaitForWindow("TWK Options")) << c.keys;
        play(c.keys);
        EXPECT_TRUE(Windows("TWK Options").empty()) << c.keys << ": the dialog ended";
        Stored st = ReadStored();
        EXPECT_EQ(st.index, DWORD(c.index)) << c.keys;
        EXPECT_EQ(st.offset, c.offset) << c.keys;
        EXPECT_EQ(st.team, DWORD(c.team)) << c.keys;
    }

    // The focus cue on the zone drop-down, closed and with its list open.
    play("alt+t enter tab tab tab");
    desktop->AskOk(
        {{"op", "screenshot"}, {"path", std::string(TW_BINARY_DIR) + "/options-zone-focus.png"}});
    EXPECT_EQ(Control("TWK Options", IDC_TIME_ZONE_COMBO)["focus"], true);
    play("f4 down");
    desktop->AskOk({{"op", "screenshot"},
                    {"path", std::string(TW_BINARY_DIR) + "/options-zone-list-focus.png"}});
    play("escape shift+tab shift+tab space");
    EXPECT_TRUE(Windows("TWK Options").empty());
    EXPECT_EQ(ReadStored().index, 67u);
}

} // namespace
