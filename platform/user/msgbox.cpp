// Message boxes: a modal box in the middle of the work area, its caption in its title bar,
// an icon, the text (line feeds break lines) and an OK button.
#include "platform/user/internal.h"

#include <algorithm>

namespace tw::user {

constexpr int kBoxW = 224; // the window, frame included
constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION;
constexpr DWORD kBoxExStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
constexpr int kIcon = 32;
constexpr int kButtonW = 64;
constexpr int kButtonH = 22;

// Reached through DWLP_USER; it lives in MessageBoxW's frame, which outlasts the modal loop.
struct BoxInfo {
    std::u16string caption;
    UINT type;
};

// Fills the 32-pixel icon square; the cross runs between 10 and 22 on both axes with a 3-pixel
// pen.
static void DrawErrorIcon(HDC dc, int x, int y) {
    // A red disc with a white cross.
    HBRUSH red = CreateSolidBrush(RGB(204, 0, 0));
    HPEN edge = CreatePen(PS_SOLID, 1, RGB(128, 0, 0));
    HGDIOBJ ob = SelectObject(dc, red);
    HGDIOBJ op = SelectObject(dc, edge);
    Ellipse(dc, x, y, x + kIcon, y + kIcon);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(red);
    DeleteObject(edge);
    HPEN white = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    op = SelectObject(dc, white);
    MoveToEx(dc, x + 10, y + 10, nullptr);
    LineTo(dc, x + 22, y + 22);
    MoveToEx(dc, x + 22, y + 10, nullptr);
    LineTo(dc, x + 10, y + 22);
    SelectObject(dc, op);
    DeleteObject(white);
}

// OK or Cancel ends the dialog with that id. Returning FALSE leaves every other message to default
// handling.
static INT_PTR MessageBoxDlgProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    (void)lp;
    switch (msg) {
        case WM_INITDIALOG: return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
                EndDialog(hwnd, LOWORD(wp));
                return TRUE;
            }
            return FALSE;
        case WM_PAINT: {
            auto* info = reinterpret_cast<BoxInfo*>(GetWindowLongPtrW(hwnd, DWLP_USER));
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            // Bits 0xF0 of the type hold the icon kind, and only MB_ICONERROR draws anything.
            if (info && (info->type & 0xF0) == MB_ICONERROR)
                DrawErrorIcon(dc, 8, 8);
            EndPaint(hwnd, &ps);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace tw::user

using namespace tw::user;

// True only for boxes made by MessageBoxW, which sets messageBox.
BOOL IsMessageBox(HWND hwnd) {
    Window* w = Peek(hwnd);
    return w && w->dlg && w->dlg->messageBox;
}

// The width is fixed at 224, frame included, and the client width is that minus the frame. The
// text is measured word-wrapped in that width. The height is 8 + content + 12 + 22 for the button
// + 8, capped to the work area, and the box is centred in the work area. For example, 26-pixel
// text beside an icon gives content 32 and client height 82.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    RegisterSystemClasses();
    SetUiThread();
    BoxInfo info{Str(caption ? caption : u"Error"), type};
    std::u16string body = Str(text);
    // Any icon kind reserves room for the icon, even though only the error icon is painted.
    bool icon = (type & 0xF0) != 0;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, kBoxStyle, FALSE, kBoxExStyle);
    int clientW = kBoxW - int(frame.right - frame.left);
    int textLeft = icon ? 8 + kIcon + 8 : 10;
    int textW = clientW - textLeft - 10;
    HFONT font = DialogFont(u"MS Sans Serif", 8);
    int textH = 0;
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ of = SelectObject(dc, font);
        RECT calc{0, 0, textW, 0};
        textH = DrawTextW(dc, body.c_str(), -1, &calc,
                          DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_LEFT);
        SelectObject(dc, of);
        DeleteDC(dc);
    }
    int contentH = std::max(icon ? kIcon : 0, textH);
    int frameH = int(frame.bottom - frame.top);
    int clientH = std::min(kWorkH - frameH, 8 + contentH + 12 + kButtonH + 8);
    int boxH = frameH + clientH;
    int x = (kScreenW - kBoxW) / 2;
    int y = kWorkTop + (kWorkH - boxH) / 2;
    // An owner that no longer exists is dropped, and the box is made without one.
    if (owner && !Get(owner))
        owner = nullptr;
    HWND box = CreateWindowExW(kBoxExStyle, u"Dialog", info.caption.c_str(), kBoxStyle, x, y, kBoxW,
                               boxH, owner, nullptr, nullptr, nullptr);
    auto w = Get(box);
    if (!w)
        return 0;
    w->dlg = std::make_unique<DialogState>();
    w->dlg->messageBox = true;
    w->font = font;
    // The window reference is released before any message is sent to the box.
    w.reset();
    SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&MessageBoxDlgProc));
    SetWindowLongPtrW(box, DWLP_USER, reinterpret_cast<LONG_PTR>(&info));
    // The text is centred vertically against the icon when it is shorter than the icon.
    int textTop = 8 + (contentH - textH) / 2;
    HWND label = CreateWindowExW(0, u"STATIC", body.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT,
                                 textLeft, textTop, textW, std::max(textH, 13), box,
                                 reinterpret_cast<HMENU>(uintptr_t(0xFFFF)), nullptr, nullptr);
    HWND ok =
        CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        (clientW - kButtonW) / 2, clientH - 8 - kButtonH, kButtonW, kButtonH, box,
                        reinterpret_cast<HMENU>(uintptr_t(IDOK)), nullptr, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HoldOwner(box);
    SendMessageW(box, WM_INITDIALOG, reinterpret_cast<WPARAM>(ok), 0);
    SetFocus(ok); // Enter presses it, Escape cancels the box
    ShowWindow(box, SW_SHOW);
    INT_PTR r = RunModalLoop(box);
    // Any result other than IDCANCEL is reported as IDOK.
    return r == IDCANCEL ? IDCANCEL : IDOK;
}
