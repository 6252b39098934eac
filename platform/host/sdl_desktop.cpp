#include "platform/host/sdl_desktop.h"

#include "platform/user/user.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::host {

namespace {

std::atomic<Uint32> wakeEvent{0};

// The customary virtual-key code of a key, 0 for keys the program has no use for.
unsigned VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return unsigned('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return unsigned('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return unsigned(VK_F1 + (k - SDLK_F1));
    switch (k) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        default: return 0;
    }
}

// Around the screen when the window's shape differs from it: the handheld's black case.
constexpr uint32_t kBarColor = 0x000000;

} // namespace

int DesktopScale() {
    const char* text = std::getenv("TARNWICK_SCALE");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end || v < 1 || v > 8) {
        std::fprintf(stderr,
                     "tarnwick: TARNWICK_SCALE=%s is not a whole number from 1 to 8; the window "
                     "takes the largest scale that fits the display\n",
                     text);
        return 0;
    }
    return static_cast<int>(v);
}

int FittingScale(int usableW, int usableH, int screenW, int screenH) {
    int s = 1;
    while ((s + 1) * screenH * 100 <= usableH * 85 && (s + 1) * screenW * 100 <= usableW * 85)
        ++s;
    return s;
}

ScreenPlacement PlaceScreen(int windowW, int windowH, int screenW, int screenH) {
    ScreenPlacement p;
    if (windowW <= 0 || windowH <= 0 || screenW <= 0 || screenH <= 0)
        return p;
    // The largest size with the screen's aspect: limited by the width or by the height.
    int w = windowW, h = static_cast<int>(static_cast<long long>(windowW) * screenH / screenW);
    if (h > windowH) {
        h = windowH;
        w = static_cast<int>(static_cast<long long>(windowH) * screenW / screenH);
    }
    int s = std::min(windowW / screenW, windowH / screenH);
    // A whole scale keeps every device pixel square and sharp; it is taken when it loses
    // less than a 20th of the size that would fit.
    p.whole = s >= 1 && s * screenW * 20 >= w * 19;
    if (p.whole) {
        w = s * screenW;
        h = s * screenH;
    }
    p.width = std::max(1, w);
    p.height = std::max(1, h);
    p.x = (windowW - p.width) / 2;
    p.y = (windowH - p.height) / 2;
    return p;
}

void WindowToScreen(const ScreenPlacement& place, int screenW, int screenH, int wx, int wy, int* x,
                    int* y) {
    int w = std::max(1, place.width), h = std::max(1, place.height);
    long long dx = static_cast<long long>(wx - place.x) * screenW;
    long long dy = static_cast<long long>(wy - place.y) * screenH;
    // Floor division: a point left of or above the screen stays outside until clamped.
    long long fx = dx >= 0 ? dx / w : -((-dx + w - 1) / w);
    long long fy = dy >= 0 ? dy / h : -((-dy + h - 1) / h);
    *x = static_cast<int>(std::clamp<long long>(fx, 0, screenW - 1));
    *y = static_cast<int>(std::clamp<long long>(fy, 0, screenH - 1));
}

namespace {
// One row of the screen, each pixel repeated S times and made opaque.
template <int S> void WidenRow(uint32_t* out, const uint32_t* in, int w) {
    for (int x = 0; x < w; ++x)
        for (int k = 0; k < S; ++k)
            out[x * S + k] = in[x] | 0xFF000000u;
}
} // namespace

void DrawScreen(SDL_Surface* out, const uint32_t* pixels, int width, int height,
                const ScreenPlacement& place, uint32_t barColor) {
    if (!out || !pixels || place.width <= 0 || place.height <= 0)
        return;
    Uint32 f = out->format->format;
    Uint32 bar =
        SDL_MapRGB(out->format, (barColor >> 16) & 0xFF, (barColor >> 8) & 0xFF, barColor & 0xFF);
    // The bars: the four bands around the screen.
    SDL_Rect bands[4] = {
        {0, 0, out->w, place.y},
        {0, place.y + place.height, out->w, out->h - place.y - place.height},
        {0, place.y, place.x, place.height},
        {place.x + place.width, place.y, out->w - place.x - place.width, place.height}};
    for (const SDL_Rect& b : bands)
        if (b.w > 0 && b.h > 0)
            SDL_FillRect(out, &b, bar);
    SDL_Rect dst{place.x, place.y, place.width, place.height};
    bool native = f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888;
    if (native && place.whole) {
        // The screen's own layout: a whole-factor nearest-neighbour copy, row by row.
        int s = place.width / width;
        int w = std::min(width, (out->w - place.x) / s);
        int h = std::min(height, (out->h - place.y) / s);
        if (SDL_MUSTLOCK(out))
            SDL_LockSurface(out);
        auto* origin = static_cast<uint8_t*>(out->pixels) +
                       static_cast<size_t>(place.y) * out->pitch + static_cast<size_t>(place.x) * 4;
        for (int y = 0; y < h; ++y) {
            const uint32_t* src = pixels + static_cast<size_t>(y) * width;
            auto* first =
                reinterpret_cast<uint32_t*>(origin + static_cast<size_t>(y) * s * out->pitch);
            switch (s) { // the usual scales with the factor known, so the loop is vectorised
                case 1: WidenRow<1>(first, src, w); break;
                case 2: WidenRow<2>(first, src, w); break;
                case 3: WidenRow<3>(first, src, w); break;
                default:
                    for (int x = 0; x < w; ++x)
                        for (int k = 0; k < s; ++k)
                            first[x * s + k] = src[x] | 0xFF000000u;
            }
            for (int k = 1; k < s; ++k)
                std::memcpy(static_cast<uint8_t*>(static_cast<void*>(first)) + k * out->pitch,
                            first, static_cast<size_t>(w) * s * 4);
        }
        if (SDL_MUSTLOCK(out))
            SDL_UnlockSurface(out);
        return;
    }
    // The screen as a surface of the window's own layout, so SDL scales without converting.
    SDL_Surface* in =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                           width * 4, native ? f : Uint32(SDL_PIXELFORMAT_RGB888));
    if (!in)
        return;
    SDL_SetSurfaceBlendMode(in, SDL_BLENDMODE_NONE);
    if (native)
        SDL_SoftStretchLinear(in, nullptr, out, &dst); // bilinear
    else
        SDL_BlitScaled(in, nullptr, out, &dst); // any other layout: converted, nearest
    SDL_FreeSurface(in);
}

SdlDesktop::~SdlDesktop() {
    Close();
}

bool SdlDesktop::Open(int width, int height, int scale, std::string* error) {
    width_ = width;
    height_ = height;
    // The stylus has one button; SDL must not invent mouse events from touches or the
    // reverse twice over.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0"); // touches are handled as themselves
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A signal ends the program as it would any other; closing the window is the user's
    // quit, which SDL reports as the window's close event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface is the driver's own framebuffer; left alone, SDL would put a GL
    // renderer behind it (slow to start, heavy, and it can stall the offscreen driver).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only a display the user sees will do, unless running without one is asked for by
    // name: left to itself SDL falls back to its offscreen driver, and the program would
    // run where nobody can see it or end it.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool named = asked && *asked;
    if (!named) {
        std::string shown;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            std::string name = SDL_GetVideoDriver(i);
            if (name != "offscreen" && name != "dummy" && name != "evdev")
                shown += (shown.empty() ? "" : ",") + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, shown.c_str());
    }
    // The desktop matches the window to its launcher by this class; a class the user has
    // set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", "tarnwick", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "tarnwick", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        if (!named) {
            const char* display = SDL_getenv("DISPLAY");
            *error += display && *display ? std::string(" (DISPLAY is ") + display + ")"
                                          : std::string(" (DISPLAY is not set)");
        }
        return false;
    }
    Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1))
        wakeEvent = type;
    if (scale <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        scale = SDL_GetDisplayUsableBounds(0, &usable) == 0
                    ? FittingScale(usable.w, usable.h, width, height)
                    : 2;
    }
    scale_ = scale;
    window_ = SDL_CreateWindow(title_.empty() ? "Tarnwick" : title_.c_str(),
                               SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width * scale,
                               height * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Smaller than half the device's screen, nothing could be read or tapped.
    SDL_SetWindowMinimumSize(window_, width / 2, height / 2);
    waitCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    SDL_StartTextInput(); // typed letters arrive as text, as the keyboard's layout gives them
    // The offscreen and dummy drivers have no input and no way to sleep until some comes
    // (SDL would poll every millisecond), so waiting is left to the window system there.
    const char* driver = SDL_GetCurrentVideoDriver();
    realDisplay_ =
        driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    return true;
}

void SdlDesktop::Close() {
    if (!window_)
        return;
    wakeEvent = 0;
    if (waitCursor_)
        SDL_FreeCursor(waitCursor_);
    waitCursor_ = nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        // On X11, SDL wakes a wait from another thread (Wake) with an event that it sends to
        // the window over a second connection to the X server. One that the server takes
        // after the window is gone comes back as an error, which Xlib reads only as SDL
        // closes that connection, after SDL has put Xlib's own handler back: that handler
        // ends the process with status 1. So the window is hidden at once and left, with
        // both connections, to the X server, which takes them with the process.
        SDL_HideWindow(window_);
        window_ = nullptr;
        shown_ = false;
        return;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    shown_ = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDesktop::Present(const uint32_t* pixels, int width, int height) {
    if (!window_ || !pixels)
        return;
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!out)
        return;
    DrawScreen(out, pixels, width, height, PlaceScreen(out->w, out->h, width, height), kBarColor);
    if (!shown_) {
        // The window appears with its first screen, never empty.
        shown_ = true;
        SDL_ShowWindow(window_);
    }
    SDL_UpdateWindowSurface(window_);
}

void SdlDesktop::SetTitle(const std::string& utf8) {
    if (utf8 == title_)
        return;
    title_ = utf8;
    if (window_)
        SDL_SetWindowTitle(window_, title_.empty() ? "Tarnwick" : title_.c_str());
}

void SdlDesktop::SetWaitCursor(bool wait) {
    if (!window_)
        return;
    if (wait && waitCursor_)
        SDL_SetCursor(waitCursor_);
    else
        SDL_SetCursor(SDL_GetDefaultCursor());
}

void SdlDesktop::Minimize() {
    if (window_)
        SDL_MinimizeWindow(window_);
}

void SdlDesktop::DropEvents() {
    if (window_)
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void SdlDesktop::Raise() {
    if (!window_)
        return;
    shown_ = true;
    SDL_RestoreWindow(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlDesktop::SetIcon(const uint32_t* argb, int size) {
    if (!window_ || !argb || size <= 0)
        return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), size, size,
                                                           32, size * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon)
        return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void SdlDesktop::ToggleFullScreen() {
    if (!window_)
        return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlDesktop::ToDevice(int wx, int wy, int* x, int* y) const {
    int w = width_ * scale_, h = height_ * scale_;
    if (window_)
        SDL_GetWindowSize(window_, &w, &h);
    WindowToScreen(PlaceScreen(w, h, width_, height_), width_, height_, wx, wy, x, y);
}

bool SdlDesktop::FromDevice(int x, int y, int w, int h, bool display, int out[4]) const {
    if (!window_)
        return false;
    int ww = width_ * scale_, wh = height_ * scale_;
    SDL_GetWindowSize(window_, &ww, &wh);
    ScreenPlacement p = PlaceScreen(ww, wh, width_, height_);
    auto along = [](int v, int origin, int size, int device) {
        return origin + static_cast<int>(static_cast<long long>(v) * size / device);
    };
    int left = along(x, p.x, p.width, width_), top = along(y, p.y, p.height, height_);
    int right = along(x + w, p.x, p.width, width_), bottom = along(y + h, p.y, p.height, height_);
    if (display) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window_, &wx, &wy);
        left += wx;
        right += wx;
        top += wy;
        bottom += wy;
    }
    out[0] = left;
    out[1] = top;
    out[2] = right - left;
    out[3] = bottom - top;
    return true;
}

bool SdlDesktop::HasFocus() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Keys held when the window loses the keyboard are let go, so none stays down for ever.
void SdlDesktop::ReleaseKeys(DesktopEvents* events) {
    for (unsigned vk = 0; vk < 256; ++vk)
        if (keysDown_[vk]) {
            keysDown_[vk] = false;
            events->Key(vk, false);
        }
}

void SdlDesktop::Handle(const SDL_Event& e, DesktopEvents* events) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
        ToggleFullScreen();
        return;
    }
    int x, y;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            unsigned vk = VirtualKey(e.key.keysym.sym);
            if (!vk)
                break;
            bool down = e.type == SDL_KEYDOWN;
            if (!down && !keysDown_[vk])
                break; // pressed elsewhere
            keysDown_[vk] = down;
            events->Key(vk, down);
            break;
        }
        case SDL_TEXTINPUT: events->Text(e.text.text); break;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            if (!notches)
                break;
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            ToDevice(mx, my, &x, &y);
            events->Wheel(x, y, notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // One finger is the stylus; the others are not looked at.
            bool mine = fingerDown_ && e.tfinger.fingerId == finger_;
            if (e.type == SDL_FINGERDOWN ? (fingerDown_ || stylusDown_) : !mine)
                break;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            ToDevice(int(e.tfinger.x * float(ww)), int(e.tfinger.y * float(wh)), &x, &y);
            if (e.type == SDL_FINGERDOWN) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                events->StylusDown(x, y);
            } else if (e.type == SDL_FINGERMOTION) {
                events->StylusMove(x, y);
            } else {
                fingerDown_ = false;
                events->StylusUp(x, y);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break; // a touch, seen as such above
            if (e.button.button != SDL_BUTTON_LEFT || stylusDown_ || fingerDown_)
                break;
            stylusDown_ = true;
            ToDevice(e.button.x, e.button.y, &x, &y);
            events->StylusDown(x, y);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break; // a touch, seen as such above
            // The stylus does not hover: only a pressed stylus moves. A mouse that moves
            // with no button held rests somewhere in the end.
            ToDevice(e.motion.x, e.motion.y, &x, &y);
            if (stylusDown_)
                events->StylusMove(x, y);
            else if (!fingerDown_)
                events->Hover(x, y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !stylusDown_)
                break;
            stylusDown_ = false;
            ToDevice(e.button.x, e.button.y, &x, &y);
            events->StylusUp(x, y);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                events->Hover(-1, -1);
            else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                events->CloseRequested();
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ReleaseKeys(events);
                events->FocusChanged(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                events->FocusChanged(true);
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                     e.window.event == SDL_WINDOWEVENT_RESTORED)
                events->Exposed();
            break;
        default: break;
    }
}

void SdlDesktop::Wait(int timeoutMs, DesktopEvents* events) {
    if (!window_)
        return;
    SDL_Event e;
    int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
    while (got) {
        Handle(e, events);
        got = SDL_PollEvent(&e);
    }
}

void SdlDesktop::Wake() {
    Uint32 type = wakeEvent;
    if (type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
}

} // namespace tw::host
