// Showing the device's screen in the desktop window: the whole-scale copy and the smooth
// scale that windows of other sizes get.
#include "platform/host/sdl_desktop.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

void Present(benchmark::State& state) {
    int windowW = int(state.range(0)), windowH = int(state.range(1));
    std::vector<uint32_t> screen(240 * 320);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, windowW, windowH, 32, SDL_PIXELFORMAT_RGB888);
    tw::host::ScreenPlacement p = tw::host::PlaceScreen(windowW, windowH, 240, 320);
    state.SetLabel(p.whole ? "whole" : "smooth");
    for (auto _ : state) {
        tw::host::DrawScreen(out, screen.data(), 240, 320, p, 0);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(out);
}
BENCHMARK(Present)
    ->Args({480, 640})   // scale 2
    ->Args({720, 960})   // scale 3
    ->Args({700, 933})   // just under 3: smooth
    ->Args({1920, 1080}) // full screen, 1080 display: smooth
    ->Args({3840, 2160}) // full screen, 2160 display: smooth
    ->Unit(benchmark::kMicrosecond);

} // namespace
