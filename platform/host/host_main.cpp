// The process entry: the module instance, the desktop (a window, or headless), WinMain.
#include "platform/host/host.h"
#include "platform/host/desktop.h"
#include "platform/inet/inet.h"

int HostMain(int argc, char** argv, WINMAINPROC winMain, const RESOURCEENTRY* resources,
             int resourceCount) {
    (void)argc;
    (void)argv;
    if (!winMain)
        return 1;
    HINSTANCE instance = CreateModuleInstance(resources, resourceCount);
    SetUiThread();
    static HeadlessDesktop headless;
    SetDesktopHooks(&headless);
    // The desktop window and socket take over from the headless hooks.
    int rc = 0;
    if (!OpenDesktop(&rc)) {
        CloseDesktop();
        SetDesktopHooks(nullptr);
        return rc;
    }
    SetInternetBusyHook(KeepDesktopAlive); // a download keeps the desktop alive
    SetDesktopIcon(instance);
    WCHAR commandLine[1] = {0};
    rc = winMain(instance, nullptr, commandLine, SW_SHOW);
    CloseDesktop();
    SetDesktopHooks(nullptr);
    return rc;
}
