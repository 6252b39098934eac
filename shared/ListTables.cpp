// List views as the program's tables: rows appended at the end, text cells read back.
#include "shared/shared.h"
#include "platform/user/commctrl.h"

// Makes a list view act as a table: AppendListRow inserts the first cell as a new item at the
// current row count, then sets each later cell as a subitem of the returned row; ReadListCell
// copies one cell into a 256-character buffer.
int AppendListRow(HWND list, const LPCWSTR* cells, int count) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = ListRowCount(list);
    item.iSubItem = 0;
    item.pszText = (LPWSTR)(cells[0] ? cells[0] : u"");
    int row = (int)SendMessageW(list, LVM_INSERTITEMW, 0, (LPARAM)&item);
    if (row < 0) {
        return -1;
    }
    // Later cells go to the row the insert returned, counting columns from 1.
    for (int cell = 1; cell < count; cell++) {
        LVITEMW text = {};
        text.iSubItem = cell;
        text.pszText = (LPWSTR)(cells[cell] ? cells[cell] : u"");
        SendMessageW(list, LVM_SETITEMTEXTW, row, (LPARAM)&text);
    }
    return row;
}

int ListRowCount(HWND list) {
    return (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
}

void ReadListCell(HWND list, int row, int column, ListCell cell) {
    // Starts empty, so the cell reads as empty text if nothing is copied.
    cell[0] = 0;
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = cell;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
    // Ends the text even if the control filled the whole buffer.
    cell[255] = 0;
}
