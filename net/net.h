// Download: the HTTP fetch of the standings and roster files and the download dialog.
#pragma once

#include "shared/shared.h"
#include "platform/inet/inet.h"

extern HINTERNET SessionHandle;
extern HINTERNET ConnectHandle;
extern HINTERNET RequestHandle;
extern WCHAR DownloadError[256];
extern int DownloadKind; // what the download dialog fetches: 1 standings, 0 rosters
extern int PendingRosterTeam;

int FetchStandings(HWND dialog);
int FetchRosters(HWND dialog);
void ReportDownloadFailure();
void CloseInternetHandles();
LPWSTR InternetErrorText(DWORD code, LPWSTR text, size_t cap);
INT_PTR DownloadDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
