// The desktop window: an SDL2 window of any size that shows the device's 240 x 320 screen
// through the window surface, scaled to fit with its aspect kept (bars around it), by a
// whole factor (nearest neighbour, so pixels stay crisp) when that fills the window and
// smoothly otherwise; it turns the mouse and touch into the stylus through the same
// placement and passes on the keyboard and the wheel. F11 toggles full screen. With
// SDL_VIDEODRIVER=offscreen or dummy there is no display and everything else works the same.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace tw::host {

// What the desktop window reports, on the UI thread, in device coordinates.
struct DesktopEvents {
    virtual ~DesktopEvents() = default;
    virtual void StylusDown(int x, int y) = 0;
    virtual void StylusMove(int x, int y) = 0;
    virtual void StylusUp(int x, int y) = 0;
    // A key by its virtual-key code, typed text (UTF-8), the wheel at a device point.
    virtual void Key(unsigned vk, bool down) = 0;
    virtual void Text(const char* utf8) = 0;
    virtual void Wheel(int x, int y, int notches) = 0;
    // The mouse moved with no button held (the stylus never does); (-1, -1): it left the
    // window.
    virtual void Hover(int x, int y) = 0;
    virtual void CloseRequested() = 0; // the user closed the desktop window
    virtual void Exposed() = 0;        // the window needs the screen shown again
    virtual void FocusChanged(bool focused) { (void)focused; } // the display's keyboard focus
};

// Where the device's screen lies in a window (window pixels) and how it is drawn there.
struct ScreenPlacement {
    int x = 0, y = 0, width = 0, height = 0;
    bool whole = true; // a whole-number scale (nearest neighbour); otherwise smooth
};
// The largest placement of a screenW x screenH screen in a windowW x windowH window with
// the aspect kept and centred; a whole scale when it comes within 5 % of that size.
ScreenPlacement PlaceScreen(int windowW, int windowH, int screenW, int screenH);
// The device point under window point (wx, wy), clamped to the screen: the stylus, the
// wheel and touches all map through this.
void WindowToScreen(const ScreenPlacement& place, int screenW, int screenH, int wx, int wy, int* x,
                    int* y);
// Draws the screen (0x00RRGGBB rows of width pixels) into a 32-bit surface at its
// placement, and fills the rest of the surface with barColor.
void DrawScreen(SDL_Surface* out, const uint32_t* pixels, int width, int height,
                const ScreenPlacement& place, uint32_t barColor);

// The first window scale: TARNWICK_SCALE when it holds a whole number from 1 to 8 (a value
// that cannot be used is reported on stderr), else 0, which asks for the largest whole
// scale whose window fits into 85 % of the display's usable height.
int DesktopScale();
// That largest scale for a usable display area (at least 1).
int FittingScale(int usableW, int usableH, int screenW, int screenH);

class SdlDesktop {
  public:
    ~SdlDesktop();
    // Opens the window at width x height device pixels times scale (0: the largest whole
    // scale that fits the display); it stays hidden until the first screen is presented.
    bool Open(int width, int height, int scale, std::string* error);
    bool IsOpen() const { return window_ != nullptr; }
    // Whether input can arrive at all: a window on a real display, not offscreen.
    bool WaitsForInput() const { return window_ != nullptr && realDisplay_; }
    // Shows the screen (0x00RRGGBB rows of width pixels).
    void Present(const uint32_t* pixels, int width, int height);
    void SetTitle(const std::string& utf8);
    void SetWaitCursor(bool wait);
    void Raise();
    // The program goes to the background: the window is minimised, the program runs on.
    void Minimize();
    // Drops every queued event (for a window that does not WaitsForInput, whose events
    // nobody reads).
    void DropEvents();
    // The window's icon: size x size pixels, 0xAARRGGBB.
    void SetIcon(const uint32_t* argb, int size);
    void ToggleFullScreen();
    // Waits up to timeoutMs (< 0: until something happens) for input or a Wake, then
    // handles every event that is queued. Only for a window that WaitsForInput.
    void Wait(int timeoutMs, DesktopEvents* events);
    // Any thread: ends a Wait that is in progress (or the next one) at once.
    static void Wake();
    void Close();

    // Device coordinates of a point in the window (clamped to the screen).
    void ToDevice(int wx, int wy, int* x, int* y) const;
    // The reverse, for a rectangle of the device's screen: where it lies in the window, or
    // on the display (display true); false without a window.
    bool FromDevice(int x, int y, int w, int h, bool display, int out[4]) const;
    // Whether the window has the display's keyboard focus.
    bool HasFocus() const;
    int Scale() const { return scale_; } // the scale the window opened with

  private:
    void Handle(const SDL_Event& e, DesktopEvents* events);
    void ReleaseKeys(DesktopEvents* events);

    SDL_Window* window_ = nullptr;
    SDL_Cursor* waitCursor_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    bool stylusDown_ = false;
    bool fingerDown_ = false;
    long long finger_ = 0;    // the finger that holds the stylus
    bool keysDown_[256] = {}; // virtual keys pressed in this window and not yet released
    bool realDisplay_ = false;
    bool shown_ = false;
    std::string title_;
};

} // namespace tw::host
