// The Team tab (one team's games against their opponents) and the Roster tab (one team's
// players), each rebuilt from its hidden table by a scan whenever a team is picked.
#include "views/views.h"

#include "platform/user/commctrl.h"
#include "res/resource.h"

void ShowTeamSchedule(HWND dialog, int team) {
    HWND seasonTable = GetDlgItem(dialog, IDC_SEASON_TABLE);
    SendDlgItemMessageW(dialog, IDC_TEAM_SCHEDULE_LIST, LVM_DELETEALLITEMS, 0, 0);

    // The whole season is scanned: a team's games are spread over all of it.
    int rows = ListRowCount(seasonTable);
    for (int row = 0; row < rows; row++) {
        // The date is read only for the team's own games, most rows being other teams'.
        ListCell schedule, visitorCell, homeCell;
        ReadListCell(seasonTable, row, 1, visitorCell);
        ReadListCell(seasonTable, row, 2, homeCell);
        LONG visitor = Wtol(visitorCell);
        LONG home = Wtol(homeCell);
        if (visitor < 0) {
            continue; // the All-Star Game belongs to no team's schedule
        }
        WCHAR game[256];
        if (visitor == team) {
            WcsCopy(game, 256, u" @ ");
            WcsAppend(game, 256, TeamNameOrEmpty((int)home));
        } else if (home == team) {
            WcsCopy(game, 256, u" vs ");
            WcsAppend(game, 256, TeamNameOrEmpty((int)visitor));
        } else {
            continue;
        }
        ReadListCell(seasonTable, row, 0, schedule);
        AddTeamScheduleRow(dialog, schedule, game);
    }
}

void AddTeamScheduleRow(HWND dialog, LPCWSTR scheduleText, LPCWSTR gameText) {
    FormatGameTime(scheduleText);
    LPCWSTR cells[3] = {GameDateText, gameText, GameTimeText};
    HWND list = GetDlgItem(dialog, IDC_TEAM_SCHEDULE_LIST);
    AppendListRow(list, cells, 3);
}

void ShowRoster(HWND dialog, int team) {
    HWND rosterTable = GetDlgItem(dialog, IDC_ROSTER_TABLE);
    SendDlgItemMessageW(dialog, IDC_ROSTER_LIST, LVM_DELETEALLITEMS, 0, 0);

    // The roster file keeps each team's players together, teams in ascending order, so
    // the scan ends at the first player of a higher team.
    int rows = ListRowCount(rosterTable);
    for (int row = 0; row < rows; row++) {
        ListCell teamCell;
        ReadListCell(rosterTable, row, 0, teamCell);
        LONG rowTeam = Wtol(teamCell);
        if (rowTeam == team) {
            ListCell c1, c2, c3, c4, c5;
            ReadListCell(rosterTable, row, 1, c1);
            ReadListCell(rosterTable, row, 2, c2);
            ReadListCell(rosterTable, row, 3, c3);
            ReadListCell(rosterTable, row, 4, c4);
            ReadListCell(rosterTable, row, 5, c5);
            AddRosterRow(dialog, c1, c2, c3, c4, c5);
        }
        if (rowTeam > team) {
            break;
        }
    }
}

void AddRosterRow(HWND dialog, LPCWSTR c1, LPCWSTR c2, LPCWSTR c3, LPCWSTR c4, LPCWSTR c5) {
    if (c1[0] == 0) {
        return; // a player without a number is not shown
    }
    LPCWSTR cells[5] = {c1, c2, c3, c4, c5};
    HWND list = GetDlgItem(dialog, IDC_ROSTER_LIST);
    AppendListRow(list, cells, 5);
}
