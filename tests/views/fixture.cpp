/*
 * Runs the program under test on a test desktop over a temporary data directory, and drives and
 * reads its main window for the tests. The constructor writes the season, roster and standings
 * files and a registry file naming that directory and the favourite team, then starts WinMain with
 * the desktop's clock on the chosen day. Requests that change something go through Act, which
 * waits for the desktop to idle. Reads of controls and globals run inside OnUi, so they happen on
 * the program's UI side. The destructor ends the desktop before it deletes the directory.
 */
#include "fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "platform/user/commctrl.h"
#include "res/res.h"
#include "res/resource.h"
#include "views/views.h"

namespace viewstest {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Only the date and the hour 20:00 are set; minutes, seconds and the weekday stay zero.
SYSTEMTIME Evening(WORD year, WORD month, WORD day) {
    SYSTEMTIME start = {};
    start.wYear = year;
    start.wMonth = month;
    start.wDay = day;
    start.wHour = 20; // the day counts, not the hour
    return start;
}

} // namespace

std::string Utf8(LPCWSTR text) {
    char narrow[1024];
    NarrowUtf8(narrow, sizeof(narrow), text);
    return narrow;
}

// Windows appear in automation requests as this integer, as ChooseDay sends them.
long long Handle(HWND window) {
    return (long long)(uintptr_t)window;
}

Program::Program(const Files& files, WORD year, WORD month, WORD day) {
    char pattern[] = "/tmp/tw-views-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::path dir(dir_);
    WriteFile(dir / "Season.dat", files.season);
    WriteFile(dir / "Roster.dat", files.roster);
    // An empty standings text means the bundled Standings.dat is copied in its place.
    if (files.standings.empty())
        std::filesystem::copy_file(std::filesystem::path(TW_TEST_DATA) / "Standings.dat",
                                   dir / "Standings.dat");
    else
        WriteFile(dir / "Standings.dat", files.standings);
    char team[16];
    // A registry dword is written as eight hex digits, so a favorite team of 11 becomes 0000000b.
    std::snprintf(team, sizeof(team), "%08x", files.favoriteTeam);
    WriteFile(dir / "registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n"
                                    "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\r\n"
                                    "\"Install\"=\"" +
                                        dir_ + "\"\r\n\"OffSet\"=\"0\"\r\n\"Team\"=dword:" + team +
                                        "\r\n\"Index\"=dword:0000000b\r\n");
    // The last argument, 1, overwrites the variable, so each Program points at its own registry
    // file rather than an earlier test's.
    setenv("TARNWICK_REGISTRY", (dir / "registry.reg").c_str(), 1);

    // The sort state as a fresh start of the program has it.
    LastSortColumn = -1;
    SortDescending = 0;

    desktop_ = std::make_unique<TestDesktop>(
        [] {
            // The lambda builds the module instance from the program's resources and runs WinMain
            // on the desktop.
            HINSTANCE instance = CreateModuleInstance(ProgramResources(), ProgramResourceCount());
            return WinMain(instance, nullptr, nullptr, SW_SHOW);
        },
        Evening(year, month, day));
    // This returns only once the start-up chain has filled the views, so tests may read them at
    // once.
    desktop_->Idle();
}

Program::~Program() {
    // The desktop is ended first, so the program is gone before its files are deleted; failures to
    // delete are ignored.
    desktop_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string Program::Act(const std::string& request) {
    std::string reply = desktop_->Request(request);
    desktop_->Idle();
    return reply;
}

Rows Program::Cells(int listId) {
    Rows rows;
    OnUi([&] {
        HWND list = GetDlgItem(MainDialog, listId);
        // The loops ask the list for its row and column counts, then fetch each cell into a
        // 256-character buffer.
        int count = (int)SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        int columns = (int)SendMessageW(list, LVM_GETCOLUMNCOUNT_TW, 0, 0);
        for (int row = 0; row < count; row++) {
            std::vector<std::string> cells;
            for (int column = 0; column < columns; column++) {
                WCHAR text[256] = {};
                LVITEMW item = {};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = 256;
                SendMessageW(list, LVM_GETITEMTEXTW, (WPARAM)row, (LPARAM)&item);
                cells.push_back(Utf8(text));
            }
            rows.push_back(cells);
        }
    });
    return rows;
}

void Program::ChooseTab(int tab) {
    Act(R"({"op":"choose","window":"Tarnwick","id":1001,"index":)" + std::to_string(tab) + "}");
}

void Program::Choose(int comboId, int index) {
    Act(R"({"op":"choose","window":"Tarnwick","id":)" + std::to_string(comboId) + R"(,"index":)" +
        std::to_string(index) + "}");
}

void Program::ChooseDay(HWND window, int day) {
    Act(R"({"op":"choose","window":)" + std::to_string(Handle(window)) + R"(,"id":)" +
        std::to_string(IDC_MONTH_CALENDAR) + R"(,"index":)" + std::to_string(day) + "}");
}

void Program::TapColumn(int listId, int column) {
    POINT at = {};
    OnUi([&] {
        HWND list = GetDlgItem(MainDialog, listId);
        RECT box = {};
        GetWindowRect(list, &box);
        int left = 0;
        for (int c = 0; c < column; c++) {
            // Adds up the widths of the columns to the left of the tapped one. With widths 20 and
            // 80, a tap on column 1 lands at box.left + 1 + 20 + 40 = box.left + 61.
            left += (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, (WPARAM)c, 0);
        }
        int width = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, (WPARAM)column, 0);
        // The header is the list's first line, inside its border.
        at.x = box.left + 1 + left + width / 2;
        at.y = box.top + 6;
    });
    // The point is worked out on the UI side, and the tap is sent afterwards through Act.
    Act(R"({"op":"tap","x":)" + std::to_string(at.x) + R"(,"y":)" + std::to_string(at.y) + "}");
}

void Program::Command(int id) {
    Act(R"({"op":"command","window":"Tarnwick","id":)" + std::to_string(id) + "}");
}

std::string DayText(Program& program) {
    std::string text;
    program.OnUi([&] { text = Utf8(CurrentDayText); });
    return text;
}

std::string Selection(Program& program, HWND window) {
    SYSTEMTIME date = {};
    program.OnUi(
        [&] { SendDlgItemMessageW(window, IDC_MONTH_CALENDAR, MCM_GETCURSEL, 0, (LPARAM)&date); });
    char text[32];
    // Writes month, day and year with zero padding; a calendar that reports no selection gives
    // 00/00/0000.
    std::snprintf(text, sizeof(text), "%02u/%02u/%04u", date.wMonth, date.wDay, date.wYear);
    return text;
}

bool Visible(Program& program, HWND window) {
    BOOL shown = FALSE;
    program.OnUi([&] { shown = window && IsWindowVisible(window); });
    return shown != FALSE;
}

void Program::Screenshot(const std::string& path) {
    // Sent without Act, so the desktop is not idled after the screenshot.
    desktop_->Request(R"({"op":"screenshot","path":")" + path + "\"}");
}

} // namespace viewstest
