// What the program's areas share: the names one area gives the others. Every area
// includes this header; an area's own header holds what only app/ uses of it, so only
// app/ includes the other areas.
#pragma once

#include "platform/user/user.h"

// The instance, the main window and the three data files in the data directory, set
// once at start-up (app/).
extern HINSTANCE AppInstance;
extern HWND MainDialog;
extern WCHAR StandingsPath[MAX_PATH];
extern WCHAR RosterPath[MAX_PATH];
extern WCHAR SeasonPath[MAX_PATH];

// The program's key under HKEY_LOCAL_MACHINE: the data directory and the settings (the
// installer writes the data directory there too).
inline constexpr WCHAR ProgramKey[] = u"Software\\Vellmore\\tarnwick";

// Finds a top-level window by its exact title, shows it and brings it to the front; 1 if
// found (app/).
int ActivateWindowByTitle(LPCWSTR title);
// Runs dialog template id of AppInstance as a modal dialog with no owner window and
// creation parameter 0; returns when it ends, with its result (-1 when there is no such
// template) (app/).
INT_PTR RunTemplate(int id, DLGPROC proc);
// The empty command bar that the auxiliary dialogs create (app/).
HWND CreateEmptyMenuBar(HWND dialog);

// The settings (settings/).
extern int HourOffset;
extern int FavoriteTeam;
extern int ZoneIndex;
// After a new time zone has been saved: the Season, Team and Today lists show their games'
// times in it, each list at the place the user left it (app/).
void RefreshGameTimes(HWND dialog);

// The team table (data/): a team's display name, null outside -1..29; TeamNameOrEmpty
// gives an empty name there, as a game with a team outside the table shows it.
LPCWSTR TeamName(int teamIndex);
LPCWSTR TeamNameOrEmpty(int teamIndex);
// "Tahoma" 14 bold, made once: the standings title and the Today tab's date are drawn in it
// (data/).
HFONT TitleFont();

// Game time conversion (views/): a schedule date/time text into the Eastern date
// ("MM/dd") and the local start time ("7:30p"), overwritten by each call.
extern WCHAR GameDateText[129];
extern WCHAR GameTimeText[129];
void FormatGameTime(LPCWSTR scheduleText);

// What a download reloads: the standings and the roster table (data/), and the roster
// view, which sorts anew from its first tap (views/).
int LoadStandings(HWND dialog, LPCWSTR path);
int LoadRosterTable(HWND dialog, LPCWSTR path);
extern int LastSortColumn;
void ShowRoster(HWND dialog, int team);
// What a download must be before it replaces a stored file (data/): a whole standings
// (roster) file that its reader can show: the title line and 30 team lines of five fields,
// then only blank lines (player lines of six fields, teams 0 to 29 in ascending order, every
// team named), the last line ended. The file is read from its start. 1 if it is; 0 with a
// sentence saying why it is not.
int CheckStandingsFile(FILE* file, WCHAR* problem, size_t cap);
int CheckRosterFile(FILE* file, WCHAR* problem, size_t cap);

// List views as tables (shared/ListTables.cpp): rows are appended at the position equal
// to the row count; cells are text, read back as at most 255 characters.
typedef WCHAR ListCell[256];
// Appends a row of text cells; a null cell is an empty one. Returns the row's position,
// or -1.
int AppendListRow(HWND list, const LPCWSTR* cells, int count);
int ListRowCount(HWND list);
// Reads one cell; a row or column that does not exist reads as an empty text.
void ReadListCell(HWND list, int row, int column, ListCell cell);
