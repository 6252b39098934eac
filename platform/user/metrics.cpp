// System metrics and colours: the handheld's screen and bars, and its colour scheme.
#include "platform/user/internal.h"

using namespace tw::user;

// The colour scheme is fixed; any index not listed gives black.
DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_BTNFACE: return RGB(214, 211, 206);
        case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    }
    return RGB(0, 0, 0);
}

// Screen, caption and border sizes come from the shared layout constants, a vertical scroll bar is
// 13 wide, and any index not listed gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return kScreenW;
        case SM_CYSCREEN: return kScreenH;
        case SM_CXVSCROLL: return 13;
        case SM_CYCAPTION: return kCaptionH;
        case SM_CXBORDER:
        case SM_CYBORDER: return kThinBorder;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kDoubleBorder;
    }
    return 0;
}
