// What the control tests share: a fixed "today" and a parent window for the controls.
#pragma once

#include "platform/user/commctrl.h"

// Thursday 11 December 2003, so that "today" is the same on every run; the milliseconds
// move only when a test moves them.
struct FixedClock : Clock {
    uint64_t now = 1000;
    uint64_t NowMs() override { return now; }
    void LocalTime(SYSTEMTIME* st) override {
        *st = SYSTEMTIME{};
        st->wYear = 2003;
        st->wMonth = 12;
        st->wDay = 11;
        st->wDayOfWeek = 4;
        st->wHour = 9;
    }
};

// A full-screen window of the class `className` with `proc`, for controls to live in.
inline HWND MakeParent(LPCWSTR className, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassW(&wc); // once per process; a second time fails harmlessly
    return CreateWindowExW(0, className, className, WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                           nullptr, nullptr, nullptr);
}
