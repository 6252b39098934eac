/*
 * Tests two startup checks against files in a temporary home. CheckSeasonFile gives 1 or 0 for a
 * season file, judged by its first line. ReadInstallPaths builds the standings, roster and season
 * paths from an Install registry value and gives 1 or 0. StandingsPath, RosterPath and SeasonPath
 * are globals that outlive each test, so the fixture clears them before every test. The cases are
 * tables, and each case is named by SCOPED_TRACE.
 */
#include "app/app.h"
#include "data/data.h"
#include "tests/support/temp_home.h"

namespace {

class StartupChecks : public TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        // These buffers are globals that stay set across tests in one process. A failed lookup is
        // checked by a zero first character, so a path left over from an earlier test would hide a
        // failure.
        StandingsPath[0] = RosterPath[0] = SeasonPath[0] = 0;
    }
};

// The cases show that leading commas are skipped before the date, that a header line or a first
// line of bare commas fails, that the date alone is enough, and that the day must exist (02/30
// gives 0). A first line longer than any buffer still passes on its start.
TEST_F(StartupChecks, SeasonFileMustStartIn2003) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        {"date and time", "10/08/2003 19:00,4,23\r\n10/08/2003 19:00,9,12\r\n", 1},
        {"next season", "10/08/2004 19:00,4,23\r\n", 0},
        {"date alone", "10/08/2003,4,23\r\n", 1},
        {"no date", "Date,Visitor,Home\r\n10/08/2003 19:00,4,23\r\n", 0},
        {"no comma", "10/08/2003 19:00\r\n", 1},
        {"no line end", "10/08/2003 19:00", 1},
        {"leading commas", ",,10/08/2003 19:00,4,23\r\n", 1},
        {"empty file", "", 0},
        {"commas only", ",,,\r\n10/08/2003 19:00,4,23\r\n", 0},
        {"no such day", "02/30/2003 19:00,4,23\r\n", 0},
        {"a century later", "10/08/2103 19:00,4,23\r\n", 1},
        {"first line too long for the buffer", "10/08/2003 19:00," + std::string(2000, 'x'), 1},
        {"high bytes", "\xe9\xff\x81,1\r\n", 0},
    };
    std::u16string path = Wide(dir) + u"\\Season.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir + "/Season.dat", c.bytes);
        EXPECT_EQ(CheckSeasonFile(path.c_str()), c.result);
    }
    // A missing file and a folder in the file's place both give 0.
    EXPECT_EQ(CheckSeasonFile((Wide(dir) + u"\\Missing.dat").c_str()), 0);
    EXPECT_EQ(CheckSeasonFile(Wide(dir).c_str()), 0); // a folder, not a file
    EXPECT_EQ(CheckSeasonFile(u"" TW_TEST_DATA "/Season.dat"), 1);
}

// Each path is the Install value, then one backslash, then the file name; nothing is stripped or
// added to the value itself.
TEST_F(StartupChecks, InstallValueBuildsTheThreePaths) {
    WriteKey("\"Install\"=\"/opt/tw\"\r\n");
    ASSERT_EQ(ReadInstallPaths(), 1);
    EXPECT_EQ(std::u16string(StandingsPath), u"/opt/tw\\Standings.dat");
    EXPECT_EQ(std::u16string(RosterPath), u"/opt/tw\\Roster.dat");
    EXPECT_EQ(std::u16string(SeasonPath), u"/opt/tw\\Season.dat");

    // A value that ends in a backslash keeps it, so the result has two backslashes before
    // Season.dat.
    WriteKey("\"Install\"=\"C:\\\\Data\\\\\"\r\n"); // a trailing backslash is kept
    ASSERT_EQ(ReadInstallPaths(), 1);
    EXPECT_EQ(std::u16string(SeasonPath), u"C:\\Data\\\\Season.dat");

    // The REG_BINARY-style value holds the UTF-16 text "/t" with no terminating zero; the expected
    // "/t\Roster.dat" shows that the reader ends the string itself.
    WriteKey("\"Install\"=hex(1):2f,00,74,00\r\n"); // stored without its terminator
    ASSERT_EQ(ReadInstallPaths(), 1);
    EXPECT_EQ(std::u16string(RosterPath), u"/t\\Roster.dat");
}

// Standings.dat is the longest of the three names, so it sets the limit. "/" plus 244 characters
// plus "\Standings.dat" is 259 characters, which still fits with its terminator. One more
// character fails, as do values of 259 and 260 characters and 260 characters stored without a
// terminator.
TEST_F(StartupChecks, InstallLookupFailsWithoutCuttingAPath) {
    struct Case {
        const char* name;
        std::string values;
        int result;
    } cases[] = {
        {"longest that fits", "\"Install\"=\"/" + std::string(244, 'd') + "\"\r\n", 1},
        {"one too long for Standings.dat", "\"Install\"=\"/" + std::string(245, 'd') + "\"\r\n", 0},
        {"fills the buffer", "\"Install\"=\"/" + std::string(258, 'd') + "\"\r\n", 0},
        {"larger than the buffer", "\"Install\"=\"/" + std::string(259, 'd') + "\"\r\n", 0},
        {"260 characters, no terminator",
         "\"Install\"=hex(1):" +
             [] {
                 std::string h;
                 for (int i = 0; i < 260; ++i)
                     h += i ? ",64,00" : "64,00";
                 return h;
             }() +
             "\r\n",
         0},
        {"no Install", "\"OffSet\"=\"0\"\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so the check on a failing case cannot see a path that an
        // earlier, successful case left behind.
        StandingsPath[0] = RosterPath[0] = SeasonPath[0] = 0;
        WriteKey(c.values);
        EXPECT_EQ(ReadInstallPaths(), c.result);
        if (c.result) {
            // Only the 245-character value succeeds, so 259 is the longest path the buffers hold.
            EXPECT_EQ(WcsLen(StandingsPath), 259u);
        } else {
            // A failure leaves the paths untouched, not cut short: both the first and the last
            // path are still empty.
            EXPECT_EQ(StandingsPath[0], 0);
            EXPECT_EQ(SeasonPath[0], 0);
        }
    }
    // With the registry file gone, or holding text that is no registry, the lookup fails.
    unlink(registry.c_str());
    EXPECT_EQ(ReadInstallPaths(), 0);
    WriteAll(registry, "not a registry\r\n");
    EXPECT_EQ(ReadInstallPaths(), 0);
}

} // namespace
