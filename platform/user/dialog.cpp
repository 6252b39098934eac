// Dialogs: creation from templates in dialog units, modal loops, EndDialog, the default
// dialog procedure.
#include "platform/user/internal.h"

#include <algorithm>
#include <map>

namespace tw::user {

HFONT DialogFont(LPCWSTR face, int pointSize) {
    static std::map<std::pair<std::u16string, int>, HFONT>* fonts =
        new std::map<std::pair<std::u16string, int>, HFONT>;
    auto key = std::make_pair(Str(face), pointSize);
    auto it = fonts->find(key);
    if (it != fonts->end())
        return it->second;
    int height = -((pointSize * 96 + 36) / 72); // 96 dots per inch
    HFONT f = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                          VARIABLE_PITCH | FF_SWISS, face && *face ? face : u"MS Sans Serif");
    (*fonts)[key] = f;
    return f;
}

HFONT SystemUiFont(int pixelHeight, bool bold) {
    static std::map<std::pair<int, bool>, HFONT>* fonts = new std::map<std::pair<int, bool>, HFONT>;
    auto key = std::make_pair(pixelHeight, bold);
    auto it = fonts->find(key);
    if (it != fonts->end())
        return it->second;
    HFONT f = CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                          DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    (*fonts)[key] = f;
    return f;
}

void HoldOwner(HWND dialog) {
    auto w = Get(dialog);
    if (!w || !w->dlg || !w->owner || !IsWindowEnabled(w->owner))
        return;
    HWND owner = w->owner;
    w->dlg->heldOwner = owner;
    w.reset();
    EnableWindow(owner, FALSE);
}

void ReleaseOwner(HWND dialog) {
    auto w = Get(dialog);
    if (!w || !w->dlg || !w->dlg->heldOwner)
        return;
    HWND owner = w->dlg->heldOwner;
    w->dlg->heldOwner = nullptr;
    w.reset();
    EnableWindow(owner, TRUE);
}

INT_PTR RunModalLoop(HWND dialog) {
    auto w = Get(dialog);
    if (!w || !w->dlg)
        return -1;
    w->dlg->running = true;
    w.reset();
    WindowSystem().modalLoops.push_back(dialog);
    auto firstIdle = [dialog]() {
        auto d = Get(dialog);
        if (!d || !d->dlg || d->dlg->shownOnce)
            return false;
        d->dlg->shownOnce = true;
        // A modal dialog that has not shown itself is shown once the queue is empty.
        if (!(d->style & WS_VISIBLE) && !d->dlg->ended) {
            ShowWindow(dialog, SW_SHOW);
            return true;
        }
        return false;
    };
    INT_PTR result = 0;
    for (;;) {
        auto d = Get(dialog);
        if (!d || !d->dlg)
            return 0; // destroyed under its loop
        if (d->dlg->ended) {
            result = d->dlg->result;
            break;
        }
        if (WindowSystem().abortModal) {
            result = d->dlg->ended ? d->dlg->result : IDCANCEL;
            break;
        }
        d.reset();
        MSG m;
        PumpOne(&m, firstIdle);
        if (m.message == WM_QUIT && !m.hwnd) {
            PostQuitMessage(int(m.wParam)); // every loop below ends too
            break;
        }
        // Keys meet the dialog manager of their window's dialog first.
        if (IsKeyMessage(m.message) && IsDialogMessageW(TopLevelOf(m.hwnd), &m))
            continue;
        if (m.hwnd || m.message)
            DispatchMessageW(&m);
    }
    auto& loops = WindowSystem().modalLoops;
    loops.erase(std::remove(loops.begin(), loops.end(), dialog), loops.end());
    if (auto d = Get(dialog))
        d->dlg->running = false;
    ReleaseOwner(dialog);
    DestroyWindow(dialog);
    return result;
}

// What a dialog procedure answers to one message: non-zero when it has acted on it.
static INT_PTR AskDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    if (!proc)
        return 0;
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    return proc(dialog, msg, wp, lp);
}

// The top bar's X on a dialog: the dialog is told it is minimised (the main window ends
// the program there); a dialog that does not act on that is closed as its Cancel would
// close it; one that handles neither stays as it is, and the program goes to the
// background.
static void MinimizeDialog(HWND dialog) {
    if (AskDialogProc(dialog, WM_SIZE, SIZE_MINIMIZED, 0) || !Get(dialog))
        return;
    LPARAM cancel = reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL));
    if (AskDialogProc(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel) || !Get(dialog))
        return;
    if (DesktopHooks* hooks = GetDesktopHooks())
        hooks->Minimize();
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefDlgProcW(hwnd, msg, wp, lp);
}

} // namespace tw::user

using namespace tw::user;

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc,
                                LPARAM param) {
    if (!tmpl || tmpl->itemCount < 0 || (tmpl->itemCount > 0 && !tmpl->items))
        return -1;
    RegisterSystemClasses();
    SetUiThread();
    if (owner && !Get(owner))
        owner = nullptr;
    DWORD style = (tmpl->style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    DWORD exStyle = tmpl->exStyle | ((tmpl->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
    // The template places and sizes the client area, its place counted from the work area's
    // corner; the frame lies round it. A centred dialog is centred with its frame.
    RECT r{DluX(tmpl->x), kWorkTop + DluY(tmpl->y), DluX(tmpl->x) + DluX(tmpl->cx),
           kWorkTop + DluY(tmpl->y) + DluY(tmpl->cy)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    int width = r.right - r.left, height = r.bottom - r.top;
    int x = r.left, y = r.top;
    if (tmpl->style & DS_CENTER) {
        x = (kScreenW - width) / 2;
        y = kWorkTop + (kWorkH - height) / 2;
    }
    HWND hwnd = CreateWindowExW(exStyle, u"Dialog", tmpl->title ? tmpl->title : u"", style, x, y,
                                width, height, owner, nullptr, instance, nullptr);
    auto w = Get(hwnd);
    if (!w)
        return -1;
    w->dlg = std::make_unique<DialogState>();
    SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    HFONT font = (tmpl->style & DS_SETFONT) ? DialogFont(tmpl->faceName, tmpl->pointSize)
                                            : DialogFont(u"MS Sans Serif", 8);
    w->font = font;
    w.reset();
    HoldOwner(hwnd);
    HWND focus = nullptr;
    for (int i = 0; i < tmpl->itemCount; ++i) {
        const DLGITEMTEMPLATEW& it = tmpl->items[i];
        HWND c = CreateWindowExW(it.exStyle, it.className, it.text, it.style | WS_CHILD, DluX(it.x),
                                 DluY(it.y), DluX(it.cx), DluY(it.cy), hwnd,
                                 reinterpret_cast<HMENU>(uintptr_t(it.id)), instance, nullptr);
        if (!c) {
            ReleaseOwner(hwnd);
            DestroyWindow(hwnd);
            return -1;
        }
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (!focus && (it.style & WS_TABSTOP) && (it.style & WS_VISIBLE) &&
            !(it.style & WS_DISABLED))
            focus = c;
    }
    INT_PTR init = SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (auto d = Get(hwnd)) {
        if (init && focus && Get(focus))
            SetFocus(focus);
        if ((tmpl->style & WS_VISIBLE) && !d->dlg->ended)
            ShowWindow(hwnd, SW_SHOW);
    }
    return RunModalLoop(hwnd);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    auto w = Get(dialog);
    if (!w || !w->dlg)
        return FALSE;
    w->dlg->ended = true;
    w->dlg->result = result;
    w.reset();
    // The owner takes input again before the dialog leaves, so it is the window that
    // comes back to the front.
    ReleaseOwner(dialog);
    // It leaves the screen now; its loop returns once the loops opened inside it have.
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProcW(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    if (!Get(dialog))
        return 0;
    if (GetWindowLongPtrW(dialog, DWLP_DLGPROC)) {
        INT_PTR r = AskDialogProc(dialog, msg, wp, lp);
        if (!Get(dialog))
            return r;
        switch (msg) {
            // These answer with the procedure's own result.
            case WM_INITDIALOG: return r;
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORSCROLLBAR:
                if (r)
                    return r;
                break;
            default:
                if (r)
                    return GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
        }
    }
    switch (msg) {
        case WM_SYSCOMMAND:
            if ((wp & 0xFFF0) == SC_MINIMIZE) {
                MinimizeDialog(dialog);
                return 0;
            }
            break;
        case WM_CLOSE:
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        case WM_HELP:
            // A dialog without help of its own: the program's help.
            if (HWND main = MainModalWindow(); main && main != dialog)
                return SendMessageW(main, WM_HELP, wp, lp);
            return 0;
        case DM_GETDEFID: {
            auto d = Get(dialog);
            if (d && d->dlg && d->dlg->defId)
                return MAKELONG(WORD(d->dlg->defId), DC_HASDEFID);
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                    return MAKELONG(WORD(GetDlgCtrlID(c)), DC_HASDEFID);
            return 0;
        }
        case DM_SETDEFID:
            if (auto d = Get(dialog); d && d->dlg)
                d->dlg->defId = int(wp);
            return TRUE;
        case WM_SIZE:
        case WM_ACTIVATE:
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_TIMER:
        case WM_INITDIALOG: return 0;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(dialog, &r);
            FillRect(reinterpret_cast<HDC>(wp), &r, GetStockObject(WHITE_BRUSH));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(dialog, &ps);
            EndPaint(dialog, &ps);
            return 0;
        }
    }
    return DefWindowProcW(dialog, msg, wp, lp);
}
