// The window system on the headless desktop: dialogs from templates, nested modal loops,
// timers on the manual clock, finding and activating windows, stylus input, the top bar,
// and automation requests that are malformed.
#include "tests/support/test_desktop.h"
#include "platform/shell/shell.h"
#include "tests/support/event_log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

using eventlog::Log;
using eventlog::TakeLog;

// Item 100 is the button the outer dialog logs on. kLeft's item count of 1 takes only this first
// entry, so the static item 101 appears only in kFull.
const DLGITEMTEMPLATEW kButtonItems[] = {
    {u"BUTTON", u"Press", 100, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 40, 15},
    {u"STATIC", u"Label", 101, WS_VISIBLE | SS_LEFT, 0, 10, 40, 60, 9},
};
// A full-screen template: 167 units down is the whole work area; 162 units across are 243
// px, as on the handheld (6 px per 4 units), until SHInitDialog fits such a dialog to the
// screen. The template gives the client area; its caption and edge lie round it.
const DLGTEMPLATEW kFull = {WS_POPUP | WS_CAPTION | DS_SETFONT,
                            0,
                            0,
                            0,
                            162,
                            167,
                            u"Full",
                            8,
                            u"MS Sans Serif",
                            kButtonItems,
                            2};

// Two small dialogs side by side, so a tap can reach either.
const DLGTEMPLATEW kLeft = {WS_POPUP | DS_SETFONT, 0, 0, 0, 70, 60, u"Left", 8, u"MS Sans Serif",
                            kButtonItems,          1};
// At 80 units across it starts past kLeft's 70-unit width. With no items, it is reached only
// through automation commands sent to its title, such as id 7, which ends it when its procedure is
// CALLBACK_Inner.
const DLGTEMPLATEW kRight = {WS_POPUP | DS_SETFONT, 0,       80, 0, 70, 60, u"Right", 8,
                             u"MS Sans Serif",      nullptr, 0};

// Set from WM_INITDIALOG so code run on the UI thread through RunOnUi can reach the dialogs. Each
// new dialog with the same procedure overwrites the handle left by the one before.
HWND gOuter, gInner;

// The low word of WM_ACTIVATE is logged as is: 1 when it becomes active, 0 when it loses
// activation. Command 7 ends it with 70, the value the outer handler then logs as "inner returned
// 70".
INT_PTR CALLBACK_Inner(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        gInner = hwnd;
        return TRUE;
    }
    if (msg == WM_ACTIVATE)
        Log("inner activate " + std::to_string(LOWORD(wp)));
    if (msg == WM_COMMAND && LOWORD(wp) == 7) {
        EndDialog(hwnd, 70);
        return TRUE;
    }
    return FALSE;
}

// WM_ACTIVATE and WM_SIZE return FALSE after logging, so the dialog manager's default handling
// still runs for them. Only commands 100, 5, 6 and IDOK are acted on.
INT_PTR CALLBACK_Outer(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: gOuter = hwnd; return TRUE;
        case WM_ACTIVATE: Log("outer activate " + std::to_string(LOWORD(wp))); return FALSE;
        case WM_SIZE:
            if (wp == SIZE_MINIMIZED)
                Log("outer minimized");
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wp)) {
                case 100: Log("outer button"); return TRUE;
                // DialogBoxIndirectParamW runs a nested modal loop, so this handler stays inside
                // the call until the inner dialog ends. Commands that reach the outer dialog
                // meanwhile, like 6, are handled from within this call.
                case 5: {
                    INT_PTR r =
                        DialogBoxIndirectParamW(nullptr, &kRight, nullptr, CALLBACK_Inner, 0);
                    Log("inner returned " + std::to_string(r));
                    return TRUE;
                }
                // When the inner dialog is still running, the outer one leaves the screen here,
                // but its own DialogBoxIndirectParamW cannot return until the nested call above
                // has unwound.
                case 6: EndDialog(hwnd, 60); return TRUE;
                case IDOK: Log("outer ok"); return TRUE;
            }
    }
    return FALSE;
}

// The logged value is also the program's result, which tests read back with d.Result().
int RunOuter(const DLGTEMPLATEW* t) {
    INT_PTR r = DialogBoxIndirectParamW(nullptr, t, nullptr, CALLBACK_Outer, 0);
    Log("outer returned " + std::to_string(r));
    return int(r);
}

// The window rect is the client rect grown by the 3 px edge on every side and the 18 px caption on
// top. Worked: left 0 - 3 = -3, top 26 - 18 - 3 = 5, width 243 + 6 = 249, height 268 + 18 + 6 =
// 292. Rects are x, y, width, height.
TEST(Dialogs, FullScreenTemplateFillsTheWorkAreaAndListsItsControlsInOrder) {
    TestDesktop d([] { return RunOuter(&kFull); });
    ASSERT_TRUE(d.Idle());
    json w = d.Ask({{"op", "windows"}});
    ASSERT_TRUE(w["ok"]);
    ASSERT_EQ(w["windows"].size(), 1u);
    EXPECT_EQ(w["windows"][0]["title"], "Full");
    EXPECT_EQ(w["windows"][0]["visible"], true); // the modal loop showed it
    EXPECT_EQ(w["windows"][0]["foreground"], true);
    // The client area at (0, 26), 243 x 268; 3 px of edge round it, an 18 px caption above.
    EXPECT_EQ(w["windows"][0]["rect"], json::array({-3, 26 - 18 - 3, 243 + 6, 268 + 18 + 6}));
    json c = d.Ask({{"op", "controls"}, {"window", "Full"}});
    ASSERT_EQ(c["controls"].size(), 2u);
    EXPECT_EQ(c["controls"][0]["class"], "button");
    EXPECT_EQ(c["controls"][0]["id"], 100);
    EXPECT_EQ(c["controls"][1]["class"], "static");
    EXPECT_EQ(c["controls"][1]["text"], "Label");
    EXPECT_EQ(c["controls"][1]["bitmap"], nullptr);
    // 10,10 units is 15,16 px into the client area at (0, 26); 40 units across are 60 px.
    EXPECT_EQ(c["controls"][0]["rect"], json::array({15, 42, 60, 24}));
    // The event log is shared by every test, so this drains what the dialog logged before later
    // tests compare their own entries.
    TakeLog();
}

TEST(Dialogs, EndingTheOuterDialogWaitsForTheInnerLoop) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    TakeLog();
    // The outer dialog opens a second one from its command handler.
    ASSERT_TRUE(d.Ask({{"op", "command"}, {"window", "Left"}, {"id", 5}})["ok"]);
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Ask({{"op", "find"}, {"title", "Right"}})["hwnd"].is_number());
    // Ending the outer one while the inner one runs: it leaves the screen, but its loop
    // cannot return before the inner one has.
    ASSERT_TRUE(d.Ask({{"op", "command"}, {"window", "Left"}, {"id", 6}})["ok"]);
    ASSERT_TRUE(d.Idle());
    // The outer dialog has ended, but its modal call is still below the inner loop on the stack,
    // so the program body has not returned yet.
    EXPECT_FALSE(d.Finished());
    json w = d.Ask({{"op", "windows"}});
    for (auto& win : w["windows"]) {
        if (win["title"] == "Left") {
            EXPECT_EQ(win["visible"], false);
        }
    }
    ASSERT_TRUE(d.Ask({{"op", "command"}, {"window", "Right"}, {"id", 7}})["ok"]);
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Finished());
    // The program's result is the outer dialog's end value, 60, not the inner dialog's 70.
    EXPECT_EQ(d.Result(), 60);
    std::vector<std::string> order;
    // Only the "returned" lines are kept, so activation entries logged along the way stay out of
    // the comparison.
    for (auto& s : TakeLog())
        if (s.find("returned") != std::string::npos)
            order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::string>{"inner returned 70", "outer returned 60"}));
}

TEST(Activation, WindowLosingTheForegroundIsTold) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    // The low word 1 is WA_ACTIVE, sent when the modal loop first shows and activates the dialog.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer activate 1"}));
    d.Ask({{"op", "command"}, {"window", "Left"}, {"id", 5}});
    ASSERT_TRUE(d.Idle());
    // Showing the inner dialog made it foreground: the outer one lost it.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer activate 0", "inner activate 1"}));
    // A tap on the outer dialog's empty part brings it back, as a click activation.
    d.Ask({{"op", "tap"}, {"x", 50}, {"y", 100}});
    ASSERT_TRUE(d.Idle());
    // 2 is WA_CLICKACTIVE. The window losing activation is told before the one gaining it.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"inner activate 0", "outer activate 2"}));
    d.Ask({{"op", "command"}, {"window", "Right"}, {"id", 7}});
    // The inner dialog ends first, so ending the outer one lets both modal loops unwind within the
    // next idle.
    d.Ask({{"op", "command"}, {"window", "Left"}, {"id", 6}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Finished());
}

// ---- Timers --------------------------------------------------------------------------

INT_PTR CALLBACK_Timers(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetTimer(hwnd, 3, 300, nullptr);
        SetTimer(hwnd, 1, 100, nullptr);
        SetTimer(hwnd, 2, 200, nullptr);
        SetTimer(hwnd, 9, 50, nullptr);
        KillTimer(hwnd, 9); // a killed timer never fires
        return TRUE;
    }
    // Every timer kills itself on its first WM_TIMER, so each id is logged once; wp carries the
    // timer id.
    if (msg == WM_TIMER) {
        KillTimer(hwnd, wp);
        Log("timer " + std::to_string(wp) + " at " + std::to_string(CurrentClock()->NowMs()));
        // Timer 4 is set while the clock reads 100, which places it between timer 1 and timer 2 in
        // the log even though it was set last.
        if (wp == 1)
            SetTimer(hwnd, 4, 1, nullptr); // a chain: due 1 ms after timer 1 ran
        return TRUE;
    }
    return FALSE;
}

// The timers are set in the order 3, 1, 2 but logged as 1, 4, 2, 3, because firing follows due
// time, not the order of SetTimer calls.
TEST(Timers, FireInDueOrderOnTheManualClock) {
    TakeLog();
    TestDesktop d(
        [] { return int(DialogBoxIndirectParamW(nullptr, &kLeft, nullptr, CALLBACK_Timers, 0)); });
    d.Advance(150); // in the middle of the chain
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"timer 1 at 100", "timer 4 at 101"}));
    // Advance stops the clock at exactly 150, even though nothing is due between 101 and 200.
    EXPECT_EQ(d.Clock().NowMs(), 150u);
    // Idle moves the clock on to each next due time, 200 and then 300, until no timer is left.
    ASSERT_TRUE(d.Idle()); // runs the rest
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"timer 2 at 200", "timer 3 at 300"}));
}

// The 1000 ms timer is never killed, so it stays pending for as long as the dialog runs.
INT_PTR CALLBACK_Ticking(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG)
        SetTimer(hwnd, 1, 1000, nullptr);
    return msg == WM_INITDIALOG;
}

TEST(Timers, IdleGivesUpWhileATimerKeepsTicking) {
    TestDesktop d(
        [] { return int(DialogBoxIndirectParamW(nullptr, &kLeft, nullptr, CALLBACK_Ticking, 0)); });
    // With a timer always pending, idle runs the clock up to the 5000 ms timeout and answers ok
    // false. The clock is left exactly at the timeout.
    json r = d.Ask({{"op", "idle"}, {"timeout_ms", 5000}});
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(d.Clock().NowMs(), 5000u);
}

// ---- Finding windows -----------------------------------------------------------------

INT_PTR CALLBACK_Hider(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    // IDCANCEL only hides the dialog and IDOK ends it, which lets one test check lookup of both a
    // shown and a hidden window.
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        ShowWindow(hwnd, SW_HIDE); // stays in existence, hidden
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
        EndDialog(hwnd, 1);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

// Titles must match in full and with case: "Righ" and "right" both find nothing, while "Right"
// finds the dialog.
TEST(FindWindow, FindsShownAndHiddenWindowsByExactTitle) {
    TestDesktop d(
        [] { return int(DialogBoxIndirectParamW(nullptr, &kRight, nullptr, CALLBACK_Hider, 0)); });
    ASSERT_TRUE(d.Idle());
    HWND shown = nullptr, hidden = nullptr, other = nullptr, lower = nullptr;
    d.RunOnUi([&] {
        shown = FindWindowW(nullptr, u"Right");
        other = FindWindowW(nullptr, u"Righ");
        lower = FindWindowW(nullptr, u"right");
    });
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(lower, nullptr);
    d.Ask({{"op", "command"}, {"window", "Right"}, {"id", IDCANCEL}});
    ASSERT_TRUE(d.Idle());
    BOOL visible = TRUE;
    d.RunOnUi([&] {
        hidden = FindWindowW(nullptr, u"Right");
        visible = IsWindowVisible(hidden);
    });
    // Hiding keeps the window, so the same handle is found before and after.
    EXPECT_EQ(hidden, shown);
    EXPECT_FALSE(visible);
    // Activating it by title shows it again and makes it foreground.
    ASSERT_TRUE(d.Ask({{"op", "activate"}, {"window", "Right"}})["ok"]);
    json w = d.Ask({{"op", "windows"}});
    // Only one window exists here, so index 0 is the dialog.
    EXPECT_EQ(w["windows"][0]["visible"], true);
    EXPECT_EQ(w["windows"][0]["foreground"], true);
    d.Ask({{"op", "command"}, {"window", "Right"}, {"id", IDOK}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Finished());
}

// ---- Stylus and the top bar ---------------------------------------------------------

TEST(Stylus, ButtonLooksPressedWhileHeldAndClicksOnRelease) {
    TestDesktop d([] { return RunOuter(&kFull); });
    ASSERT_TRUE(d.Idle());
    TakeLog();
    HWND button = nullptr;
    d.RunOnUi([&] { button = GetDlgItem(gOuter, 100); });
    RECT r{};
    d.RunOnUi([&] { GetWindowRect(button, &r); });
    // This is the centre of the button's screen rect. With kFull the control rect is 15, 42, 60,
    // 24, so the centre is (15 + 30, 42 + 12) = (45, 54).
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // StylusDown is called directly on the UI thread so the pressed state can be checked before
    // any lift. A tap request presses and lifts together, as the click further down shows.
    d.RunOnUi([&] { StylusDown(x, y); });
    ASSERT_TRUE(d.Idle());
    LRESULT state = 0;
    d.RunOnUi([&] { state = SendMessageW(button, BM_GETSTATE, 0, 0); });
    EXPECT_EQ(state, BST_PUSHED);
    EXPECT_TRUE(TakeLog().empty()); // nothing until the stylus lifts
    // Dragged off the button and lifted there: no click.
    d.RunOnUi([&] {
        // 100 px below the centre lies outside the 24 px tall button, so the release lands off it
        // and no WM_COMMAND is sent.
        StylusMove(x, y + 100);
        StylusUp(x, y + 100);
    });
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(TakeLog().empty());
    d.Ask({{"op", "tap"}, {"x", x}, {"y", y}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer button"}));
    d.RunOnUi([&] { state = SendMessageW(button, BM_GETSTATE, 0, 0); });
    // After a full tap, the button reports no pushed state again.
    EXPECT_EQ(state, 0);
}

TEST(Stylus, TopBarButtonMinimisesOrSaysOk) {
    TestDesktop d([] { return RunOuter(&kFull); });
    ASSERT_TRUE(d.Idle());
    TakeLog();
    // (228, 12) is at the right end of the 26 px top bar. With no done button shown, it minimises
    // the foreground dialog, which sees this as WM_SIZE with SIZE_MINIMIZED.
    d.Ask({{"op", "tap"}, {"x", 228}, {"y", 12}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer minimized"}));
    EXPECT_FALSE(d.Finished()); // a dialog that does not act on it stays
    // The automation minimise reaches the dialog the same way the top-bar tap did.
    d.Ask({{"op", "minimize"}, {"window", "Full"}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer minimized"}));
    // Once SHDoneButton shows the done button, the same spot sends IDOK instead of minimising.
    d.RunOnUi([] { SHDoneButton(gOuter, SHDB_SHOW); });
    d.Ask({{"op", "tap"}, {"x", 228}, {"y", 12}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer ok"}));
    // The title part of the bar does nothing.
    d.Ask({{"op", "tap"}, {"x", 40}, {"y", 12}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(TakeLog().empty());
}

// A destroyed child's handle, a made-up value and null must each make every call fail quietly, and
// the desktop must still reach idle afterwards.
TEST(Handles, DestroyedAndUnknownWindowsAreHarmless) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    d.RunOnUi([] {
        HWND gone = GetDlgItem(gOuter, 100);
        ASSERT_TRUE(DestroyWindow(gone));
        HWND unknown = reinterpret_cast<HWND>(uintptr_t(987654));
        for (HWND h : {gone, unknown, static_cast<HWND>(nullptr)}) {
            EXPECT_FALSE(IsWindow(h));
            EXPECT_EQ(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x")), 0);
            EXPECT_FALSE(ShowWindow(h, SW_SHOW));
            EXPECT_FALSE(SetWindowPos(h, HWND_TOP, 0, 0, 1, 1, 0));
            EXPECT_FALSE(DestroyWindow(h));
            EXPECT_FALSE(EndDialog(h, 1));
            EXPECT_FALSE(SetForegroundWindow(h));
            // Null is left out here because, in Win32, null means the thread's queue for
            // PostMessage, every window for InvalidateRect, and a thread timer for SetTimer.
            if (h) {
                EXPECT_FALSE(PostMessageW(h, WM_COMMAND, 1, 0));
                EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
                EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
            }
            RECT r;
            EXPECT_FALSE(GetWindowRect(h, &r));
        }
        // The destroyed button no longer counts as the dialog's item 100.
        EXPECT_EQ(GetDlgItem(gOuter, 100), nullptr);
    });
    EXPECT_TRUE(d.Idle());
}

// Windows made and destroyed a thousand times over, every third one kept: each handle
// names its own window only, and the handle of one destroyed never reaches a later one.
TEST(Handles, AStaleHandleNeverReachesALaterWindow) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    d.RunOnUi([] {
        std::vector<HWND> kept, gone;
        std::set<HWND> seen;
        for (int i = 0; i < 1000; i++) {
            // Titles are "w" followed by 0 to 49 x's, repeating every 50 windows, so a kept
            // window's text can be rebuilt from its index. For example, i = 57 gives "w" and 7
            // x's.
            std::u16string name = u"w" + std::u16string(size_t(i % 50), u'x');
            HWND h = CreateWindowExW(0, u"STATIC", name.c_str(), WS_CHILD, 0, 0, 5, 5, gOuter,
                                     reinterpret_cast<HMENU>(INT_PTR(i)), nullptr, nullptr);
            ASSERT_NE(h, nullptr);
            // Handles must be distinct across all 1000 windows, including windows made after
            // others were destroyed.
            EXPECT_TRUE(seen.insert(h).second) << "handle given out twice";
            // The kept windows are i = 0, 3, 6, … 999, which is 334 in all, so kept[k] was made
            // with i = 3k, as the check loop below assumes.
            if (i % 3 == 0) {
                kept.push_back(h);
            } else {
                ASSERT_TRUE(DestroyWindow(h));
                gone.push_back(h);
            }
        }
        for (HWND h : gone) {
            EXPECT_FALSE(IsWindow(h));
            // A destroyed window's handle reads 0 for its id, even though a later window may reuse
            // its slot.
            EXPECT_EQ(GetWindowLongW(h, GWL_ID), 0);
        }
        for (size_t k = 0; k < kept.size(); k++) {
            int i = int(k) * 3;
            WCHAR text[64] = {};
            EXPECT_TRUE(IsWindow(kept[k]));
            EXPECT_EQ(GetWindowLongW(kept[k], GWL_ID), i);
            GetWindowTextW(kept[k], text, 64);
            EXPECT_EQ(std::u16string(text), u"w" + std::u16string(size_t(i % 50), u'x'));
            // GetDlgItem still finds each kept child by its id, with hundreds of destroyed
            // siblings made around it.
            EXPECT_EQ(GetDlgItem(gOuter, i), kept[k]);
        }
        for (HWND h : kept)
            DestroyWindow(h);
    });
    EXPECT_TRUE(d.Idle());
}

// A dialog's item is the first of its children with the id, as the id stands now: changed
// ids and destroyed children are seen at once.
TEST(Handles, DialogItemsAreFoundByTheirIdAsItStandsNow) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    d.RunOnUi([] {
        auto child = [](int id) {
            return CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 5, 5, gOuter,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        };
        // Two children share id 700; GetDlgItem returns the first one made.
        HWND first = child(700), second = child(700);
        EXPECT_EQ(GetDlgItem(gOuter, 700), first);
        // Changing GWL_ID moves the first child to 701, so id 700 now finds the second.
        SetWindowLongPtrW(first, GWL_ID, 701);
        EXPECT_EQ(GetDlgItem(gOuter, 700), second);
        EXPECT_EQ(GetDlgItem(gOuter, 701), first);
        DestroyWindow(second);
        EXPECT_EQ(GetDlgItem(gOuter, 700), nullptr);
        EXPECT_EQ(GetDlgItem(gOuter, 701), first);
        DestroyWindow(first);
        EXPECT_EQ(GetDlgItem(gOuter, 701), nullptr);
    });
    EXPECT_TRUE(d.Idle());
}

// ---- Requests that are wrong -----------------------------------------------------------

TEST(Automation, BadRequestsAreAnsweredWithAnError) {
    TestDesktop d([] { return RunOuter(&kLeft); });
    ASSERT_TRUE(d.Idle());
    // Each line is sent raw. The list covers text that is not JSON, JSON that is not an object,
    // fields of the wrong type, an unknown op, titles or ids that match nothing, a fraction where
    // an integer is wanted, a missing field, a path that cannot be written, and text after a
    // complete object.
    const char* bad[] = {
        "",
        "{",
        "[1,2]",
        "\"windows\"",
        "{\"op\":42}",
        "{\"op\":\"fly\"}",
        "{\"op\":\"controls\"}",
        "{\"op\":\"controls\",\"window\":123456}",
        "{\"op\":\"controls\",\"window\":-5}",
        "{\"op\":\"controls\",\"window\":\"No such title\"}",
        "{\"op\":\"controls\",\"window\":true}",
        "{\"op\":\"cells\",\"window\":\"Left\",\"id\":\"100\"}",
        "{\"op\":\"cells\",\"window\":\"Left\",\"id\":100}",
        "{\"op\":\"cells\",\"window\":\"Left\",\"id\":5555}",
        "{\"op\":\"tap\",\"x\":1.5,\"y\":2}",
        "{\"op\":\"tap\",\"x\":1}",
        "{\"op\":\"drag\",\"from\":[1],\"to\":[2,3]}",
        "{\"op\":\"choose\",\"window\":\"Left\",\"id\":100,\"index\":0}",
        "{\"op\":\"command\",\"window\":\"Left\",\"id\":70000}",
        "{\"op\":\"find\",\"title\":5}",
        "{\"op\":\"idle\",\"timeout_ms\":-1}",
        "{\"op\":\"screenshot\",\"path\":\"/nonexistent/dir/x.png\"}",
        "{\"op\":\"windows\"} trailing",
    };
    for (const char* line : bad) {
        // Request takes and returns raw text. Each reply must still parse as JSON, with ok false
        // and a string error.
        json r = json::parse(d.Request(line));
        EXPECT_EQ(r["ok"], false) << line;
        EXPECT_TRUE(r["error"].is_string()) << line;
    }
    // Still answering.
    EXPECT_EQ(d.Ask({{"op", "cursor"}})["cursor"], "none");
    // A find with no match is not an error: it answers with a null hwnd.
    EXPECT_EQ(d.Ask({{"op", "find"}, {"title", "Nobody"}})["hwnd"], nullptr);
}

} // namespace

namespace {

// MessageBoxW returns the button that closed the box, so the program's result is IDOK once OK is
// tapped.
int MessageBoxBody() {
    return MessageBoxW(
        nullptr,
        u"Tarnwick version does not match schedule.\n\nPlease install the most current version.",
        u"Tarnwick", MB_OK | MB_ICONERROR);
}

TEST(Screens, MessageBoxShowsCaptionTextAndOkAndEndsWithIt) {
    TestDesktop d(MessageBoxBody);
    ASSERT_TRUE(d.Idle());
    // TW_BINARY_DIR comes from the build, so the screenshot is written beside the test binaries.
    std::string path = std::string(TW_BINARY_DIR) + "/windowing_messagebox.png";
    ASSERT_TRUE(d.Ask({{"op", "screenshot"}, {"path", path}})["ok"]);
    json w = d.Ask({{"op", "windows"}});
    ASSERT_EQ(w["windows"].size(), 1u);
    EXPECT_EQ(w["windows"][0]["title"], "Tarnwick");
    json c = d.Ask({{"op", "controls"}, {"window", "Tarnwick"}});
    // The box has two controls: the message text first, then the OK button.
    ASSERT_EQ(c["controls"].size(), 2u);
    EXPECT_EQ(
        c["controls"][0]["text"],
        "Tarnwick version does not match schedule.\n\nPlease install the most current version.");
    EXPECT_EQ(c["controls"][1]["text"], "OK");
    auto r = c["controls"][1]["rect"];
    // The tap lands on the centre of OK's rect, which is given as x, y, width, height.
    d.Ask({{"op", "tap"}, {"x", int(r[0]) + int(r[2]) / 2}, {"y", int(r[1]) + int(r[3]) / 2}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Finished());
    EXPECT_EQ(d.Result(), IDOK);
}

} // namespace

namespace {

TEST(Cursor, WaitCursorShowsABusySignUntilCleared) {
    TestDesktop d([] { return RunOuter(&kFull); });
    ASSERT_TRUE(d.Idle());
    // After UpdateScreen redraws the surface, this counts pure white pixels in columns 180 to 199
    // of the top 26 rows. It reads the surface as 240 pixels to a row, so each pixel is at y * 240
    // + x. The count is 0 without the busy sign and above 20 with it.
    auto topBarRight = [&] {
        // The part of the top bar between the title and the X, where the busy sign sits.
        int white = 0;
        d.RunOnUi([&] {
            UpdateScreen();
            uint32_t* px = SurfacePixels(ScreenSurface());
            for (int y = 0; y < 26; ++y)
                for (int x = 180; x < 200; ++x)
                    white += px[y * 240 + x] == 0x00FFFFFFu;
        });
        return white;
    };
    EXPECT_EQ(d.Ask({{"op", "cursor"}})["cursor"], "none");
    EXPECT_EQ(topBarRight(), 0);
    // Setting the wait cursor makes the cursor request answer "wait" and draws the busy sign in
    // the top bar.
    d.RunOnUi([] { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); });
    EXPECT_EQ(d.Ask({{"op", "cursor"}})["cursor"], "wait");
    EXPECT_GT(topBarRight(), 20);
    std::string shot = std::string(TW_BINARY_DIR) + "/windowing_busy.png";
    EXPECT_TRUE(d.Ask({{"op", "screenshot"}, {"path", shot}})["ok"]);
    // SetCursor(nullptr) clears the busy state, so both the request and the pixel count go back to
    // none and 0.
    d.RunOnUi([] { SetCursor(nullptr); });
    EXPECT_EQ(d.Ask({{"op", "cursor"}})["cursor"], "none");
    EXPECT_EQ(topBarRight(), 0);
}

} // namespace
