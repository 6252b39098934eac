// The bundled 2003-04 season and rosters on a game day, 10 January 2004, looked at through
// the tabs as a user sees them; screenshots of the tabs go to the build folder. What the tabs
// show that day is in game_day.json, which the end-to-end views_game_day.sh expects too.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "res/resource.h"

using viewstest::Files;
using viewstest::Program;
using viewstest::Rows;

namespace {

std::string Bundled(const char* name) {
    std::ifstream in(std::string(TW_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Files BundledFiles() {
    Files files;
    files.season = Bundled("Season.dat");
    files.roster = Bundled("Roster.dat");
    files.favoriteTeam = 0; // Avalanche
    return files;
}

nlohmann::json GameDay() {
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/tests/views/game_day.json");
    return nlohmann::json::parse(in);
}

std::string Shot(const char* name) {
    return std::string(TW_BINARY_DIR) + "/" + name;
}

} // namespace

TEST(BundledSeason, GameDayTodayTeamAndRosterTabs) {
    const nlohmann::json expected = GameDay();
    Program program(BundledFiles(), 2004, 1, 10);

    program.ChooseTab(1);
    EXPECT_EQ(program.Cells(IDC_TODAY_LIST), expected["today"].get<Rows>());
    program.Screenshot(Shot("views-today.png"));

    program.ChooseTab(2);
    Rows team = program.Cells(IDC_TEAM_SCHEDULE_LIST);
    EXPECT_EQ(team.size(), expected["team_games"].get<size_t>());
    for (const auto& row : team) {
        EXPECT_TRUE(row[1].rfind(" @ ", 0) == 0 || row[1].rfind(" vs ", 0) == 0) << row[1];
    }
    program.Screenshot(Shot("views-team.png"));

    program.ChooseTab(3);
    Rows shown = program.Cells(IDC_ROSTER_LIST);
    ASSERT_EQ(shown.size(), expected["roster_players"].get<size_t>());
    program.TapColumn(IDC_ROSTER_LIST, 1);
    Rows ascending = program.Cells(IDC_ROSTER_LIST);
    program.TapColumn(IDC_ROSTER_LIST, 1);
    Rows descending = program.Cells(IDC_ROSTER_LIST);
    ASSERT_EQ(ascending.size(), expected["roster_players"].get<size_t>());
    EXPECT_NE(ascending, shown);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end(),
                               [](const auto& a, const auto& b) { return a[1] < b[1]; }));
    EXPECT_EQ(descending, Rows(ascending.rbegin(), ascending.rend()));
    program.Screenshot(Shot("views-roster.png"));
}
