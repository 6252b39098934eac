// The drop-down and the month calendar driven by the keyboard and the wheel: key strokes
// and typed text go in as the desktop gives them (queued, then delivered to the focused
// control), and each table row says what the control then holds and what its parent heard.
#include "fixture.h"
#include "platform/user/commctrl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What the parent heard, in order: drop-down notifications by code, month calendar
// notifications with the day they carry.
struct Heard {
    UINT code;
    SYSTEMTIME st;
};
std::vector<Heard> g_heard;

LRESULT KeysParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) {
        g_heard.push_back(Heard{HIWORD(wp), {}});
        return 0;
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == MCN_SELCHANGE || hdr->code == MCN_SELECT)
            g_heard.push_back(Heard{hdr->code, reinterpret_cast<NMSELCHANGE*>(lp)->stSelStart});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int CountOf(UINT code) {
    int n = 0;
    for (const Heard& h : g_heard)
        n += h.code == code;
    return n;
}

// Takes whatever input is queued and delivers it.
void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
}

UINT KeyCode(const std::string& name) {
    static const struct {
        const char* name;
        UINT vk;
    } names[] = {{"Up", VK_UP},        {"Down", VK_DOWN},  {"Left", VK_LEFT},   {"Right", VK_RIGHT},
                 {"PgUp", VK_PRIOR},   {"PgDn", VK_NEXT},  {"Home", VK_HOME},   {"End", VK_END},
                 {"Enter", VK_RETURN}, {"Esc", VK_ESCAPE}, {"Space", VK_SPACE}, {"F4", VK_F4}};
    for (const auto& n : names)
        if (name == n.name)
            return n.vk;
    ADD_FAILURE() << "no key " << name;
    return 0;
}

// Plays a sequence such as "F4 Down Ctrl+PgDn 'Ma' Enter": keys by name with Ctrl+/Alt+,
// text in quotes; "..." is a pause longer than typing goes on for.
void Play(FixedClock& clock, const std::string& keys) {
    std::istringstream in(keys);
    std::string word;
    while (in >> word) {
        if (word == "...") {
            clock.now += 1500;
            continue;
        }
        if (word.front() == '\'') {
            std::string more;
            while (word.size() < 2 || word.back() != '\'')
                if (in >> more)
                    word += " " + more;
                else
                    break;
            std::u16string text(word.begin() + 1, word.end() - 1);
            TextInput(text.c_str());
            Pump();
            continue;
        }
        std::vector<UINT> mods;
        for (;;) {
            if (word.rfind("Ctrl+", 0) == 0) {
                mods.push_back(VK_CONTROL);
                word.erase(0, 5);
            } else if (word.rfind("Alt+", 0) == 0) {
                mods.push_back(VK_MENU);
                word.erase(0, 4);
            } else {
                break;
            }
        }
        UINT vk = KeyCode(word);
        for (UINT m : mods)
            KeyInput(m, TRUE);
        KeyInput(vk, TRUE);
        KeyInput(vk, FALSE);
        for (UINT m : mods)
            KeyInput(m, FALSE);
        Pump();
    }
}

const LPCWSTR kTeams[] = {u"Avalanche", u"Blackhawks",  u"Blue Jackets", u"Blues",     u"Bruins",
                          u"Canadiens", u"Canucks",     u"Capitals",     u"Coyotes",   u"Devils",
                          u"Flames",    u"Flyers",      u"Hurricanes",   u"Islanders", u"Kings",
                          u"Lightning", u"Maple Leafs", u"Mighty Ducks", u"Oilers",    u"Panthers",
                          u"Penguins",  u"Predators",   u"Rangers",      u"Red Wings", u"Sabres",
                          u"Senators",  u"Sharks",      u"Stars",        u"Thrashers", u"Wild"};

class ControlKeys : public ::testing::Test {
  protected:
    FixedClock clock;
    HWND parent = nullptr;

    void SetUp() override {
        SetClock(&clock);
        InitCommonControls();
        parent = MakeParent(u"ControlKeysParent", KeysParentProc);
        ASSERT_NE(parent, nullptr);
        SetForegroundWindow(parent);
        g_heard.clear();
    }
    void TearDown() override {
        DestroyWindow(parent);
        Pump();
        SetClock(nullptr);
    }

    // The Team tab's drop-down: 30 teams, a list of about ten rows.
    HWND TeamCombo(int selected) {
        HWND cb =
            CreateWindowExW(0, WC_COMBOBOXW, u"",
                            WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 104,
                            11, 114, 159, parent, HMENU(INT_PTR(1022)), nullptr, nullptr);
        EXPECT_NE(cb, nullptr);
        for (LPCWSTR t : kTeams)
            SendMessageW(cb, CB_ADDSTRING, 0, LPARAM(t));
        SendMessageW(cb, CB_SETCURSEL, WPARAM(selected), 0);
        SetFocus(cb);
        Pump();
        g_heard.clear();
        return cb;
    }

    HWND Calendar(int y, int m, int d) {
        HWND mc = CreateWindowExW(0, MONTHCAL_CLASSW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                  153, 144, parent, HMENU(INT_PTR(1041)), nullptr, nullptr);
        EXPECT_NE(mc, nullptr);
        SYSTEMTIME st{};
        st.wYear = WORD(y);
        st.wMonth = WORD(m);
        st.wDay = WORD(d);
        SendMessageW(mc, MCM_SETCURSEL, 0, LPARAM(&st));
        SetFocus(mc);
        Pump();
        g_heard.clear();
        return mc;
    }
};

// ---- Drop-down -----------------------------------------------------------------------

TEST_F(ControlKeys, DropDownKeysChooseAsAPickDoes) {
    struct Case {
        int start;
        const char* keys;
        int selected;  // CB_GETCURSEL afterwards
        bool open;     // the list is still open
        int selchange; // CBN_SELCHANGE heard
    } cases[] = {
        {4, "Down", 5, false, 1},
        {4, "Up Up", 2, false, 2},
        {4, "Right Left Left", 3, false, 3},
        {0, "Up", 0, false, 0}, // nothing before the first
        {29, "Down", 29, false, 0},
        {-1, "Down", 0, false, 1},
        {4, "End", 29, false, 1},
        {29, "Home", 0, false, 1},
        {4, "F4", 4, true, 0},
        {4, "Alt+Down", 4, true, 0},
        {4, "F4 F4", 4, false, 0},
        {4, "F4 Down Down Enter", 6, false, 1},
        {4, "F4 Down Down Esc", 4, false, 0}, // Escape closes the list unchanged
        {4, "F4 Down Alt+Up", 5, false, 1},
        {4, "F4 End Enter", 29, false, 1},
        {4, "F4 Enter", 4, false, 0}, // the chosen item again: nothing changes
        // Typing: the next item that begins with the letters typed so far.
        {0, "'Ma'", 16, false, 1},
        {0, "'M' 'a'", 16, false, 1},
        {0, "'mi'", 17, false, 2},
        {0, "'MM'", 17, false, 2}, // the same letter again: the next with that letter
        {0, "'MMM'", 16, false, 3},
        {0, "'Blues'", 3, false, 3},
        {0, "'Red Wings'", 23, false, 2}, // a blank is a letter like any other
        {0, "'M' ... 'i'", 13, false, 2}, // after a pause "i" starts afresh: Islanders
        {16, "'x'", 16, false, 0},
        {4, "F4 'Ma'", 4, true, 0}, // in the open list typing moves the highlight only
        {4, "F4 'Ma' Enter", 16, false, 1},
        {4, "F4 'Sh' Esc", 4, false, 0},
    };
    for (const Case& c : cases) {
        HWND cb = TeamCombo(c.start);
        Play(clock, c.keys);
        EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), c.selected) << c.keys;
        EXPECT_EQ(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0) != 0, c.open) << c.keys;
        EXPECT_EQ(CountOf(CBN_SELCHANGE), c.selchange) << c.keys;
        DestroyWindow(cb);
        Pump();
        clock.now += 5000; // the next row types afresh
    }
}

TEST_F(ControlKeys, DropDownPagesByTheRowsItsListShows) {
    HWND cb = TeamCombo(0);
    Play(clock, "F4");
    RECT first{};
    ASSERT_TRUE(SendMessageW(cb, CB_GETITEMRECT_TW, 0, LPARAM(&first)));
    HWND list = WindowFromPoint(POINT{first.left + 5, first.top + 2});
    ASSERT_NE(list, cb);
    RECT lc{};
    GetClientRect(list, &lc);
    int rows = (lc.bottom - 2) / (first.bottom - first.top);
    ASSERT_GT(rows, 3);
    Play(clock, "Esc");
    struct Case {
        const char* keys;
        int selected;
    } cases[] = {{"PgDn", rows - 1},
                 {"PgDn", 2 * (rows - 1)},
                 {"PgUp", rows - 1},
                 // Never beyond either end.
                 {"PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn PgDn", 29},
                 {"PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp PgUp", 0}};
    for (const Case& c : cases) {
        Play(clock, c.keys);
        EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), c.selected) << c.keys;
    }
}

TEST_F(ControlKeys, OpenDropDownWantsEnterAndEscapeOnlyWhileOpen) {
    HWND cb = TeamCombo(4);
    MSG enter{cb, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    MSG escape{cb, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    auto wants = [&](MSG& m) {
        return (SendMessageW(cb, WM_GETDLGCODE, m.wParam, LPARAM(&m)) & DLGC_WANTMESSAGE) != 0;
    };
    // Closed, Enter and Escape are the dialog's (the default button, Cancel).
    EXPECT_FALSE(wants(enter));
    EXPECT_FALSE(wants(escape));
    Play(clock, "F4");
    EXPECT_TRUE(wants(enter));
    EXPECT_TRUE(wants(escape));
    // Losing the focus closes the list without a pick.
    SetFocus(parent);
    Pump();
    EXPECT_FALSE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(CountOf(CBN_SELCHANGE), 0);
}

TEST_F(ControlKeys, WheelScrollsTheOpenListThreeRowsANotch) {
    HWND cb = TeamCombo(0);
    // Over the closed box the wheel changes nothing.
    RECT field{};
    GetWindowRect(cb, &field);
    WheelInput(field.left + 10, field.top + 5, -1);
    Pump();
    EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 0);

    Play(clock, "F4");
    RECT first{};
    ASSERT_TRUE(SendMessageW(cb, CB_GETITEMRECT_TW, 0, LPARAM(&first)));
    int x = first.left + 10, y = first.top + 3;
    struct Case {
        int notches;
        int topItem; // the item in the first row afterwards
    } cases[] = {{-1, 3}, {-2, 9}, {1, 6}, {-10, 20}, {5, 5}, {4, 0}};
    for (const Case& c : cases) {
        WheelInput(x, y, c.notches);
        Pump();
        RECT r{};
        ASSERT_TRUE(SendMessageW(cb, CB_GETITEMRECT_TW, WPARAM(c.topItem), LPARAM(&r)));
        EXPECT_EQ(r.top, first.top) << c.notches;
    }
    EXPECT_TRUE(SendMessageW(cb, CB_GETDROPPEDSTATE, 0, 0)); // scrolling picks nothing
    EXPECT_EQ(SendMessageW(cb, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(CountOf(CBN_SELCHANGE), 0);
}

// ---- Month calendar ------------------------------------------------------------------

std::string Text(const SYSTEMTIME& st) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04u", st.wMonth, st.wDay, st.wYear);
    return buf;
}

std::string Selected(HWND mc) {
    SYSTEMTIME st{};
    SendMessageW(mc, MCM_GETCURSEL, 0, LPARAM(&st));
    return Text(st);
}

TEST_F(ControlKeys, CalendarKeysMoveTheSelectedDay) {
    struct Case {
        int y, m, d;
        const char* keys;
        const char* selected;
    } cases[] = {
        {2003, 12, 11, "Right", "12/12/2003"},
        {2003, 12, 11, "Left", "12/10/2003"},
        {2003, 12, 11, "Up", "12/04/2003"},
        {2003, 12, 11, "Down", "12/18/2003"},
        {2003, 12, 11, "Down Down Down", "01/01/2004"}, // the month shown follows
        {2004, 3, 1, "Left", "02/29/2004"},
        {2003, 12, 11, "PgUp", "11/11/2003"},
        {2003, 12, 11, "PgDn", "01/11/2004"},
        {2004, 1, 31, "PgDn", "02/29/2004"}, // the month's last day when it is shorter
        {2003, 12, 11, "Ctrl+PgUp", "12/11/2002"},
        {2003, 12, 11, "Ctrl+PgDn", "12/11/2004"},
        {2004, 2, 29, "Ctrl+PgDn", "02/28/2005"},
        {2003, 12, 11, "Home", "12/01/2003"},
        {2003, 12, 11, "End", "12/31/2003"},
        {2004, 2, 10, "End", "02/29/2004"},
        {2003, 10, 8, "PgDn PgDn Home Right", "12/02/2003"},
    };
    for (const Case& c : cases) {
        HWND mc = Calendar(c.y, c.m, c.d);
        Play(clock, c.keys);
        EXPECT_EQ(Selected(mc), c.selected) << c.keys;
        // Each move is told as a change of the selection, never as a pick.
        EXPECT_GE(CountOf(MCN_SELCHANGE), 1) << c.keys;
        EXPECT_EQ(CountOf(MCN_SELECT), 0) << c.keys;
        ASSERT_FALSE(g_heard.empty());
        EXPECT_EQ(Text(g_heard.back().st), c.selected) << c.keys;
        DestroyWindow(mc);
        Pump();
    }
}

TEST_F(ControlKeys, CalendarEnterOrSpacePicksTheSelectedDay) {
    for (const char* key : {"Enter", "Space"}) {
        HWND mc = Calendar(2003, 10, 8);
        MSG enter{mc, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(SendMessageW(mc, WM_GETDLGCODE, VK_RETURN, LPARAM(&enter)) & DLGC_WANTMESSAGE);
        Play(clock, std::string("Right ") + key);
        ASSERT_EQ(CountOf(MCN_SELECT), 1) << key;
        EXPECT_EQ(g_heard.back().code, UINT(MCN_SELECT));
        EXPECT_EQ(Text(g_heard.back().st), "10/09/2003") << key;
        DestroyWindow(mc);
        Pump();
    }
}

TEST_F(ControlKeys, CalendarWheelMovesAMonthANotch) {
    HWND mc = Calendar(2003, 12, 11);
    RECT r{};
    GetWindowRect(mc, &r);
    struct Case {
        int notches;
        const char* selected;
    } cases[] = {{1, "11/11/2003"}, {2, "09/11/2003"}, {-1, "10/11/2003"}, {-14, "12/11/2004"}};
    for (const Case& c : cases) {
        WheelInput(r.left + 70, r.top + 80, c.notches);
        Pump();
        EXPECT_EQ(Selected(mc), c.selected) << c.notches;
    }
    EXPECT_EQ(CountOf(MCN_SELECT), 0);
}

// A tap at the centre of a part of the calendar's title.
void TapPart(HWND mc, int part) {
    RECT r{};
    ASSERT_TRUE(SendMessageW(mc, MCM_GETTITLERECT_TW, WPARAM(part), LPARAM(&r))) << part;
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(mc, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(mc, WM_LBUTTONUP, 0, at);
}

TEST_F(ControlKeys, CalendarMonthNameOpensTheListOfMonths) {
    // The list is a menu with a loop of its own: the keys that answer it are queued
    // before the tap that opens it.
    struct Case {
        const char* keys;
        const char* selected;
    } cases[] = {
        {"O", "10/11/2003"}, // October by its first letter
        {"Down Down Down Enter", "03/11/2003"},
        {"End Enter", "12/11/2003"},
        {"Up Up Enter", "11/11/2003"},
        {"F", "02/11/2003"},   // the day kept where the month has it
        {"Esc", "12/11/2003"}, // closed without a pick
    };
    for (const Case& c : cases) {
        HWND mc = Calendar(2003, 12, 11);
        std::istringstream in(c.keys);
        std::string k;
        while (in >> k) {
            UINT vk = k.size() == 1 ? UINT(k[0]) : KeyCode(k);
            KeyInput(vk, TRUE);
            KeyInput(vk, FALSE);
        }
        TapPart(mc, MCTP_MONTH_TW);
        Pump();
        EXPECT_EQ(Selected(mc), c.selected) << c.keys;
        EXPECT_EQ(CountOf(MCN_SELECT), 0) << c.keys;
        DestroyWindow(mc);
        Pump();
    }
}

TEST_F(ControlKeys, CalendarYearShowsArrowsThatStepIt) {
    HWND mc = Calendar(2004, 2, 29);
    RECT r{};
    EXPECT_FALSE(SendMessageW(mc, MCM_GETTITLERECT_TW, MCTP_YEARUP_TW, LPARAM(&r)));
    TapPart(mc, MCTP_YEAR_TW);
    ASSERT_TRUE(SendMessageW(mc, MCM_GETTITLERECT_TW, MCTP_YEARUP_TW, LPARAM(&r)));
    struct Case {
        int part;
        const char* selected;
    } cases[] = {
        {MCTP_YEARUP_TW, "02/28/2005"},
        {MCTP_YEARDOWN_TW, "02/28/2004"},
        {MCTP_YEARDOWN_TW, "02/28/2003"},
        {MCTP_YEARUP_TW, "02/28/2004"},
    };
    for (const Case& c : cases) {
        TapPart(mc, c.part);
        EXPECT_EQ(Selected(mc), c.selected);
    }
    EXPECT_EQ(CountOf(MCN_SELECT), 0); // stepping the year picks no day
    // A tap on a day puts the arrows away and picks it.
    RECT day{};
    ASSERT_TRUE(SendMessageW(mc, MCM_GETDAYRECT_TW, 3, LPARAM(&day)));
    LPARAM at = MAKELPARAM((day.left + day.right) / 2, (day.top + day.bottom) / 2);
    SendMessageW(mc, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(mc, WM_LBUTTONUP, 0, at);
    EXPECT_FALSE(SendMessageW(mc, MCM_GETTITLERECT_TW, MCTP_YEARUP_TW, LPARAM(&r)));
    EXPECT_EQ(Selected(mc), "02/03/2004");
    EXPECT_EQ(CountOf(MCN_SELECT), 1);
}

} // namespace
