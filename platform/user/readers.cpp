// Readers of windows and controls through their own messages, and choosing by a tap.
#include "platform/user/readers.h"

#include <algorithm>
#include <cctype>

namespace tw::user {

// The class name is upper-cased for ASCII letters only, so the match ignores case; class names
// longer than the 128-character buffer are read cut short.
ControlKind KindOf(HWND hwnd) {
    WCHAR name[128];
    GetClassNameW(hwnd, name, 128);
    std::u16string n = name;
    for (auto& c : n)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    if (n == u"STATIC")
        return ControlKind::Static;
    if (n == u"BUTTON")
        return ControlKind::Button;
    if (n == u"SYSLISTVIEW32")
        return ControlKind::ListView;
    if (n == u"SYSTABCONTROL32")
        return ControlKind::Tab;
    if (n == u"COMBOBOX")
        return ControlKind::ComboBox;
    if (n == u"SYSMONTHCAL32")
        return ControlKind::MonthCal;
    if (n == u"#MENU")
        return ControlKind::Menu;
    if (n == u"DIALOG")
        return ControlKind::Dialog;
    if (n == u"TOOLTIPS_CLASS32")
        return ControlKind::Tooltip;
    return ControlKind::Other;
}

// Dialog, menu and other kinds fall through to the class name itself, lower-cased. A class
// "Dialog", for example, gives "dialog".
std::string KindName(HWND hwnd) {
    switch (KindOf(hwnd)) {
        case ControlKind::Static: return "static";
        case ControlKind::Button: return "button";
        case ControlKind::ListView: return "listview";
        case ControlKind::Tab: return "tab";
        case ControlKind::ComboBox: return "combobox";
        case ControlKind::MonthCal: return "monthcal";
        case ControlKind::Tooltip: return "tooltip";
        default: break;
    }
    WCHAR name[128];
    GetClassNameW(hwnd, name, 128);
    std::string s = NarrowUtf8(name);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::u16string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    // The buffer holds the reported length plus its terminator; a negative length counts as zero.
    std::vector<WCHAR> buf(size_t(std::max(n, 0)) + 1);
    GetWindowTextW(hwnd, buf.data(), int(buf.size()));
    return buf.data();
}

int ControlId(HWND hwnd) {
    int id = GetDlgCtrlID(hwnd);
    return id == 0xFFFF ? -1 : id;
}

int BitmapId(HWND hwnd) {
    bool bitmap = (GetWindowLongW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
    // Only statics whose style says bitmap are asked for an image id; every other window gives 0.
    return bitmap ? int(SendMessageW(hwnd, STM_GETIMAGEID_TW, 0, 0)) : 0;
}

std::u16string CellText(HWND list, int row, int col) {
    WCHAR buf[256] = {};
    LVITEMW it{};
    it.iSubItem = col;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&it));
    // The last character is forced to zero, so a longer cell reads cut at 255 characters even if
    // the control filled the whole buffer.
    buf[255] = 0;
    return buf;
}

std::vector<std::u16string> ColumnCaptions(HWND list) {
    // Each caption is read into its own 256-character buffer and cut at 255 like a cell.
    int cols = int(SendMessageW(list, LVM_GETCOLUMNCOUNT_TW, 0, 0));
    std::vector<std::u16string> captions;
    for (int i = 0; i < cols; ++i) {
        WCHAR buf[256] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = buf;
        col.cchTextMax = 256;
        SendMessageW(list, LVM_GETCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&col));
        buf[255] = 0;
        captions.push_back(buf);
    }
    return captions;
}

std::vector<int> ColumnWidths(HWND list) {
    int cols = int(SendMessageW(list, LVM_GETCOLUMNCOUNT_TW, 0, 0));
    std::vector<int> widths;
    for (int i = 0; i < cols; ++i)
        widths.push_back(int(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(i), 0)));
    return widths;
}

std::vector<std::u16string> ComboItems(HWND combo) {
    int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    std::vector<std::u16string> items;
    for (int i = 0; i < n; ++i) {
        int len = int(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0));
        // Each item's buffer is sized to the length the drop-down reports, and the last slot is
        // forced to zero.
        std::vector<WCHAR> buf(size_t(std::max(len, 0)) + 1);
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf.data()));
        buf.back() = 0;
        items.push_back(buf.data());
    }
    return items;
}

std::vector<std::u16string> TabCaptions(HWND tab) {
    int n = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    std::vector<std::u16string> items;
    for (int i = 0; i < n; ++i) {
        WCHAR buf[256] = {};
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = buf;
        it.cchTextMax = 256;
        SendMessageW(tab, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
        buf[255] = 0;
        items.push_back(buf);
    }
    return items;
}

bool CalendarSelection(HWND calendar, SYSTEMTIME* day) {
    *day = SYSTEMTIME{};
    return SendMessageW(calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(day)) != 0;
}

// ---- Choosing by a tap -----------------------------------------------------------------

void TapAt(int x, int y) {
    // Both events are only queued: nothing is chosen until the message loop takes and dispatches
    // them.
    StylusDown(x, y);
    StylusUp(x, y);
}

void TapScreenRect(RECT r) {
    // The centre uses integer division: {10,20,31,41} gives (20,30).
    TapAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void TapClientRect(HWND control, RECT r) {
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(control, &p);
    TapAt(p.x, p.y);
}

void TapDropDown(HWND combo) {
    RECT wr{};
    GetWindowRect(combo, &wr);
    // Taps across the middle horizontally and 8 pixels below the top, or half the height when the
    // box is shorter. Heights 100 and 10 give top+8 and top+5.
    TapAt((wr.left + wr.right) / 2, wr.top + std::min<LONG>(8, (wr.bottom - wr.top) / 2));
}

static std::string Outside(long long index, long long count, const char* what) {
    // Outside(5, 3, "tabs") gives "index 5 is outside the 3 tabs".
    return "index " + std::to_string(index) + " is outside the " + std::to_string(count) + " " +
           what;
}

// Returns an empty string once the taps are queued, or a sentence saying why no tap was made.
std::string ChooseByTap(HWND c, long long index) {
    switch (KindOf(c)) {
        case ControlKind::Tab: {
            long long n = SendMessageW(c, TCM_GETITEMCOUNT, 0, 0);
            if (index < 0 || index >= n)
                return Outside(index, n, "tabs");
            RECT r{};
            if (!SendMessageW(c, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
                return "the tab control gave no place for tab " + std::to_string(index);
            TapClientRect(c, r);
            return {};
        }
        case ControlKind::ListView: {
            long long n = SendMessageW(c, LVM_GETITEMCOUNT, 0, 0);
            if (index < 0 || index >= n)
                return Outside(index, n, "rows");
            // The row is scrolled into view first, so that its rectangle lies inside the list.
            SendMessageW(c, LVM_ENSUREVISIBLE, WPARAM(index), FALSE);
            RECT r{};
            // LVM_GETITEMRECT reads which part of the item to measure from rect.left.
            r.left = LVIR_BOUNDS;
            if (!SendMessageW(c, LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
                return "the list view gave no place for row " + std::to_string(index);
            RECT client{};
            GetClientRect(c, &client);
            // A point of the row that lies inside the list: near its left end.
            r.left = std::max(r.left, client.left);
            r.right = std::min(r.right, client.right);
            // The tap lands at most 10 pixels from the row's visible left end. Row {0,40,500,56}
            // in client {0,0,300,200} becomes {0,40,20,56}, so the tap falls at (10,48) in client
            // coordinates.
            r.right = std::min<LONG>(r.right, r.left + 20);
            TapClientRect(c, r);
            return {};
        }
        case ControlKind::ComboBox: {
            long long n = SendMessageW(c, CB_GETCOUNT, 0, 0);
            if (index < 0 || index >= n)
                return Outside(index, n, "items");
            // An open list takes the tap on its item at once; a closed box opens it first.
            if (!SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0))
                TapDropDown(c);
            // The item's place is asked for only when this task runs. It is queued after the
            // opening taps, so by then they have been dispatched and the list is open; the
            // drop-down may be gone by then, hence IsWindow.
            RunOnUiThread([c, index] {
                RECT r{};
                if (IsWindow(c) &&
                    SendMessageW(c, CB_GETITEMRECT_TW, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
                    TapScreenRect(r);
            });
            return {};
        }
        case ControlKind::MonthCal: {
            RECT r{};
            // The index is the day number; the range is left to the calendar, which refuses days
            // the month does not have.
            if (!SendMessageW(c, MCM_GETDAYRECT_TW, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
                return "the month shown has no day " + std::to_string(index);
            TapClientRect(c, r);
            return {};
        }
        default: return "nothing to choose in a " + KindName(c);
    }
}

} // namespace tw::user
