/*
 * Checks ReadSettings and WriteSettings against the registry file that TempHome places in a new
 * folder for each test, through the globals HourOffset, FavoriteTeam and ZoneIndex. Each case
 * writes the file's bytes and sets the globals, then calls one of the two functions. It then
 * compares the return value, the globals, the file's bytes and mode, and what was printed to
 * stderr. The last test forks a child that saves in a loop, kills it at random moments, and checks
 * that every read still returns values from a single save.
 */
#include "tests/support/temp_home.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

#include <dirent.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Settings : public TempHome {
  protected:
    // Puts the globals back to the values a failed read must leave alone; ZoneIndex is 11 rather
    // than 0 so that a read which wrongly zeroes it shows up.
    void Defaults() {
        HourOffset = 0;
        FavoriteTeam = 0;
        ZoneIndex = 11;
    }
};

// The cases show that the values are read in the order OffSet, Team, Index and that reading stops
// at the first failure. In "no Index", -7 and 5 are already stored when Index fails, so the result
// is 0 and only ZoneIndex keeps its default. A 256-character string with its terminator is
// refused, while 256 unterminated characters are taken and their too-large number comes out as
// INT32_MAX.
TEST_F(Settings, ReadTakesValuesInOrderUntilTheFirstFailure) {
    struct Case {
        const char* name;
        std::string values; // null: no registry file at all
        int result, offset, team, zone;
    } cases[] = {
        {"all three",
         "\"OffSet\"=\"-7\"\r\n\"Team\"=dword:00000005\r\n\"Index\"=dword:00000004\r\n", 1, -7, 5,
         4},
        {"no OffSet", "\"Team\"=dword:00000005\r\n\"Index\"=dword:00000004\r\n", 0, 0, 0, 11},
        {"no Index", "\"OffSet\"=\"-7\"\r\n\"Team\"=dword:00000005\r\n", 0, -7, 5, 11},
        {"no Team", "\"OffSet\"=\"3\"\r\n\"Index\"=dword:00000004\r\n", 0, 3, 0, 11},
        {"blank then 3x", "\"OffSet\"=\" 3x\"\r\n\"Team\"=dword:00000001\r\n", 0, 3, 1, 11},
        {"x", "\"OffSet\"=\"x\"\r\n\"Team\"=dword:00000001\r\n\"Index\"=dword:00000002\r\n", 1, 0,
         1, 2},
        {"Team in 5 bytes",
         "\"OffSet\"=\"-7\"\r\n\"Team\"=hex(4):05,00,00,00,00\r\n"
         "\"Index\"=dword:00000004\r\n",
         0, -7, 0, 11},
        {"OffSet without terminator",
         "\"OffSet\"=hex(1):2d,00,37,00\r\n\"Team\"=dword:00000002\r\n\"Index\"=dword:00000003\r\n",
         1, -7, 2, 3},
        {"OffSet of 256 characters",
         "\"OffSet\"=\"" + std::string(256, '1') + "\"\r\n\"Team\"=dword:00000002\r\n", 0, 0, 0,
         11},
        {"OffSet of 255 characters",
         "\"OffSet\"=\"" + std::string(254, ' ') + "8\"\r\n\"Team\"=dword:00000002\r\n", 0, 8, 2,
         11},
        {"OffSet filling the buffer unterminated",
         "\"OffSet\"=hex(1):" +
             [] {
                 // Builds the comma-separated hex bytes of the 256-character value with no
                 // terminator; the first pair has no leading comma.
                 std::string h;
                 for (int i = 0; i < 256; ++i)
                     h += i ? ",39,00" : "39,00";
                 return h;
             }() +
             "\r\n\"Team\"=dword:00000002\r\n",
         0, INT32_MAX, 2, 11},
        {"a file that does not parse", "\"OffSet\"=\"-7\r\n", 0, 0, 0, 11},
    };
    // Each case rewrites the whole file, so nothing from an earlier case carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteKey(c.values);
        // Must come after WriteKey and before ReadSettings, because the expected values assume a
        // read that starts from these defaults.
        Defaults();
        EXPECT_EQ(ReadSettings(), c.result);
        EXPECT_EQ(HourOffset, c.offset);
        EXPECT_EQ(FavoriteTeam, c.team);
        EXPECT_EQ(ZoneIndex, c.zone);
    }
    // With no registry file at all, the read fails and leaves every default in place.
    unlink(registry.c_str());
    Defaults();
    EXPECT_EQ(ReadSettings(), 0);
    EXPECT_EQ(ZoneIndex, 11);
}

TEST_F(Settings, WriteCreatesTheKeyWithExactTypesAndSizes) {
    struct Case {
        int offset, team, zone;
        std::u16string text;
        DWORD size;
    } cases[] = {{-7, 10, 0, u"-7", 6}, {0, 29, 11, u"0", 4}, {18, 0, 69, u"18", 6}};
    for (const Case& c : cases) {
        unlink(registry.c_str()); // each write starts without the key
        HourOffset = c.offset;
        FavoriteTeam = c.team;
        ZoneIndex = c.zone;
        WriteSettings();
        HKEY key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellmore\\tarnwick", 0, 0, &key),
                  ERROR_SUCCESS);
        WCHAR text[32] = {};
        DWORD type = 0, size = sizeof text;
        ASSERT_EQ(RegQueryValueExW(key, u"OffSet", nullptr, &type, (BYTE*)text, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, (DWORD)REG_SZ);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(std::u16string(text), c.text);
        DWORD value = 0;
        // size is not reset before the Team query; it still holds the 4 left by the Index query.
        size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"Index", nullptr, &type, (BYTE*)&value, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, (DWORD)REG_DWORD);
        EXPECT_EQ(value, (DWORD)c.zone);
        ASSERT_EQ(RegQueryValueExW(key, u"Team", nullptr, &type, (BYTE*)&value, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(value, (DWORD)c.team);
        RegCloseKey(key);
        // What was written reads back.
        HourOffset = FavoriteTeam = ZoneIndex = 77;
        EXPECT_EQ(ReadSettings(), 1);
        EXPECT_EQ(HourOffset, c.offset);
        EXPECT_EQ(FavoriteTeam, c.team);
        EXPECT_EQ(ZoneIndex, c.zone);
    }
    // The file was created afresh by the last case's save, so it has LF line ends and lists
    // OffSet, Index, Team in that order, with 69 shown as hex 45.
    EXPECT_NE(ReadAll(registry).find("\"OffSet\"=\"18\"\n\"Index\"=dword:00000045\n"
                                     "\"Team\"=dword:00000000\n"),
              std::string::npos);
}

TEST_F(Settings, WriteKeepsInstallAndLeavesAnUnreadableFileAlone) {
    // Install is not one of the three settings, so the save must carry it over unchanged.
    WriteKey("\"Install\"=\"/usr/share/tarnwick\"\r\n\"OffSet\"=\"2\"\r\n");
    HourOffset = -3;
    WriteSettings();
    // The file came with CRLF line ends and keeps them.
    std::string text = ReadAll(registry);
    EXPECT_NE(text.find("\"Install\"=\"/usr/share/tarnwick\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"OffSet\"=\"-3\"\r\n"), std::string::npos);

    // A file cut off inside the key's header; the save must leave it byte for byte as it was.
    const std::string cut = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarn";
    WriteAll(registry, cut);
    WriteSettings();
    EXPECT_EQ(ReadAll(registry), cut);
    Defaults();
    EXPECT_EQ(ReadSettings(), 0);
}

// A save that cannot be written writes nothing and shows nothing, but says on the error
// output, in one line, which file and why.
TEST_F(Settings, AFailedSaveWritesNothingAndSaysWhyInOneLine) {
    const std::string stored = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\r\n"
                               "\"Install\"=\"/usr/share/tarnwick\"\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        mode_t mode;
        std::string reason;
    } cases[] = {
        {"read-only file", stored, 0444, "Permission denied"},
        {"read-only file without the key", "Windows Registry Editor Version 5.00\r\n", 0444,
         "Permission denied"},
        {"a file that does not parse", stored.substr(0, 60), 0644,
         "it is not a registry file that can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made writable first because the previous case may have left it read-only, which would
        // stop WriteAll from rewriting it.
        chmod(registry.c_str(), 0644);
        WriteAll(registry, c.bytes);
        chmod(registry.c_str(), c.mode);
        HourOffset = 4;
        testing::internal::CaptureStderr();
        WriteSettings();
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said,
                  "tarnwick: the settings were not saved in " + registry + ": " + c.reason + "\n");
        // Neither the bytes nor the permission bits may change, so a failed save must not put a
        // new file in the old one's place.
        EXPECT_EQ(ReadAll(registry), c.bytes);
        struct stat st {};
        stat(registry.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
    chmod(registry.c_str(), 0644);
    WriteAll(registry, stored);
    testing::internal::CaptureStderr();
    WriteSettings();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // a save that works says nothing
}

// Options > Save killed at any moment: the file always reads, the three values always
// come from one save, and what a killed writer left behind does not pile up.
TEST_F(Settings, SaveKilledAtAnyMomentLeavesOneWholeSave) {
    // An initial save makes sure the file exists before the first child is killed.
    HourOffset = FavoriteTeam = ZoneIndex = 0;
    WriteSettings();
    // Counts every folder entry except the registry file and its lock, such as a file a killed
    // save left behind.
    auto leftovers = [this] {
        int n = 0;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != ".." && name != "registry.reg" &&
                name != "registry.reg.lock")
                ++n;
        }
        closedir(d);
        return n;
    };
    // A fixed seed makes the kill times, and therefore any failure, repeatable.
    std::mt19937 random(11);
    int first = 1;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each save stores the same number in all three values, so unequal values on reading
            // would mean the file mixes two saves.
            for (int n = first;; ++n) { // saves until it is killed
                HourOffset = FavoriteTeam = ZoneIndex = n;
                WriteSettings();
            }
        }
        usleep(std::uniform_int_distribution<int>(0, 8000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        HourOffset = FavoriteTeam = ZoneIndex = -1;
        ASSERT_EQ(ReadSettings(), 1) << ReadAll(registry);
        EXPECT_EQ(FavoriteTeam, HourOffset);
        EXPECT_EQ(ZoneIndex, HourOffset);
        EXPECT_LE(leftovers(), 1); // at most the one the kill interrupted
        // Starting the next child 1000 past the value just read keeps its saves distinct from
        // anything already in the file.
        first = HourOffset + 1000;
    }
    HourOffset = FavoriteTeam = ZoneIndex = 5; // a save that changes the file
    WriteSettings();
    EXPECT_EQ(leftovers(), 0);
}

} // namespace
