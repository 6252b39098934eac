// The desktop window's placement of the device's screen: where it lies in a window of any
// size, how a window point maps back to the stylus, which scale the window first takes, and
// what is drawn into the window's pixels.
#include "platform/host/sdl_desktop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

using tw::host::DrawScreen;
using tw::host::FittingScale;
using tw::host::PlaceScreen;
using tw::host::ScreenPlacement;
using tw::host::WindowToScreen;

namespace {

constexpr int kW = 240, kH = 320;

TEST(WindowScale, PlacesTheScreenWithItsAspectKept) {
    struct Case {
        int windowW, windowH;
        ScreenPlacement expected;
    } cases[] = {
        {480, 640, {0, 0, 480, 640, true}},       // the first window at scale 2
        {720, 960, {0, 0, 720, 960, true}},       // resized to scale 3 exactly
        {730, 970, {5, 5, 720, 960, true}},       // a few pixels over: still whole, centred
        {800, 800, {100, 0, 600, 800, false}},    // scale 2 would lose a fifth: smooth
        {1920, 1080, {555, 0, 810, 1080, false}}, // full screen on a 1080 display
        {960, 640, {240, 0, 480, 640, true}},     // wide: bars left and right
        {480, 900, {0, 130, 480, 640, true}},     // tall: bars above and below
        {200, 200, {25, 0, 150, 200, false}},     // smaller than the device: smooth
    };
    for (const Case& c : cases) {
        ScreenPlacement p = PlaceScreen(c.windowW, c.windowH, kW, kH);
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        EXPECT_EQ(p.whole, c.expected.whole);
    }
}

TEST(WindowScale, WindowPointsMapToTheDevicePointUnderThem) {
    ScreenPlacement three = PlaceScreen(720, 960, kW, kH);
    ScreenPlacement barred = PlaceScreen(800, 800, kW, kH); // 600 x 800 at x 100
    struct Case {
        const ScreenPlacement* place;
        int wx, wy, x, y;
    } cases[] = {
        {&three, 0, 0, 0, 0},
        {&three, 3 * 200 + 2, 3 * 300 + 2, 200, 300}, // any of a device pixel's 9 window pixels
        {&three, 719, 959, 239, 319},
        {&barred, 100, 0, 0, 0},       // the screen's corner
        {&barred, 99, 400, 0, 160},    // in the left bar: held to the screen's edge
        {&barred, 799, 400, 239, 160}, // in the right bar
        {&barred, 100 + 250, 400, 100, 160},
        {&barred, -50, -50, 0, 0}, // outside the window while the stylus is held down
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        WindowToScreen(*c.place, kW, kH, c.wx, c.wy, &x, &y);
        EXPECT_EQ(x, c.x) << c.wx << "," << c.wy;
        EXPECT_EQ(y, c.y) << c.wx << "," << c.wy;
    }
}

TEST(WindowScale, FirstScaleFitsEightyFivePercentOfTheUsableDisplay) {
    struct Case {
        int usableW, usableH, scale;
    } cases[] = {
        {1920, 1080, 2}, {1920, 1040, 2}, {3840, 2160, 5}, {3840, 2112, 5}, {2560, 1440, 3},
        {800, 800, 2},   {1024, 600, 1},  {640, 480, 1},   {300, 2000, 1}, // narrow: width decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittingScale(c.usableW, c.usableH, kW, kH), c.scale)
            << c.usableW << "x" << c.usableH;
}

// A window surface with the screen drawn into it: the screen where its placement says, the
// bars in their colour, whole scales pixel for pixel.
TEST(WindowScale, DrawsTheScreenAndTheBars) {
    std::vector<uint32_t> screen(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            screen[size_t(y) * kW + x] = (x + y) % 2 ? 0x00E06000 : 0x00FFFFFF;
    struct Case {
        int windowW, windowH;
    } cases[] = {{730, 970}, {800, 800}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
        SDL_Surface* out =
            SDL_CreateRGBSurfaceWithFormat(0, c.windowW, c.windowH, 32, SDL_PIXELFORMAT_RGB888);
        ASSERT_NE(out, nullptr);
        SDL_FillRect(out, nullptr, 0x123456);
        ScreenPlacement p = PlaceScreen(c.windowW, c.windowH, kW, kH);
        DrawScreen(out, screen.data(), kW, kH, p, 0x000000);
        auto at = [&](int x, int y) {
            return static_cast<uint32_t*>(out->pixels)[size_t(y) * out->pitch / 4 + x] & 0xFFFFFF;
        };
        int untouched = 0, outsideBlack = 0;
        for (int y = 0; y < c.windowH; ++y) {
            for (int x = 0; x < c.windowW; ++x) {
                bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                untouched += at(x, y) == 0x123456;
                outsideBlack += !inside && at(x, y) == 0;
                if (!inside)
                    continue;
                if (p.whole) {
                    int s = p.width / kW;
                    ASSERT_EQ(at(x, y), screen[size_t((y - p.y) / s) * kW + (x - p.x) / s])
                        << x << "," << y;
                }
            }
        }
        EXPECT_EQ(untouched, 0);
        EXPECT_EQ(outsideBlack, c.windowW * c.windowH - p.width * p.height);
        SDL_FreeSurface(out);
    }
}

} // namespace
