// The views' scans over the bundled season and rosters: a team's schedule, the Today view
// of the season's last day (the longest scan), the three lists of game times shown again
// after a new zone, and sorting a full team's roster; the same scans over a season a
// hundred times as long, and the sort of rosters of 24, 240 and 2,400 players.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "data/data.h"
#include "platform/base/base.h"
#include "platform/locale/locale.h"
#include "platform/user/commctrl.h"
#include "res/resource.h"
#include "views/views.h"

namespace {

void AddColumns(HWND list, int count) {
    for (int column = 0; column < count; column++) {
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.cx = 40;
        col.pszText = (LPWSTR)u"c";
        SendMessageW(list, LVM_INSERTCOLUMNW, (WPARAM)column, (LPARAM)&col);
    }
}

void AddList(HWND parent, int id, int columns, DWORD style = 0) {
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | LVS_REPORT | style, 0, 0, 200, 200,
                                parent, (HMENU)(INT_PTR)id, nullptr, nullptr);
    AddColumns(list, columns);
}

// The parts of the main window that the views read and write, filled by the program's own
// readers from the bundled files.
HWND MakeWindow() {
    static HWND window = nullptr;
    if (window) {
        return window;
    }
    InitCommonControls();
    window = CreateWindowExW(0, WC_STATICW, u"bench", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr,
                             nullptr, nullptr);
    AddList(window, IDC_TAB_STRIP, 0);
    AddList(window, IDC_SEASON_TABLE, 3);
    AddList(window, IDC_SEASON_LIST, 3);
    AddList(window, IDC_ROSTER_TABLE, 6);
    AddList(window, IDC_TEAM_SCHEDULE_LIST, 3);
    AddList(window, IDC_TODAY_LIST, 2);
    AddList(window, IDC_ROSTER_LIST, 5);
    AddList(window, IDC_SORT_SCRATCH_LIST, 5, LVS_SORTASCENDING);
    CreateWindowExW(0, WC_STATICW, u"", WS_CHILD, 0, 0, 100, 20, window,
                    (HMENU)(INT_PTR)IDC_DATE_LABEL, nullptr, nullptr);
    MainDialog = window;
    LoadSeason(window, u"" TW_TEST_DATA "/Season.dat");
    LoadRosterTable(window, u"" TW_TEST_DATA "/Roster.dat");
    return window;
}

void BM_ShowTeamSchedule(benchmark::State& state) {
    HWND window = MakeWindow();
    for (auto _ : state) {
        ShowTeamSchedule(window, 4);
    }
    state.counters["rows"] =
        (double)SendDlgItemMessageW(window, IDC_TEAM_SCHEDULE_LIST, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_ShowTeamSchedule)->Unit(benchmark::kMicrosecond);

void BM_ShowTodayLastDay(benchmark::State& state) {
    HWND window = MakeWindow();
    SYSTEMTIME last = {};
    last.wYear = 2004;
    last.wMonth = 4;
    last.wDay = 4;
    SystemTimeToVariantTime(&last, &CurrentDay);
    RefreshDateLabel(window);
    for (auto _ : state) {
        ShowToday(window);
    }
    state.counters["rows"] =
        (double)SendDlgItemMessageW(window, IDC_TODAY_LIST, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_ShowTodayLastDay)->Unit(benchmark::kMicrosecond);

// A new zone saved in Options: the Season list filled again from the season table, the
// team schedule and the Today view (of the season's last day) rebuilt, each list back at
// its place; the work between Save and the repaint.
void BM_RefreshGameTimes(benchmark::State& state) {
    HWND window = MakeWindow();
    SYSTEMTIME last = {};
    last.wYear = 2004;
    last.wMonth = 4;
    last.wDay = 4;
    SystemTimeToVariantTime(&last, &CurrentDay);
    for (auto _ : state) {
        RefreshGameTimes(window);
    }
    state.counters["rows"] =
        (double)SendDlgItemMessageW(window, IDC_SEASON_LIST, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_RefreshGameTimes)->Unit(benchmark::kMicrosecond);

void BM_SortRosterFullTeam(benchmark::State& state) {
    HWND window = MakeWindow();
    ShowRoster(window, 4);
    // Each pass reverses the order the last one left, as taps on one header do.
    for (auto _ : state) {
        SortDescending = !SortDescending;
        SortRoster(1);
    }
    state.counters["rows"] =
        (double)SendDlgItemMessageW(window, IDC_ROSTER_LIST, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_SortRosterFullTeam)->Unit(benchmark::kMicrosecond);

// A roster view of Arg players with made-up names, numbers and sizes, sorted by name in
// turns ascending and descending.
void BM_SortRosterRows(benchmark::State& state) {
    HWND window = MakeWindow();
    HWND list = GetDlgItem(window, IDC_ROSTER_LIST);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int row = 0; row < state.range(0); row++) {
        WCHAR number[8], name[16], height[8], weight[8];
        FormatDecimal(number, 8, (long)next(99) + 1);
        for (int k = 0; k < 10; k++) {
            name[k] = (WCHAR)(k == 0 ? u'A' + next(26) : k == 5 ? u' ' : u'a' + next(26));
        }
        name[10] = 0;
        height[0] = u'6';
        height[1] = u'-';
        FormatDecimal(height + 2, 6, (long)next(12));
        FormatDecimal(weight, 8, 170 + (long)next(60));
        AddRosterRow(window, number, name, row % 3 ? u"D" : u"C", height, weight);
    }
    for (auto _ : state) {
        SortDescending = !SortDescending;
        SortRoster(1);
    }
    state.counters["rows"] = (double)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_SortRosterRows)->Arg(24)->Arg(240)->Arg(2400)->Unit(benchmark::kMicrosecond);

// The parts of the main window over the bundled season read a hundred times in a row:
// 123,100 games.
HWND MakeLongSeasonWindow() {
    static HWND window = nullptr;
    if (window) {
        MainDialog = window;
        return window;
    }
    InitCommonControls();
    window = CreateWindowExW(0, WC_STATICW, u"bench", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr,
                             nullptr, nullptr);
    AddList(window, IDC_TAB_STRIP, 0);
    AddList(window, IDC_SEASON_TABLE, 3);
    AddList(window, IDC_SEASON_LIST, 3);
    AddList(window, IDC_TEAM_SCHEDULE_LIST, 3);
    AddList(window, IDC_TODAY_LIST, 2);
    CreateWindowExW(0, WC_STATICW, u"", WS_CHILD, 0, 0, 100, 20, window,
                    (HMENU)(INT_PTR)IDC_DATE_LABEL, nullptr, nullptr);
    for (int copy = 0; copy < 100; copy++) {
        LoadSeason(window, u"" TW_TEST_DATA "/Season.dat");
    }
    MainDialog = window;
    return window;
}

void SetCurrentDay(int year, int month, int day) {
    SYSTEMTIME date = {};
    date.wYear = (WORD)year;
    date.wMonth = (WORD)month;
    date.wDay = (WORD)day;
    SystemTimeToVariantTime(&date, &CurrentDay);
}

void BM_LongSeasonTeamSchedule(benchmark::State& state) {
    HWND window = MakeLongSeasonWindow();
    for (auto _ : state) {
        ShowTeamSchedule(window, 4);
    }
    state.counters["games"] =
        (double)SendDlgItemMessageW(window, IDC_SEASON_TABLE, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_LongSeasonTeamSchedule)->Unit(benchmark::kMillisecond);

void BM_LongSeasonToday(benchmark::State& state) {
    HWND window = MakeLongSeasonWindow();
    SetCurrentDay(2004, 4, 4);
    RefreshDateLabel(window);
    for (auto _ : state) {
        ShowToday(window);
    }
    state.counters["rows"] =
        (double)SendDlgItemMessageW(window, IDC_TODAY_LIST, LVM_GETITEMCOUNT, 0, 0);
}
BENCHMARK(BM_LongSeasonToday)->Unit(benchmark::kMillisecond);

// The ">" and "<" buttons in turns around the season's last day, as the main window
// handles them.
void BM_LongSeasonDayButton(benchmark::State& state) {
    HWND window = MakeLongSeasonWindow();
    SetCurrentDay(2004, 4, 4);
    double step = 1.0;
    for (auto _ : state) {
        CurrentDay = CurrentDay + step;
        step = -step;
        if (RefreshDateLabel(window)) {
            ShowToday(window);
        }
    }
}
BENCHMARK(BM_LongSeasonDayButton)->Unit(benchmark::kMillisecond);

} // namespace
