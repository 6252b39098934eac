// The keyboard and the wheel on the headless desktop: focus, the dialog manager's Tab,
// Enter and Escape, push buttons, list view and tab control keys, the wheel, message
// boxes, and the key state a window sees. Keys enter through the automation requests, at
// the same place as the desktop window's own.
//
// Index of this file:
//  - The dialogs the keys drive
//  - The fixture
//  - Focus and push buttons
//  - Lists, the wheel and tabs
//  - Dialogs, message boxes, quitting and the key state
#include "tests/support/test_desktop.h"
#include "platform/user/commctrl.h"
#include "tests/support/event_log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

// ---- The dialogs the keys drive ------------------------------------------------------

namespace {

using eventlog::Lines;
using eventlog::Log;
using eventlog::TakeLog;

// Ids of the test main window.
enum {
    // The ids reach the log as decimal numbers, as in "1007 itemchanged 0" for kList or "main
    // 1048" for kPrev, so changing an id here means changing the expected log lines below.
    kTabs = 1001,
    kList = 1007,
    kHiddenList = 1008,
    kDisabledList = 1009,
    kPrev = 1048,
    kNext = 1049, // disabled
    kCalendarButton = 1050,
    kProbe = 1060,
    // No control in kItems has these ids; they arrive only through the "command" automation
    // request, and MainProc turns each into a dialog or a message box.
    kOpenAux = 40010,
    kOpenAuxWithDefault = 40011,
    kOpenBox = 40012,
    kOpenPlain = 40013,
};
// kSave and kCancel appear in the log as "aux 1101" and "aux 1102".
enum { kAuxList = 1100, kSave = 1101, kCancel = 1102 };

// A control that takes the focus and tells what keys reach it, with Shift's state then.
LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Any message other than these five key messages gives nullptr and is not logged.
    const char* name = msg == WM_KEYDOWN      ? "keydown"
                       : msg == WM_KEYUP      ? "keyup"
                       : msg == WM_CHAR       ? "char"
                       : msg == WM_SYSKEYDOWN ? "syskeydown"
                       : msg == WM_SYSKEYUP   ? "syskeyup"
                                              : nullptr;
    if (name) {
        std::string line = std::string(name) + " " + std::to_string(wp);
        // A negative GetKeyState means Shift was down when this message was made, so the Shift
        // key's own keyup logs as "keyup 16" without "shift".
        if (GetKeyState(VK_SHIFT) < 0)
            line += " shift";
        // Bit 30 of lParam is the key's previous state; it is set on an auto-repeated keydown.
        if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && (lp & (1 << 30)))
            line += " repeat";
        Log(line);
    }
    // The probe sets the focus itself on a press, so a tap on it makes it the focused control.
    if (msg == WM_LBUTTONDOWN)
        SetFocus(hwnd);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// LVS_SINGLESEL keeps at most one row selected, so Selected's single LVM_GETNEXTITEM query gives
// the whole selection; WS_TABSTOP puts every list that is shown and enabled in the Tab cycle.
constexpr DWORD kListStyle = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL;
// Template order is the Tab order. The tab control has no WS_TABSTOP, so the first tab stop is
// kList. The hidden list has kList's exact place and size, and the disabled list lies below both,
// so each can be under the pointer or skipped by Tab.
const DLGITEMTEMPLATEW kItems[] = {
    {WC_TABCONTROLW, u"Tab1", kTabs, WS_VISIBLE | TCS_FOCUSNEVER, 0, 0, 151, 160, 16},
    {WC_LISTVIEWW, u"List1", kList, kListStyle, 0, 6, 25, 148, 80},
    {WC_LISTVIEWW, u"List1", kHiddenList, kListStyle & ~WS_VISIBLE, 0, 6, 25, 148, 80},
    {WC_LISTVIEWW, u"List1", kDisabledList, kListStyle | WS_DISABLED, 0, 6, 110, 148, 30},
    {u"BUTTON", u"<", kPrev, WS_VISIBLE | WS_TABSTOP, 0, 6, 5, 17, 15},
    {u"BUTTON", u">", kNext, WS_VISIBLE | WS_TABSTOP | WS_DISABLED, 0, 26, 5, 17, 15},
    {u"BUTTON", u"Calendar", kCalendarButton, WS_VISIBLE | WS_TABSTOP, 0, 50, 5, 40, 15},
    {u"KeyProbe", u"", kProbe, WS_VISIBLE | WS_TABSTOP, 0, 100, 5, 40, 15},
};
// The item count comes from the array, so adding a control to kItems needs no other change here.
const DLGTEMPLATEW kMain = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            162,
                            167,
                            u"Tarnwick",
                            8,
                            u"MS Sans Serif",
                            kItems,
                            sizeof kItems / sizeof kItems[0]};

// An auxiliary dialog: a list, then Save and Cancel (Save the default push button in the
// second form).
const DLGITEMTEMPLATEW kAuxItems[] = {
    {WC_LISTVIEWW, u"List1", kAuxList, kListStyle, 0, 6, 6, 148, 60},
    {u"BUTTON", u"Save", kSave, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 19, 128, 50, 18},
    {u"BUTTON", u"Cancel", kCancel, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 91, 128, 50, 18},
};
// Reuses the list and Cancel entries; only Save differs, as BS_DEFPUSHBUTTON.
const DLGITEMTEMPLATEW kAuxDefaultItems[] = {
    kAuxItems[0],
    {u"BUTTON", u"Save", kSave, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 19, 128, 50, 18},
    kAuxItems[2],
};
// The count of 3 matches both item arrays. The title "TWK Options" is what HasWindow and Focus
// look this dialog up by.
DLGTEMPLATEW AuxTemplate(const DLGITEMTEMPLATEW* items) {
    return {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
            0,
            0,
            0,
            162,
            167,
            u"TWK Options",
            8,
            u"MS Sans Serif",
            items,
            3};
}
// Dynamic initialisation in one translation unit follows definition order, so kAuxItems and
// kAuxDefaultItems are ready before these copies are made.
const DLGTEMPLATEW kAux = AuxTemplate(kAuxItems);
const DLGTEMPLATEW kAuxDefault = AuxTemplate(kAuxDefaultItems);
// A dialog without buttons: only its list.
const DLGTEMPLATEW kPlain = [] {
    DLGTEMPLATEW t = AuxTemplate(kAuxItems);
    // With a count of 1 only the first item, the list, is created.
    t.itemCount = 1;
    return t;
}();

// cx is the column width in pixels; pszText is only read by the insert, hence the const_cast.
void AddColumn(HWND lv, int k, int cx) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<LPWSTR>(u"Col");
    c.cx = cx;
    SendMessageW(lv, LVM_INSERTCOLUMNW, k, reinterpret_cast<LPARAM>(&c));
}

void FillList(HWND lv, int rows) {
    AddColumn(lv, 0, 150);
    // Two 150 px columns make 300 px, wider than the 148-unit list, which gives Right and Left
    // something to scroll.
    AddColumn(lv, 1, 150); // wider than the view: the list scrolls sideways
    for (int i = 0; i < rows; i++) {
        // Names cycle through the alphabet by i % 26, so row 27 is "Row B" again; the tests check
        // row indices, never the text.
        std::u16string text = u"Row " + std::u16string(1, char16_t(u'A' + i % 26));
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = const_cast<LPWSTR>(text.c_str());
        SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
}

INT_PTR AuxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    (void)lp;
    if (msg == WM_INITDIALOG) {
        FillList(GetDlgItem(hwnd, kAuxList), 5);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        // Every command is logged before the check below, so IDOK shows as "aux 1" and IDCANCEL as
        // "aux 2"; ids other than the four listed are logged but leave the dialog open.
        Log("aux " + std::to_string(LOWORD(wp)));
        int id = LOWORD(wp);
        if (id == IDOK || id == IDCANCEL || id == kSave || id == kCancel)
            EndDialog(hwnd, id);
        return TRUE;
    }
    return FALSE;
}

std::string NotifyName(UINT code) {
    switch (code) {
        case TCN_SELCHANGING: return "selchanging";
        case TCN_SELCHANGE: return "selchange";
        case LVN_ITEMCHANGED: return "itemchanged";
        // An empty name makes MainProc log nothing for that notification.
        default: return "";
    }
}

INT_PTR MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // Returning TRUE lets the dialog manager give the focus to the first tab stop, which is
        // kList.
        case WM_INITDIALOG: {
            HWND tc = GetDlgItem(hwnd, kTabs);
            // Five tabs, indices 0 to 4, so Ctrl+PageUp from tab 0 wraps round to 4.
            for (int i = 0; i < 5; i++) {
                TCITEMW t{};
                t.mask = TCIF_TEXT;
                t.pszText = const_cast<LPWSTR>(u" Tab ");
                SendMessageW(tc, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&t));
            }
            // Forty rows, so the last index the list keys reach is 39.
            FillList(GetDlgItem(hwnd, kList), 40);
            FillList(GetDlgItem(hwnd, kHiddenList), 40);
            FillList(GetDlgItem(hwnd, kDisabledList), 40);
            return TRUE;
        }
        case WM_NOTIFY: {
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            std::string name = NotifyName(hdr->code);
            if (hdr->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                // One move sends LVN_ITEMCHANGED both for the row losing the selection and for the
                // row gaining it; only the gaining row is logged, so Down from row 0 logs "1007
                // itemchanged 1" alone.
                if (!(nm->uNewState & LVIS_SELECTED))
                    return FALSE; // the row left behind
                name += ' ';
                name += std::to_string(nm->iItem);
            }
            if (!name.empty())
                Log(std::to_string(hdr->idFrom) + " " + name);
            // Returning FALSE sets no result, so a TCN_SELCHANGING goes through and the tab
            // changes.
            return FALSE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wp);
            if (id == kOpenAux || id == kOpenAuxWithDefault || id == kOpenPlain) {
                const DLGTEMPLATEW* t = id == kOpenAux              ? &kAux
                                        : id == kOpenAuxWithDefault ? &kAuxDefault
                                                                    : &kPlain;
                // The aux dialog is given no owner, so the main window stays enabled; this call
                // returns only when the dialog ends, with the WM_COMMAND still being handled.
                DialogBoxIndirectParamW(nullptr, t, nullptr, AuxProc, 0);
                return TRUE;
            }
            if (id == kOpenBox) {
                int r = MessageBoxW(hwnd, u"Could not connect.", u"Tarnwick", MB_OK | MB_ICONERROR);
                // Logged after the box closes, so nothing shows while it is open; MB_OK gives 1
                // for IDOK and 2 for IDCANCEL.
                Log("box " + std::to_string(r));
                return TRUE;
            }
            // Any other id is logged, including IDOK and IDCANCEL; the tests that expect an empty
            // log after Enter or Escape depend on this.
            Log("main " + std::to_string(id));
            return TRUE;
        }
        case WM_SIZE:
            // Alt+F4 and Ctrl+Q show up here as a minimize, which ends the main dialog with 1.
            if (wp == SIZE_MINIMIZED) {
                Log("main minimized");
                EndDialog(hwnd, 1);
            }
            return TRUE;
    }
    return FALSE;
}

int RunMain() {
    // The list view and tab classes, and the KeyProbe class, must exist before the template that
    // names them is created.
    InitCommonControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = u"KeyProbe";
    RegisterClassW(&wc);
    return int(DialogBoxIndirectParamW(nullptr, &kMain, nullptr, MainProc, 0));
}

// ---- The fixture ---------------------------------------------------------------------

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        // The event log is shared across tests; clearing it here drops lines left by an earlier
        // test.
        TakeLog();
        ASSERT_TRUE(d.Idle());
    }

    // A key by its automation name, "shift+tab" style for modifiers.
    void Key(const std::string& chord) {
        json mods = json::array();
        std::string rest = chord;
        // "ctrl+shift+tab" gives mods ["ctrl", "shift"] and key "tab". A '+' in the last place is
        // kept as the key: "ctrl++" gives mods ["ctrl"] and key "+".
        for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
            mods.push_back(rest.substr(0, plus));
            rest = rest.substr(plus + 1);
        }
        d.AskOk({{"op", "key"}, {"key", rest}, {"mods", mods}});
        ASSERT_TRUE(d.Idle());
    }
    void Keys(const std::vector<std::string>& keys) {
        for (const auto& k : keys)
            Key(k);
    }
    void Wheel(int x, int y, int notches) {
        d.AskOk({{"op", "wheel"}, {"x", x}, {"y", y}, {"notches", notches}});
        ASSERT_TRUE(d.Idle());
    }
    json Control(const char* window, int id) {
        json c = d.AskOk({{"op", "controls"}, {"window", window}});
        for (const json& x : c["controls"])
            if (x["id"] == id)
                return x;
        // A missing id fails the test without stopping it; the empty object then yields nulls to
        // the comparisons that follow.
        ADD_FAILURE() << "no control " << id;
        return json::object();
    }
    // The id of the control with the focus in a window, -1 for none.
    int Focus(const char* window = "Tarnwick") {
        json c = d.AskOk({{"op", "controls"}, {"window", window}});
        for (const json& x : c["controls"])
            if (x["focus"] == true)
                return x["id"];
        return -1;
    }
    int Selected(int id) {
        int sel = -1;
        d.RunOnUi([&] {
            // Searching from -1 with LVNI_SELECTED returns the first selected row, or -1 when no
            // row is selected.
            sel = int(SendMessageW(GetDlgItem(FindWindowW(nullptr, u"Tarnwick"), id),
                                   LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
        });
        return sel;
    }
    void FocusOn(int id) {
        // Sets the focus directly, with no key or tap and so no log line.
        d.RunOnUi([&] { SetFocus(GetDlgItem(FindWindowW(nullptr, u"Tarnwick"), id)); });
    }
    void Command(int id) {
        d.AskOk({{"op", "command"}, {"window", "Tarnwick"}, {"id", id}});
        ASSERT_TRUE(d.Idle());
    }
    bool HasWindow(const char* title) {
        // The "find" reply holds a number in hwnd only when a window with that title exists.
        return d.AskOk({{"op", "find"}, {"title", title}})["hwnd"].is_number();
    }

    // Each TEST_F builds a new desktop, so every test starts from a freshly opened main window
    // with the focus on kList.
    TestDesktop d{RunMain};
};

// ---- Focus and push buttons ----------------------------------------------------------

TEST_F(Keyboard, FocusStartsOnTheFirstVisibleTabStopAndTabGoesRoundTheShownEnabledOnes) {
    EXPECT_EQ(Focus(), kList);
    struct Step {
        const char* key;
        int focus;
    } steps[] = {
        {"tab", kPrev},        {"tab", kCalendarButton}, // the disabled ">" is passed over
        {"tab", kProbe},       {"tab", kList}, // round again; the hidden list is passed over
        {"shift+tab", kProbe}, {"shift+tab", kCalendarButton},
        {"shift+tab", kPrev},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Focus(), s.focus) << s.key;
    }
}

TEST_F(Keyboard, ATapGivesTheFocusAndTheCueFollowsIt) {
    json button = Control("Tarnwick", kCalendarButton);
    // An offset of 5 px from the control's corner lands inside it; the tap both focuses the button
    // and clicks it, which logs "main 1050".
    d.AskOk({{"op", "tap"}, {"x", int(button["rect"][0]) + 5}, {"y", int(button["rect"][1]) + 5}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(Focus(), kCalendarButton);
    EXPECT_EQ(TakeLog(), Lines({"main 1050"}));
    json list = Control("Tarnwick", kList);
    d.AskOk({{"op", "tap"}, {"x", int(list["rect"][0]) + 10}, {"y", int(list["rect"][1]) + 40}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(Focus(), kList);
}

TEST_F(Keyboard, EnterAndSpacePressAFocusedButtonAndTheMainWindowIgnoresEnterAndEscape) {
    struct Case {
        int focus;
        const char* key;
        Lines log;
    } cases[] = {
        {kPrev, "enter", {"main 1048"}},
        {kPrev, "space", {"main 1048"}},
        {kCalendarButton, "space", {"main 1050"}},
        // Nothing there to press: the main window gets no IDOK, and no IDCANCEL.
        {kList, "enter", {}},
        {kList, "escape", {}},
        {kPrev, "escape", {}},
    };
    for (const Case& c : cases) {
        // The focus is set directly before each key, so the cases do not depend on one another.
        FocusOn(c.focus);
        Key(c.key);
        EXPECT_EQ(TakeLog(), c.log) << c.focus << " " << c.key;
    }
    EXPECT_FALSE(d.Finished());
}

// ---- Lists, the wheel and tabs -------------------------------------------------------

TEST_F(Keyboard, ListKeysMoveTheSelectionAndKeepItInView) {
    // per is how many rows the view shows at once. With per = 10: PageDown selects 10 with the top
    // at 1; again 20 with top 11; End selects 39 with top 30; PageUp selects 29 with top 29.
    int per = 0;
    d.RunOnUi([&] {
        per = int(SendDlgItemMessageW(FindWindowW(nullptr, u"Tarnwick"), kList, LVM_GETCOUNTPERPAGE,
                                      0, 0));
    });
    ASSERT_GT(per, 2);
    struct Step {
        const char* key;
        int selected;
        int top;
    } steps[] = {
        {"down", 0, 0}, // nothing selected: the first row shown
        {"down", 1, 0},
        {"up", 0, 0},
        {"up", 0, 0},
        {"pagedown", per, 1},
        {"pagedown", 2 * per, per + 1},
        {"end", 39, 40 - per},
        {"down", 39, 40 - per},
        {"pageup", 39 - per, 39 - per},
        {"home", 0, 0},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Selected(kList), s.selected) << s.key;
        EXPECT_EQ(Control("Tarnwick", kList)["top"], s.top) << s.key;
    }
    Lines log = TakeLog();
    ASSERT_FALSE(log.empty());
    // The first Down selects row 0 and the final Home returns to it, so both ends of the log name
    // row 0.
    EXPECT_EQ(log.front(), "1007 itemchanged 0");
    EXPECT_EQ(log.back(), "1007 itemchanged 0");

    Key("right");
    EXPECT_GT(Control("Tarnwick", kList)["left"], 0);
    Key("left");
    EXPECT_EQ(Control("Tarnwick", kList)["left"], 0);
}

TEST_F(Keyboard, TheWheelScrollsTheListUnderThePointerThreeRowsANotch) {
    json list = Control("Tarnwick", kList);
    int x = int(list["rect"][0]) + 20, y = int(list["rect"][1]) + 30;
    struct Step {
        int notches;
        int top;
    } steps[] = {{-1, 3}, {-2, 9}, {1, 6}, {5, 0}};
    for (const Step& s : steps) {
        Wheel(x, y, s.notches);
        EXPECT_EQ(Control("Tarnwick", kList)["top"], s.top) << s.notches;
    }
    // A disabled list under the pointer does not move; nor does anything else.
    json off = Control("Tarnwick", kDisabledList);
    Wheel(int(off["rect"][0]) + 20, int(off["rect"][1]) + 20, -2);
    EXPECT_EQ(Control("Tarnwick", kDisabledList)["top"], 0);
    // kList is back at the top after the +5 notch, so any movement here would come from the wheel
    // over the disabled list.
    EXPECT_EQ(Control("Tarnwick", kList)["top"], 0);
    EXPECT_EQ(Control("Tarnwick", kHiddenList)["top"], 0);
}

TEST_F(Keyboard, CtrlTabAndCtrlPageKeysChangeTheTabFromAnywhereWithTheTapsNotifications) {
    struct Step {
        const char* key;
        int tab;
    } steps[] = {
        {"ctrl+tab", 1},      {"ctrl+pagedown", 2}, {"ctrl+shift+tab", 1},
        {"ctrl+pageup", 0},   {"ctrl+pageup", 4}, // round
        {"ctrl+pagedown", 0},
    };
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Control("Tarnwick", kTabs)["selected"], s.tab) << s.key;
        // Each key sends the same pair of notifications a tap on a tab would.
        EXPECT_EQ(TakeLog(), Lines({"1001 selchanging", "1001 selchange"})) << s.key;
    }
    EXPECT_EQ(Focus(), kList); // the focus stays where it was
}

// ---- Dialogs, message boxes, quitting and the key state ------------------------------

TEST_F(Keyboard, AnAuxiliaryDialogTakesEnterAndEscapeAndTheMainWindowGetsItsFocusBack) {
    // The focus is placed on the Calendar button first; each dialog's end must return it there.
    FocusOn(kCalendarButton);
    struct Case {
        int command; // the dialog opened
        std::vector<const char*> keys;
        Lines log;
    } cases[] = {
        // Buttons but no default one: Enter outside a button does nothing.
        {kOpenAux, {"enter", "escape"}, {"aux 2"}},
        // No buttons at all: Enter is IDOK.
        {kOpenPlain, {"enter"}, {"aux 1"}},
        {kOpenPlain, {"escape"}, {"aux 2"}},
        {kOpenAux, {"tab", "enter"}, {"aux 1101"}},
        {kOpenAux, {"tab", "tab", "space"}, {"aux 1102"}},
        // A default push button takes Enter that no other button takes.
        {kOpenAuxWithDefault, {"enter"}, {"aux 1101"}},
        {kOpenAuxWithDefault, {"tab", "tab", "enter"}, {"aux 1102"}},
    };
    for (const Case& c : cases) {
        Command(c.command);
        // Command returns once the desktop is idle, with the aux dialog's modal loop still
        // running.
        ASSERT_TRUE(HasWindow("TWK Options"));
        EXPECT_EQ(Focus("TWK Options"), kAuxList);
        for (const char* k : c.keys)
            Key(k);
        // The last key of the case labels a failure.
        EXPECT_EQ(TakeLog(), c.log) << c.keys.back();
        EXPECT_FALSE(HasWindow("TWK Options"));
        EXPECT_EQ(Focus(), kCalendarButton);
    }
}

TEST_F(Keyboard, EnterAndEscapeEndAMessageBoxWithItsOnlyButton) {
    struct Case {
        const char* key;
        const char* log;
    } cases[] = {{"enter", "box 1"}, {"escape", "box 2"}};
    for (const Case& c : cases) {
        Command(kOpenBox);
        EXPECT_EQ(TakeLog(), Lines()); // the box is open
        Key(c.key);
        EXPECT_EQ(TakeLog(), Lines({c.log})) << c.key;
    }
    EXPECT_FALSE(d.Finished());
}

TEST(KeyboardQuit, AltF4AndCtrlQMinimizeTheMainWindowFromWhereverTheFocusIs) {
    struct Case {
        bool auxOpen;
        const char* key;
        std::vector<std::string> mods;
    } cases[] = {
        {false, "f4", {"alt"}},
        {false, "q", {"ctrl"}},
        {true, "f4", {"alt"}},
        {true, "q", {"ctrl"}},
    };
    for (const Case& c : cases) {
        // Each case has its own desktop; the shared log is cleared first, so only this case's
        // lines are compared.
        TakeLog();
        TestDesktop d{RunMain};
        ASSERT_TRUE(d.Idle());
        if (c.auxOpen) {
            // Ask rather than AskOk, with an int for the json; the aux dialog then holds the
            // keyboard, yet the key below still minimizes the main window.
            d.Ask({{"op", "command"}, {"window", "Tarnwick"}, {"id", int(kOpenAux)}});
            ASSERT_TRUE(d.Idle());
        }
        // The reply is checked here so that a refused key prints the whole reply.
        json r = d.Ask({{"op", "key"}, {"key", c.key}, {"mods", c.mods}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        ASSERT_TRUE(d.Idle());
        EXPECT_EQ(TakeLog(), Lines({"main minimized"})) << c.key << " " << c.auxOpen;
    }
}

TEST_F(Keyboard, TheFocusedWindowSeesKeysTextAndTheShiftState) {
    FocusOn(kProbe);
    // Key sends only key events and no characters; the text request sends characters only, which
    // is why the chars come after the key lines.
    Key("shift+a");
    d.AskOk({{"op", "text"}, {"text", "A\xC3\xA9"}}); // "Aé"
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), Lines({"keydown 16 shift", "keydown 65 shift", "keyup 65 shift",
                                "keyup 16", "char 65", "char 233"}));
    Key("alt+x");
    // With Alt held, the keys arrive as system keys and no character is produced.
    EXPECT_EQ(TakeLog(), Lines({"syskeydown 18", "syskeydown 88", "syskeyup 88", "syskeyup 18"}));
    // Ctrl combinations are keys, not text; Tab still moves the focus on.
    Key("ctrl+a");
    EXPECT_EQ(TakeLog(), Lines({"keydown 17", "keydown 65", "keyup 65", "keyup 17"}));
    Key("tab");
    EXPECT_EQ(Focus(), kList);
}

// A message box before any main window (a start-up refusal): Alt+F4 and Ctrl+Q end it.
TEST(KeyboardQuit, AltF4AndCtrlQEndAMessageBoxThatHasNoMainWindow) {
    for (const char* mods : {"alt", "ctrl"}) {
        TestDesktop d{[] { return MessageBoxW(nullptr, u"Already running.", u"Tarnwick", MB_OK); }};
        ASSERT_TRUE(d.Idle());
        // An 'a' first, from "alt", picks F4; "ctrl" picks Q.
        json r = d.Ask({{"op", "key"}, {"key", mods[0] == 'a' ? "f4" : "q"}, {"mods", {mods}}});
        ASSERT_TRUE(r["ok"]) << r.dump();
        ASSERT_TRUE(d.Idle());
        EXPECT_TRUE(d.Finished()) << mods;
        EXPECT_EQ(d.Result(), IDCANCEL) << mods;
    }
}

} // namespace
