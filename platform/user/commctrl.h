// The common controls: list view, tab control, month calendar (the combo box, static
// and button classes are the window system's own, in user.h).
#pragma once

#include "platform/user/user.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TAB_CLASSES 0x00000008
#define ICC_DATE_CLASSES 0x00000100
void InitCommonControls();
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc);

#define WC_STATICW u"STATIC"
#define WC_BUTTONW u"BUTTON"
#define WC_COMBOBOXW u"COMBOBOX"
#define WC_LISTVIEWW u"SysListView32"
#define WC_TABCONTROLW u"SysTabControl32"
#define MONTHCAL_CLASSW u"SysMonthCal32"
#define WC_HEADERW u"SysHeader32"

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
#define NM_CLICK (0U - 2U)

// ---- Combo box (drop-down list) ------------------------------------------------------
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDSTATE 0x0157
// The layer's own: the screen rectangle of item wParam in the opened drop-down list
// (lParam: RECT*), scrolling the list so that the item is in view; FALSE when the list is
// not open or there is no such item. Automation taps there to pick an item.
#define CB_GETITEMRECT_TW (WM_USER + 0x7F10)
// The layer's own: the item lit in the opened drop-down list (the one Enter would pick), -1
// when the list is closed.
#define CB_GETHOTITEM_TW (WM_USER + 0x7F11)
#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8

// ---- List view -----------------------------------------------------------------------
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_ALIGNLEFT 0x0800
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
// wParam: the column; lParam: its width in pixels, or LVSCW_AUTOSIZE (its widest cell) or
// LVSCW_AUTOSIZE_USEHEADER (its widest cell or its caption).
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
// POINT*: in report view, x is the first pixel column shown (the horizontal scroll), y 0.
#define LVM_GETORIGIN (LVM_FIRST + 41)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
// The layer's own: the number of columns (the header's item count in the system).
#define LVM_GETCOLUMNCOUNT_TW (LVM_FIRST + 200)
// The layer's own: the client rectangle of column wParam's header (lParam: RECT*), where a
// tap sorts; FALSE when the list shows no header or has no such column.
#define LVM_GETHEADERRECT_TW (LVM_FIRST + 201)

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
};

#define LVIF_TEXT 0x0001
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVNI_ALL 0x0000
#define LVNI_SELECTED 0x0002
struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
#define LVIR_BOUNDS 0
#define LVIR_LABEL 2

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
// After the rows shown have moved (the stylus, LVM_SCROLL, LVM_ENSUREVISIBLE): NMHDR.
#define LVN_ENDSCROLL (LVN_FIRST - 81)
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;

// ---- Tab control ---------------------------------------------------------------------
#define TCS_FOCUSNEVER 0x8000
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---- Tooltips ------------------------------------------------------------------------
// A tooltip holds one tip, its window text. TTM_TRACKPOSITION (lParam: MAKELPARAM(x, y)) is
// the screen point where the tip's text starts; TTM_TRACKACTIVATE (wParam TRUE or FALSE;
// lParam unused) shows it there, sized to its text and kept on the screen, or hides it.
#define TOOLTIPS_CLASSW u"tooltips_class32"
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
// The layer's own: a tooltip for a control's cut texts, owned by the control's top-level
// window and drawn in the control's font; the control destroys it with itself.
HWND CreateTooltipTW(HWND control);
// Shows the tip with the text starting at a screen point (over the cut text it shows whole).
void ShowTooltipTW(HWND tip, LPCWSTR text, int x, int y);

// ---- Month calendar ------------------------------------------------------------------
#define MCM_FIRST 0x1000
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETTODAY (MCM_FIRST + 13)
// The layer's own: the client rectangle of day wParam (1 to 31) of the month shown
// (lParam: RECT*); FALSE when that month has no such day.
#define MCM_GETDAYRECT_TW (WM_USER + 0x7F20)
// The layer's own: the client rectangle of a part of the title (wParam: MCTP_*_TW) into
// lParam (RECT*); FALSE for the year's arrows while they are not shown.
#define MCM_GETTITLERECT_TW (WM_USER + 0x7F21)
#define MCTP_MONTH_TW 0
#define MCTP_YEAR_TW 1
#define MCTP_YEARUP_TW 2
#define MCTP_YEARDOWN_TW 3
#define MCN_FIRST (0U - 750U)
#define MCN_SELCHANGE (MCN_FIRST + 1)
#define MCN_SELECT (MCN_FIRST + 4)
struct NMSELCHANGE {
    NMHDR nmhdr;
    SYSTEMTIME stSelStart;
    SYSTEMTIME stSelEnd;
};
typedef NMSELCHANGE NMSELECT;
