// Disabled windows and the windows that hold them: a disabled window and everything in it
// take no stylus input, and a modal dialog or message box with an owner holds that owner
// for its life.
#include "tests/support/test_desktop.h"
#include "platform/shell/shell.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>

using nlohmann::json;

namespace {

std::atomic<int> gClicks{0};
HWND gMain, gBox;

const DLGITEMTEMPLATEW kItems[] = {
    {u"BUTTON", u"Press", 100, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 40, 15},
};
// The main window fills the work area; the window it opens sits on its right half, clear
// of its button.
const DLGTEMPLATEW kMain = {WS_POPUP | DS_SETFONT, 0,      0, 0, 162, 167, u"Main", 8,
                            u"MS Sans Serif",      kItems, 1};
const DLGTEMPLATEW kSide = {WS_POPUP | DS_SETFONT, 0,       80, 0, 70, 60, u"Side", 8,
                            u"MS Sans Serif",      nullptr, 0};

INT_PTR SideProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        gBox = hwnd;
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        EndDialog(hwnd, IDOK);
        return TRUE;
    }
    return FALSE;
}

// Commands of the main window: 1 opens the side dialog with the main window as its owner,
// 2 opens it with no owner, 3 opens a message box owned by the main window.
INT_PTR MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        gMain = hwnd;
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wp)) {
        case 100: ++gClicks; return TRUE;
        case 1: DialogBoxIndirectParamW(nullptr, &kSide, hwnd, SideProc, 0); return TRUE;
        case 2: DialogBoxIndirectParamW(nullptr, &kSide, nullptr, SideProc, 0); return TRUE;
        case 3: MessageBoxW(hwnd, u"Something failed.", u"Box", MB_OK | MB_ICONERROR); return TRUE;
    }
    return FALSE;
}

int RunMain() {
    return int(DialogBoxIndirectParamW(nullptr, &kMain, nullptr, MainProc, 0));
}

class Enabling : public ::testing::Test {
  protected:
    void SetUp() override {
        gClicks = 0;
        ASSERT_TRUE(desk.Idle());
        RECT r{};
        desk.RunOnUi([&] { GetWindowRect(GetDlgItem(gMain, 100), &r); });
        buttonX = (r.left + r.right) / 2;
        buttonY = (r.top + r.bottom) / 2;
    }
    // A tap on the main window's button: whether it clicked.
    bool TapButton() {
        int before = gClicks;
        desk.Ask({{"op", "tap"}, {"x", buttonX}, {"y", buttonY}});
        EXPECT_TRUE(desk.Idle());
        return gClicks > before;
    }
    HWND Foreground() {
        HWND fg = nullptr;
        desk.RunOnUi([&] { fg = GetForegroundWindow(); });
        return fg;
    }
    bool Enabled(HWND hwnd) {
        BOOL on = FALSE;
        desk.RunOnUi([&] { on = IsWindowEnabled(hwnd); });
        return on != FALSE;
    }
    void Command(HWND hwnd, int id) {
        desk.Ask({{"op", "command"}, {"window", uintptr_t(hwnd)}, {"id", id}});
        ASSERT_TRUE(desk.Idle());
    }

    TestDesktop desk{RunMain};
    int buttonX = 0, buttonY = 0;
};

TEST_F(Enabling, ADisabledWindowAndEverythingInItTakeNoTaps) {
    struct Case {
        const char* name;
        bool disableButton, disableMain, clicks;
    } cases[] = {
        {"both enabled", false, false, true},
        {"button disabled", true, false, false},
        {"its window disabled", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk.RunOnUi([&] {
            EnableWindow(GetDlgItem(gMain, 100), !c.disableButton);
            EnableWindow(gMain, !c.disableMain);
        });
        EXPECT_EQ(TapButton(), c.clicks);
        // The button keeps its own state: its window being disabled does not change it.
        HWND button = nullptr;
        desk.RunOnUi([&] { button = GetDlgItem(gMain, 100); });
        EXPECT_EQ(Enabled(button), !c.disableButton);
    }
    desk.RunOnUi([&] {
        EnableWindow(GetDlgItem(gMain, 100), TRUE);
        EnableWindow(gMain, TRUE);
    });
    EXPECT_TRUE(TapButton());
}

TEST_F(Enabling, ADialogOrBoxWithAnOwnerHoldsItUntilItEnds) {
    struct Case {
        const char* name;
        int command;
        bool holds;
    } cases[] = {
        {"dialog with an owner", 1, true},
        {"dialog without an owner", 2, false},
        {"message box with an owner", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gBox = nullptr;
        Command(gMain, c.command);
        HWND box = Foreground();
        ASSERT_NE(box, gMain);
        EXPECT_EQ(Enabled(gMain), !c.holds);
        EXPECT_EQ(TapButton(), !c.holds);
        // A tap on a held window brings the window holding it to the front.
        EXPECT_EQ(Foreground(), c.holds ? box : gMain);
        Command(box, IDOK);
        EXPECT_TRUE(Enabled(gMain));
        EXPECT_EQ(Foreground(), gMain);
        EXPECT_TRUE(TapButton());
    }
}

TEST_F(Enabling, AnOwnerDisabledBeforeTheDialogStaysDisabledAfterIt) {
    desk.RunOnUi([] { EnableWindow(gMain, FALSE); });
    Command(gMain, 1);
    Command(gBox, IDOK);
    EXPECT_FALSE(Enabled(gMain));
    EXPECT_FALSE(TapButton());
}

} // namespace
