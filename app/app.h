// Application frame: start-up, the main window's layout and behaviour, command bars.
#pragma once

#include "shared/shared.h"

extern HWND MenuBar;

// Start-up
// Sets the user up (data directory, Install) when no Install is stored and the program's
// bundle lies beside it; says on stderr why when it cannot, and start-up then refuses. Once
// set up, the season file of the user's data directory follows that bundle.
void SetUpAtStart();
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
int ReadInstallPaths();
int CheckSeasonFile(LPCWSTR path);
// Removes what a download or an install killed halfway left beside the three data files.
void RemoveDataLeftovers();

// Layout of the main window
void InsertTabs(HWND dialog);
void ShowTab(HWND dialog);
void CreateListColumns(HWND dialog);
void FillTeamCombos(HWND dialog);
void NameDayButtons(HWND dialog);

// Behaviour of the main window
INT_PTR MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ExitCleanup();
int CloseHelpViewer();
HWND CreateMainMenuBar(HWND dialog);
int TrackBanners(HWND dialog);
