// The season file: every game of the season, into the hidden season table and the
// Season tab's list.
#include "data/data.h"
#include "platform/user/commctrl.h"
#include "res/resource.h"

namespace {

// A game: its schedule text, visitor and home team. A line whose first field is shorter
// than two characters holds no game.
void AddSeasonRow(HWND dialog, const LPCWSTR* fields) {
    if (fields[0] && WcsLen(fields[0]) >= 2) {
        AddSeasonListRow(dialog, fields[0], fields[1] ? fields[1] : u"",
                         fields[2] ? fields[2] : u"");
        AppendListRow(GetDlgItem(dialog, IDC_SEASON_TABLE), fields, 3);
    }
}

} // namespace

int LoadSeason(HWND dialog, LPCWSTR path) {
    return ReadDataRows(dialog, path, 3, AddSeasonRow);
}

void AddSeasonListRow(HWND dialog, LPCWSTR field1, LPCWSTR field2, LPCWSTR field3) {
    int visitor = (int)_wtol(field2 ? field2 : u"");
    int home = (int)_wtol(field3 ? field3 : u"");
    if (!field1 || WcsLen(field1) < 2) {
        return;
    }
    FormatGameTime(field1);
    WCHAR game[256];
    WCHAR homeName[256];
    WcsCopy(game, 256, TeamNameOrEmpty(visitor));
    WcsCopy(homeName, 256, TeamNameOrEmpty(home));
    WcsAppend(game, 256, u" @ ");
    WcsAppend(game, 256, homeName);
    LPCWSTR cells[3] = {GameDateText, game, GameTimeText};
    AppendListRow(GetDlgItem(dialog, IDC_SEASON_LIST), cells, 3);
}

void RefillSeasonList(HWND dialog) {
    HWND table = GetDlgItem(dialog, IDC_SEASON_TABLE);
    HWND list = GetDlgItem(dialog, IDC_SEASON_LIST);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    int rows = ListRowCount(table);
    for (int row = 0; row < rows; row++) {
        ListCell when, visitor, home;
        ReadListCell(table, row, 0, when);
        ReadListCell(table, row, 1, visitor);
        ReadListCell(table, row, 2, home);
        AddSeasonListRow(dialog, when, visitor, home);
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}
