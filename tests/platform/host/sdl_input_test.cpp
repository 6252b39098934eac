// What the desktop window makes of SDL's input events: keys by their virtual-key codes,
// text, the wheel at the pointer and one finger as the stylus, all at device coordinates.
#include "platform/host/sdl_desktop.h"
#include "platform/user/user.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each callback becomes one string in arrival order, so a test compares the whole sequence with a
// single EXPECT_EQ. Pointer events read "what x,y" and keys read "key down|up vk". Exposed records
// nothing, so redraw notices never show up in the sequence.
struct Recorder : tw::host::DesktopEvents {
    std::vector<std::string> seen;
    void StylusDown(int x, int y) override { Add("down", x, y); }
    void StylusMove(int x, int y) override { Add("move", x, y); }
    void StylusUp(int x, int y) override { Add("up", x, y); }
    void Key(unsigned vk, bool down) override {
        seen.push_back(std::string(down ? "key down " : "key up ") + std::to_string(vk));
    }
    void Text(const char* utf8) override { seen.push_back(std::string("text ") + utf8); }
    void Wheel(int x, int y, int notches) override {
        Add("wheel " + std::to_string(notches), x, y);
    }
    void Hover(int x, int y) override { Add("hover", x, y); }
    void CloseRequested() override { seen.push_back("close"); }
    void Exposed() override {}
    void Add(const std::string& what, int x, int y) {
        seen.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

class SdlInput : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // A 240 x 320 device at scale 2, so every window coordinate used below halves to its
        // device coordinate: mouse 100,60 arrives as 50,30.
        ASSERT_TRUE(window.Open(240, 320, 2, &error)) << error;
        // Drops whatever opening the window queued, so the recorder sees only the events a test
        // pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Queues every event first and then makes one Wait with a zero timeout, so the expectations
    // depend on that single call handling all of them in order.
    std::vector<std::string> Feed(std::vector<SDL_Event> events) {
        for (SDL_Event& e : events)
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        Recorder r;
        window.Wait(0, &r);
        return r.seen;
    }
    // Only the keycode is set; the scancode, modifiers and repeat flag stay zero.
    static SDL_Event KeyEvent(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        return e;
    }
    // Finger positions are fractions of the window, 0 to 1 on each axis, not pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    tw::host::SdlDesktop window;
};

// The expected list shows the mapping: LCTRL gives 17, TAB 9, PAGEDOWN 34, q 81, F10 121 and
// KP_ENTER 13. CAPSLOCK gives nothing, and the RALT release is dropped because no press was seen.
// The RCTRL release comes out as "key up 17" because 17 is held from the LCTRL press.
TEST_F(SdlInput, KeysBecomeVirtualKeysAndOnlyKeysPressedHereAreReleased) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Written into the event's fixed text buffer; the same bytes must come back unchanged as the
    // Text argument.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");
    auto seen = Feed({KeyEvent(SDL_KEYDOWN, SDLK_LCTRL), KeyEvent(SDL_KEYDOWN, SDLK_TAB),
                      KeyEvent(SDL_KEYUP, SDLK_TAB), KeyEvent(SDL_KEYDOWN, SDLK_PAGEDOWN),
                      KeyEvent(SDL_KEYDOWN, SDLK_q), KeyEvent(SDL_KEYDOWN, SDLK_F10),
                      KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), KeyEvent(SDL_KEYDOWN, SDLK_CAPSLOCK),
                      KeyEvent(SDL_KEYUP, SDLK_RALT), // pressed before the window had the keys
                      KeyEvent(SDL_KEYUP, SDLK_RCTRL), text});
    EXPECT_EQ(seen, (std::vector<std::string>{"key down 17", "key down 9", "key up 9",
                                              "key down 34", "key down 81", "key down 121",
                                              "key down 13", "key up 17", "text \xC3\xA9"}));
}

TEST_F(SdlInput, OneFingerIsTheStylusAtTheScaledPoint) {
    auto seen =
        Feed({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
              Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), // a second finger is not looked at
              Finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f), Finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f),
              Finger(SDL_FINGERUP, 8, 0.2f, 0.2f), Finger(SDL_FINGERUP, 7, 1.0f, 1.0f)});
    // 0.5 x 240 = 120 and 0.25 x 320 = 80. 0.75 x 240 = 180 and 0.5 x 320 = 160. The lift at
    // 1.0,1.0 lands on the last pixel, 239,319, not on 240,320. Every event of finger 8 is absent.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 120,80", "move 180,160", "up 239,319"}));
}

// A mouse moving with no button held hovers; held, it is the stylus moving; leaving the
// window ends the hover.
TEST_F(SdlInput, AMouseHoversUntilItsButtonIsHeldOrItLeaves) {
    // Mouse coordinates are window pixels, so at scale 2 each one halves to a device coordinate.
    auto motion = [](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    };
    auto button = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    };
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    // The button events fall on the same points as the motions around them, so each down or up
    // reports the spot where the pointer already was.
    auto seen = Feed({motion(100, 60), button(SDL_MOUSEBUTTONDOWN, 100, 60), motion(120, 80),
                      button(SDL_MOUSEBUTTONUP, 120, 80), motion(140, 100), leave});
    // After the button is released, motion hovers again (140,100 gives 70,50). Leaving the window
    // reports a hover at -1,-1.
    EXPECT_EQ(seen, (std::vector<std::string>{"hover 50,30", "down 50,30", "move 60,40", "up 60,40",
                                              "hover 70,50", "hover -1,-1"}));
}

// Only the number of notches and its sign are checked; the pointer position that follows in each
// string is not compared.
TEST_F(SdlInput, TheWheelTurnsAtThePointerTheWayTheUserTurnedIt) {
    SDL_Event down{}, flipped{};
    down.type = flipped.type = SDL_MOUSEWHEEL;
    down.wheel.y = -2;
    flipped.wheel.y = -1;
    // With the flipped direction the sign is reversed, so -1 arrives as 1, while the unflipped -2
    // stays -2.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    auto seen = Feed({down, flipped});
    ASSERT_EQ(seen.size(), 2u);
    // rfind at position 0 returning 0 means seen[0] begins with the given text.
    EXPECT_EQ(seen[0].rfind("wheel -2 ", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("wheel 1 ", 0), 0u) << seen[1];
}

} // namespace
