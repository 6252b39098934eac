// What assistive technology hears of the window system: changes gathered while messages are
// handled and told together once the loop is idle (a list rebuilt row by row is one change,
// the focus passing through controls one), and the texts that windows draw.
#include "tests/support/test_desktop.h"
#include "platform/user/commctrl.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

HWND gMain;

const DLGITEMTEMPLATEW kItems[] = {
    {u"BUTTON", u"One", 100, WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 40, 15},
    {u"BUTTON", u"Two", 101, WS_VISIBLE | WS_TABSTOP, 0, 60, 10, 40, 15},
    {WC_LISTVIEWW, u"", 102, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT, 0, 10, 40, 140, 80},
    {u"STATIC", u"placeholder", 103, WS_VISIBLE | SS_LEFT, 0, 10, 130, 140, 10},
};
const DLGTEMPLATEW kMain = {WS_POPUP | DS_SETFONT, 0,      0, 0, 162, 167, u"Main", 8,
                            u"MS Sans Serif",      kItems, 4};

// The label's text as its parent paints it, and how many rows command 1 fills in.
std::u16string gPainted = u"                Final Standings ";
int gRows = 40;

INT_PTR MainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_INITDIALOG: {
            gMain = hwnd;
            LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Game"), 0, 0};
            SendDlgItemMessageW(hwnd, 102, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            // The label is painted by its parent, as the standings title is.
            auto dc = reinterpret_cast<HDC>(wp);
            RECT r;
            GetClientRect(reinterpret_cast<HWND>(lp), &r);
            PAINTSTRUCT ps;
            HDC own = BeginPaint(reinterpret_cast<HWND>(lp), &ps);
            DrawTextW(own, gPainted.c_str(), -1, &r, DT_SINGLELINE);
            EndPaint(reinterpret_cast<HWND>(lp), &ps);
            (void)dc;
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        }
        case WM_COMMAND:
            if (LOWORD(wp) == 1) {
                // The rows rebuilt one by one, as the program's views are.
                HWND list = GetDlgItem(hwnd, 102);
                SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
                for (int i = 0; i < gRows; ++i) {
                    LVITEMW it{LVIF_TEXT, i, 0, 0, 0, const_cast<LPWSTR>(u"Flyers @ Bruins"),
                               0,         0, 0};
                    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
                }
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// What the hooks heard, batch by batch.
struct Recorder : AccessibilityHooks {
    std::mutex mutex;
    std::vector<std::vector<AccessEvent>> batches;
    void Changed(const std::vector<AccessEvent>& events) override {
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(events);
    }
    std::vector<AccessEvent> All() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<AccessEvent> all;
        for (auto& b : batches)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        batches.clear();
    }
};

int RunMain() {
    InitCommonControls();
    return int(DialogBoxIndirectParamW(nullptr, &kMain, nullptr, MainProc, 0));
}

class Access : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(desk.Idle());
        desk.RunOnUi([&] { SetAccessibilityHooks(&heard); });
    }
    void TearDown() override {
        desk.RunOnUi([&] { SetAccessibilityHooks(nullptr); });
    }
    int Count(AccessChange change, HWND hwnd) {
        int n = 0;
        for (const AccessEvent& e : heard.All())
            n += e.change == change && e.hwnd == hwnd;
        return n;
    }
    HWND Item(int id) {
        HWND h = nullptr;
        desk.RunOnUi([&] { h = GetDlgItem(gMain, id); });
        return h;
    }

    TestDesktop desk{RunMain};
    Recorder heard;
};

TEST_F(Access, AListRebuiltRowByRowIsOneChange) {
    desk.AskOk({{"op", "command"}, {"window", "Main"}, {"id", 1}});
    ASSERT_TRUE(desk.Idle());
    EXPECT_EQ(Count(AccessChange::Items, Item(102)), 1);
    EXPECT_EQ(heard.batches.size(), 1u);
}

TEST_F(Access, OnlyWhereTheFocusEndsIsTold) {
    // Tab, Tab, Tab: from the first button through the second to the list.
    for (int i = 0; i < 2; ++i)
        desk.AskOk({{"op", "key"}, {"key", "tab"}});
    desk.RunOnUi([&] { SetFocus(GetDlgItem(gMain, 100)); });
    desk.RunOnUi([&] { SetFocus(GetDlgItem(gMain, 102)); });
    ASSERT_TRUE(desk.Idle());
    std::vector<AccessEvent> all = heard.All();
    // Each batch tells the focus once, and the last one where it is now.
    for (auto& batch : heard.batches) {
        int focus = 0;
        for (auto& e : batch)
            focus += e.change == AccessChange::Focus;
        EXPECT_LE(focus, 1);
    }
    HWND last = nullptr;
    for (auto& e : all)
        if (e.change == AccessChange::Focus)
            last = e.hwnd;
    EXPECT_EQ(last, Item(102));
}

TEST_F(Access, AWindowMadeAndDestroyedUnheardIsNeverTold) {
    HWND made = nullptr, kept = nullptr;
    desk.RunOnUi([&] {
        made = CreateWindowExW(0, u"STATIC", u"brief", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, gMain,
                               nullptr, nullptr, nullptr);
        SetWindowTextW(made, u"renamed");
        DestroyWindow(made);
        kept = CreateWindowExW(0, u"STATIC", u"kept", WS_CHILD, 0, 0, 10, 10, gMain, nullptr,
                               nullptr, nullptr);
    });
    ASSERT_TRUE(desk.Idle());
    for (const AccessEvent& e : heard.All())
        EXPECT_NE(e.hwnd, made);
    EXPECT_EQ(Count(AccessChange::Created, kept), 1);
    heard.Clear();
    desk.RunOnUi([&] { DestroyWindow(kept); });
    ASSERT_TRUE(desk.Idle());
    EXPECT_EQ(Count(AccessChange::Destroyed, kept), 1);
}

TEST_F(Access, ALabelPaintedByItsParentShowsTheTextDrawn) {
    HWND label = Item(103);
    std::u16string shown;
    desk.RunOnUi([&] { shown = DrawnText(label); });
    EXPECT_EQ(shown, u"Final Standings"); // blanks at the ends dropped
    // A new text painted is a change of name; the same text painted again is none.
    desk.RunOnUi([&] {
        gPainted = u"      03/01/2004";
        InvalidateRect(label, nullptr, TRUE);
    });
    ASSERT_TRUE(desk.Idle());
    desk.RunOnUi([&] { shown = DrawnText(label); });
    EXPECT_EQ(shown, u"03/01/2004");
    EXPECT_EQ(Count(AccessChange::Name, label), 1);
    desk.RunOnUi([&] { InvalidateRect(label, nullptr, TRUE); });
    ASSERT_TRUE(desk.Idle());
    EXPECT_EQ(Count(AccessChange::Name, label), 1);
}

TEST_F(Access, NothingIsGatheredWhileNoHooksListen) {
    desk.RunOnUi([&] { SetAccessibilityHooks(nullptr); });
    desk.AskOk({{"op", "command"}, {"window", "Main"}, {"id", 1}});
    ASSERT_TRUE(desk.Idle());
    desk.RunOnUi([&] { SetAccessibilityHooks(&heard); });
    ASSERT_TRUE(desk.Idle());
    EXPECT_TRUE(heard.All().empty());
}

TEST_F(Access, AGivenNameStandsForTheText) {
    HWND one = Item(100);
    std::u16string name;
    desk.RunOnUi([&] {
        SetAccessibleNameTW(one, u"Previous day");
        name = AccessibleNameTW(one);
    });
    EXPECT_EQ(name, u"Previous day");
    ASSERT_TRUE(desk.Idle());
    EXPECT_EQ(Count(AccessChange::Name, one), 1);
}

} // namespace
