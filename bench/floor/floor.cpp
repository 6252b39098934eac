// The floor that start-up is measured against: a bare SDL2 + SDL_ttf program that opens a
// window surface, draws one line of text on it, shows it and exits. It presents the way
// the program does (the window surface, no renderer), so the difference between the two
// is the program's own work. Usage: tarnwick-floor FONT-FILE
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FONT-FILE\n", argv[0]);
        return 2;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    int rc = 1;
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          240, 320, SDL_WINDOW_SHOWN);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    TTF_Font* font = TTF_OpenFont(argv[1], 12);
    if (screen && font) {
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 255, 255, 255));
        SDL_Color black{0, 0, 0, 255};
        if (SDL_Surface* line = TTF_RenderUTF8_Blended(font, " Final NHL Standings ", black)) {
            SDL_Rect at{4, 30, line->w, line->h};
            SDL_BlitSurface(line, nullptr, screen, &at);
            SDL_FreeSurface(line);
            rc = SDL_UpdateWindowSurface(window) == 0 ? 0 : 1;
        }
    }
    if (rc != 0)
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
    if (font)
        TTF_CloseFont(font);
    if (window)
        SDL_DestroyWindow(window);
    TTF_Quit();
    SDL_Quit();
    return rc;
}
