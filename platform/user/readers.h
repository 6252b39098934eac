// What a window and its controls show, read through their own messages, and where a tap
// chooses one of their items: what automation requests and a screen reader both ask. UI
// thread only.
#pragma once

#include "platform/user/commctrl.h"

#include <string>
#include <vector>

namespace tw::user {

// The kinds of window a reader tells apart, by class.
enum class ControlKind {
    Dialog,
    Static,
    Button,
    ListView,
    Tab,
    ComboBox,
    MonthCal,
    Menu,
    Tooltip,
    Other
};
ControlKind KindOf(HWND hwnd);
// The kind's name in automation replies ("static", "listview", ...); the class name in lower
// case for other kinds.
std::string KindName(HWND hwnd);

std::u16string WindowText(HWND hwnd);
// A control's id; -1 for none (0xFFFF).
int ControlId(HWND hwnd);
// A static's picture: its resource id, 0 for none.
int BitmapId(HWND hwnd);

// List views: a cell (at most 255 characters), the column captions.
std::u16string CellText(HWND list, int row, int col);
std::vector<std::u16string> ColumnCaptions(HWND list);
std::vector<int> ColumnWidths(HWND list); // in pixels, as the user left them
// Drop-downs and tab controls: the items.
std::vector<std::u16string> ComboItems(HWND combo);
std::vector<std::u16string> TabCaptions(HWND tab);
// A month calendar's selected day; false when it has none.
bool CalendarSelection(HWND calendar, SYSTEMTIME* day);

// Chooses item `index` of a tab control, list view, drop-down or month calendar (a day of
// the month shown) as a tap would, through the stylus queue: the change happens once the
// loop takes the taps. An empty result, else what stood in the way.
std::string ChooseByTap(HWND control, long long index);
// Taps through the stylus queue: at a screen point; at the centre of a rectangle on the
// screen, or in the control's client coordinates; on a drop-down's closed box, which opens
// its list (a closed box is as high as its first line).
void TapAt(int x, int y);
void TapScreenRect(RECT r);
void TapClientRect(HWND control, RECT r);
void TapDropDown(HWND combo);

} // namespace tw::user
