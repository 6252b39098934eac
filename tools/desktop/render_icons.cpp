// tarnwick-icons DIR SIZE...
//
// Draws the program's icon with the program's own drawing code at each SIZE and writes it
// as DIR/hicolor/SIZExSIZE/apps/NAME.png, the desktop's icon theme layout. Run by the build;
// nothing of it is installed but the pictures.
#include "platform/user/user.h"
#include "res/res.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: tarnwick-icons DIR NAME SIZE...\n", stderr);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::string name = argv[2];
    HINSTANCE program = CreateModuleInstance(ProgramResources(), ProgramResourceCount());
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end || size < 16 || size > 512) {
            std::fprintf(stderr, "tarnwick-icons: %s is no icon size (16 to 512)\n", argv[i]);
            return 1;
        }
        std::vector<DWORD> argb(size_t(size) * size);
        if (!DrawProgramIcon(program, int(size), argb.data())) {
            std::fputs("tarnwick-icons: the program has no icon\n", stderr);
            return 1;
        }
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path out = dir / "hicolor" / folder / "apps" / (name + ".png");
        std::error_code ec;
        std::filesystem::create_directories(out.parent_path(), ec);
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            argb.data(), int(size), int(size), 32, int(size) * 4, SDL_PIXELFORMAT_ARGB8888);
        bool saved = s && IMG_SavePNG(s, out.c_str()) == 0;
        if (s)
            SDL_FreeSurface(s);
        if (!saved) {
            std::fprintf(stderr, "tarnwick-icons: cannot write %s: %s\n", out.c_str(),
                         SDL_GetError());
            return 1;
        }
    }
    return 0;
}
