// Schedule data: the team table and the readers of the three data files.
#pragma once

#include "shared/shared.h"

// Lines of the data files: clears a 1024-byte buffer, reads one line of at most 1023
// bytes, widens it ("%hs") into wide (1024 characters) and cuts the line end off it, so
// that no field keeps a line feed or carriage return. The stream's error and end-of-file
// states tell the caller what the read met.
void ReadDataLine(FILE* file, WCHAR* wide, size_t cap);
// Splits a line at commas into its first count fields (wcstok's rule: no empty fields);
// the fields the line lacks are null.
void SplitDataFields(WCHAR* line, LPCWSTR* fields, int count);
// Reads a whole data file of rows: each line, split into its first count fields (at most
// MaxDataFields), goes to row in file order. 1 at the end of the file; 0 when the file
// cannot be opened or a read fails, after the rows read so far.
constexpr int MaxDataFields = 6;
typedef void (*DataRowProc)(HWND dialog, const LPCWSTR* fields);
int ReadDataRows(HWND dialog, LPCWSTR path, int count, DataRowProc row);

// Team table
// TeamTable[0] is the All-Star Game (TeamIndex -1); TeamTable[i + 1] is team i.
extern const LPCWSTR TeamTable[31];

// Season file
int LoadSeason(HWND dialog, LPCWSTR path);
void AddSeasonListRow(HWND dialog, LPCWSTR field1, LPCWSTR field2, LPCWSTR field3);
// Empties the Season tab's list and fills it again from the season table, with the times
// of the zone in force now.
void RefillSeasonList(HWND dialog);

// Standings file
extern WCHAR StandingsAsOf[112];
void AddStandingsRow(HWND dialog, LPCWSTR c0, LPCWSTR c1, LPCWSTR c2, LPCWSTR c3, LPCWSTR c4);
void PlaceDivisionBanners(HWND dialog);
void PaintStandingsTitle(HWND dialog);
void LabelStandingsTitle(HWND dialog);

// Roster file
void AddRosterTableRow(HWND dialog, LPCWSTR f1, LPCWSTR f2, LPCWSTR f3, LPCWSTR f4, LPCWSTR f5,
                       LPCWSTR f6);
