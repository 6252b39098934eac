// Window frames on the screen: a template gives the client area and each frame style puts
// its edge (and caption) round it, in the pixels the user sees; a caption shows whether its
// window is the foreground one, and its X closes the window as Cancel would.
#include "tests/support/test_desktop.h"
#include "tests/support/event_log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using nlohmann::json;

namespace {

using eventlog::Log;
using eventlog::TakeLog;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kFace = 0xD6D3CE, kShadow = 0x808080;
constexpr uint32_t kActive = 0x00246B, kInactive = 0x808080;

const DLGITEMTEMPLATEW kNoItems[] = {
    {u"STATIC", u"", 0xFFFF, 0, 0, 0, 0, 1, 1},
};
// A child with a modal frame, as the calendars' month calendar has.
const DLGITEMTEMPLATEW kFramedChild[] = {
    {u"STATIC", u"", 100, WS_VISIBLE, WS_EX_DLGMODALFRAME, 10, 10, 40, 20},
};

// 100 x 60 units at 20, 20: the client area is 150 x 96 px at (30, 26 + 32).
DLGTEMPLATEW Template(DWORD style, const DLGITEMTEMPLATEW* items = kNoItems) {
    return DLGTEMPLATEW{DWORD(WS_POPUP | DS_SETFONT) | style,
                        0,
                        20,
                        20,
                        100,
                        60,
                        u"Framed",
                        8,
                        u"MS Sans Serif",
                        items,
                        1};
}
constexpr RECT kClient{30, 58, 180, 154};

DLGTEMPLATEW gTemplate;
INT_PTR CALLBACK_Framed(HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        Log("cancel");
        EndDialog(hwnd, IDCANCEL);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}
int RunFramed() {
    return int(DialogBoxIndirectParamW(nullptr, &gTemplate, nullptr, CALLBACK_Framed, 0));
}

uint32_t Pixel(TestDesktop& d, int x, int y) {
    uint32_t p = 0;
    d.RunOnUi([&] {
        UpdateScreen();
        Surface* s = ScreenSurface();
        p = SurfacePixels(s)[y * SurfaceWidth(s) + x] & 0xFFFFFF;
    });
    return p;
}

json WindowRect(TestDesktop& d) {
    json all = d.AskOk({{"op", "windows"}});
    for (const json& w : all["windows"])
        if (w["title"] == "Framed")
            return w["rect"];
    return json();
}

TEST(Frames, EachStyleDrawsItsEdgeRoundTheTemplatesClientArea) {
    struct Case {
        const char* what;
        DWORD style;
        int edge, caption;           // widths outside the client area
        std::vector<uint32_t> rings; // the edge's pixels, outermost first
    } cases[] = {
        {"no frame", 0, 0, 0, {}},
        {"border", WS_BORDER, 1, 0, {kBlack}},
        {"modal frame", DS_MODALFRAME, 3, 0, {kBlack, kFace, kShadow}},
        {"dialog frame", WS_DLGFRAME, 3, 0, {kBlack, kFace, kShadow}},
        {"caption", WS_CAPTION, 3, 18, {kBlack, kFace, kShadow}},
        {"caption and modal frame", WS_CAPTION | DS_MODALFRAME, 3, 18, {kBlack, kFace, kShadow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gTemplate = Template(c.style);
        TestDesktop d(RunFramed);
        ASSERT_TRUE(d.Idle());
        RECT w{kClient.left - c.edge, kClient.top - c.edge - c.caption, kClient.right + c.edge,
               kClient.bottom + c.edge};
        EXPECT_EQ(WindowRect(d), json::array({w.left, w.top, w.right - w.left, w.bottom - w.top}));
        // Down the middle of the left edge and along the middle of the bottom edge.
        int midY = (kClient.top + kClient.bottom) / 2, midX = (kClient.left + kClient.right) / 2;
        for (size_t i = 0; i < c.rings.size(); i++) {
            EXPECT_EQ(Pixel(d, int(w.left + i), midY), c.rings[i]) << "left, ring " << i;
            EXPECT_EQ(Pixel(d, int(w.right - 1 - i), midY), c.rings[i]) << "right, ring " << i;
            EXPECT_EQ(Pixel(d, midX, int(w.bottom - 1 - i)), c.rings[i]) << "bottom, ring " << i;
            EXPECT_EQ(Pixel(d, midX, int(w.top + i)), c.rings[i]) << "top, ring " << i;
        }
        // The client area is the dialog's own white; outside the window, the desk's.
        EXPECT_EQ(Pixel(d, kClient.left, midY), kWhite);
        EXPECT_EQ(Pixel(d, kClient.right - 1, kClient.bottom - 1), kWhite);
        if (c.caption) { // the caption of the foreground window, beyond its title
            EXPECT_EQ(Pixel(d, kClient.right - 4, kClient.top - c.caption / 2), kActive);
        }
    }
}

TEST(Frames, AChildsModalFrameLiesInsideItsPlace) {
    gTemplate = Template(0, kFramedChild);
    TestDesktop d(RunFramed);
    ASSERT_TRUE(d.Idle());
    // 10, 10 units into the client area: (15, 16); 40 x 20 units: 60 x 32 px.
    json c = d.AskOk({{"op", "controls"}, {"window", "Framed"}})["controls"][0];
    EXPECT_EQ(c["rect"], json::array({kClient.left + 15, kClient.top + 16, 60, 32}));
    int x = kClient.left + 15, y = kClient.top + 16 + 16;
    EXPECT_EQ(Pixel(d, x, y), kBlack);
    EXPECT_EQ(Pixel(d, x + 1, y), kFace);
    EXPECT_EQ(Pixel(d, x + 2, y), kShadow);
    EXPECT_EQ(Pixel(d, x + 3, y), kWhite);
}

// A second window in front: the caption behind turns grey; the X of a caption with a system
// menu closes its window as Cancel does, a tap elsewhere on the frame does nothing.

TEST(Frames, TheCaptionShowsTheForegroundAndItsXCloses) {
    gTemplate = Template(WS_CAPTION | WS_SYSMENU);
    TestDesktop d(RunFramed);
    ASSERT_TRUE(d.Idle());
    int capY = kClient.top - 9, closeX = kClient.right - 9;
    EXPECT_EQ(Pixel(d, kClient.left + 80, capY), kActive);
    // The X: white strokes crossing in the middle of the caption's last square.
    EXPECT_EQ(Pixel(d, closeX, capY), kWhite);
    // Another window comes to the front (not over the caption).
    HWND other = nullptr;
    d.RunOnUi([&] {
        other = CreateWindowExW(0, u"Dialog", u"Other", WS_POPUP | WS_VISIBLE, 0, 200, 40, 40,
                                nullptr, nullptr, nullptr, nullptr);
    });
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(Pixel(d, kClient.left + 80, capY), kInactive);
    d.RunOnUi([&] { DestroyWindow(other); });
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(Pixel(d, kClient.left + 80, capY), kActive);
    TakeLog();
    // A tap on the caption beside the X, and one on the edge: nothing.
    d.AskOk({{"op", "tap"}, {"x", closeX - 30}, {"y", capY}});
    d.AskOk({{"op", "tap"}, {"x", kClient.left - 2}, {"y", capY + 40}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(d.Finished());
    // Down on the X and lifted beside it: nothing; a tap on it: Cancel.
    d.AskOk({{"op", "drag"}, {"from", {closeX, capY}}, {"to", {closeX - 30, capY}}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(TakeLog().empty());
    d.AskOk({{"op", "tap"}, {"x", closeX}, {"y", capY}});
    ASSERT_TRUE(d.Idle());
    EXPECT_EQ(TakeLog(), (eventlog::Lines{"cancel"}));
    EXPECT_TRUE(d.Finished());
    EXPECT_EQ(d.Result(), IDCANCEL);
}

// A message box: its caption in its own title bar, its edge round it, in the middle of the
// work area.
TEST(Frames, AMessageBoxHasItsCaptionAndEdge) {
    TestDesktop d(
        [] { return MessageBoxW(nullptr, u"Something failed.", u"Tarnwick", MB_ICONERROR); });
    ASSERT_TRUE(d.Idle());
    json all = d.AskOk({{"op", "windows"}});
    ASSERT_EQ(all["windows"].size(), 1u);
    json r = all["windows"][0]["rect"];
    int x = r[0], y = r[1], width = r[2], height = r[3];
    EXPECT_EQ(width, 224);
    EXPECT_EQ(x, (240 - 224) / 2);
    EXPECT_EQ(y, 26 + (268 - height) / 2);
    EXPECT_EQ(Pixel(d, x, y + height / 2), kBlack);
    EXPECT_EQ(Pixel(d, x + 2, y + height / 2), kShadow);
    EXPECT_EQ(Pixel(d, x + width / 2, y + height - 1), kBlack);
    EXPECT_EQ(Pixel(d, x + width - 8, y + 3 + 9), kActive); // the caption, right of its title
    EXPECT_EQ(Pixel(d, x + width / 2, y + 3 + 18), kWhite); // the client area below it
    d.AskOk({{"op", "key"}, {"key", "enter"}});
    ASSERT_TRUE(d.Idle());
    EXPECT_TRUE(d.Finished());
}

} // namespace
