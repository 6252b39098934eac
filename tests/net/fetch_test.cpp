// Fetching the standings and roster files from the data server into the data
// directory.
#include "app/app.h"
#include "net/net.h"
#include "platform/registry/registry.h"
#include "tests/support/dataserver.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace dataserver;

namespace {

// Converts UTF-16 text such as DownloadError to UTF-8 for gtest failure messages. The buffer
// allows three bytes per UTF-16 unit plus one for the terminator, which covers the widest UTF-8
// form of any unit, and is then trimmed to the length NarrowUtf8 reports.
std::string Narrow(LPCWSTR s) {
    std::string n(WcsLen(s) * 3 + 1, '\0');
    n.resize(NarrowUtf8(n.data(), n.size(), s));
    return n;
}

// Writes the Server value that the fetch code reads. It must run after SetUp has pointed
// TARNWICK_REGISTRY at the test's own file. A failed ASSERT here returns only from this helper,
// not from the calling test.
void SetServer(const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellmore\\tarnwick", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string w = Wide(value);
    ASSERT_EQ(RegSetValueExW(key, u"Server", 0, REG_SZ, (const BYTE*)w.c_str(),
                             DWORD((w.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A standings file: its title line, 30 team lines, and what follows them (blank lines
// only, for a file that is whole).
std::string Standings(const std::string& title, const std::string& after = {}) {
    // Each team line ends in CRLF. Lines for teams 0 to 9 are 23 bytes and later ones 24, so the
    // 30 team lines take 710 bytes before the title and the tail.
    std::string s = "\"" + title + "\"\r\n";
    for (int team = 0; team < 30; ++team)
        s += "\"Team " + std::to_string(team) + "\",40,27,15,101\r\n";
    return s + after;
}

// A roster file of exactly n bytes (n of at least 700): a player of every team in order,
// the last team's name padded to the size.
std::string Roster(size_t n) {
    // The 29 opening lines take 560 bytes: ten 18-byte lines for teams 0 to 9 and nineteen 20-byte
    // lines for teams 10 to 28. This is why n must be at least 700.
    std::string s;
    for (int team = 0; team < 29; ++team)
        s += std::to_string(team) + ",1,P" + std::to_string(team) + ",C,6-1,200\r\n";
    // Adds team-28 players until one more line plus a 40-byte margin would pass n. Since s then
    // holds at most n - 40 bytes, the padding n - s.size() - 17 is at least 23, so it never goes
    // negative. The i % 99 keeps the second field at two digits or fewer.
    for (int i = 0;; ++i) {
        std::string line =
            "28," + std::to_string(i % 99) + ",Player " + std::to_string(i) + ",C,6-1,200\r\n";
        if (s.size() + line.size() + 40 > n) {
            std::string last = "29,1,";
            std::string tail = ",C,6-1,200\r\n";
            return s + last + std::string(n - s.size() - last.size() - tail.size(), 'x') + tail;
        }
        s += line;
    }
}

// These contents differ from every served body, so an overwritten or truncated data file always
// shows up.
const std::string StoredStandings = "stored standings\r\n";
const std::string StoredRoster = "stored roster\r\n";

// A data directory holding stored copies of both files, with the program's
// paths on them, and a registry of its own naming the data server.
class Fetch : public ::testing::Test {
  protected:
    // One nginx instance and its served folder are shared by every test in the suite. Each SetUp
    // removes both files from it, so each test starts from an empty server.
    static void SetUpTestSuite() {
        served = new TempDir;
        nginx = new Nginx;
        ASSERT_TRUE(nginx->Start(served->path));
    }
    static void TearDownTestSuite() {
        delete nginx;
        delete served;
    }
    void SetUp() override {
        // This must be set before SetServer further down, which writes into whatever registry file
        // the variable names.
        setenv("TARNWICK_REGISTRY", (local.path / "registry.reg").c_str(), 1);
        // A short stall limit lets the "never answers" case reach its time-out text within the
        // test.
        setenv("TARNWICK_STALL_TIMEOUT_MS", "500", 1);
        WriteFile(local.path / "Standings.dat", StoredStandings);
        WriteFile(local.path / "Roster.dat", StoredRoster);
        // Points the program's global paths at this test's copies. A test that overwrites
        // StandingsPath is undone by the next SetUp.
        WcsCopy(StandingsPath, MAX_PATH, Wide((local.path / "Standings.dat").string()).c_str());
        WcsCopy(RosterPath, MAX_PATH, Wide((local.path / "Roster.dat").string()).c_str());
        // With nothing served, a fetch gets nginx's 404 unless the test writes a body first.
        fs::remove(served->path / "Standings.dat");
        fs::remove(served->path / "Roster.dat");
        SetServer("127.0.0.1:" + std::to_string(nginx->port));
        // Cleared so each test sees only failure text produced by its own fetches.
        WcsCopy(DownloadError, 256, u"");
    }
    void TearDown() override {
        unsetenv("TARNWICK_STALL_TIMEOUT_MS");
        // Every fetch, successful or failed, must leave all three handles closed and null.
        EXPECT_EQ(SessionHandle, nullptr);
        EXPECT_EQ(ConnectHandle, nullptr);
        EXPECT_EQ(RequestHandle, nullptr);
        // Nothing is left beside the data files, whatever happened.
        for (const auto& entry : fs::directory_iterator(local.path)) {
            std::string name = entry.path().filename().string();
            // Any other name would be a temporary or partial download left behind. The
            // registry.reg prefix also admits files the registry keeps beside its own.
            EXPECT_TRUE(name == "Standings.dat" || name == "Roster.dat" ||
                        name.rfind("registry.reg", 0) == 0)
                << name;
        }
    }
    // Both stored files as they were before the fetch.
    void ExpectStoredUnchanged() {
        EXPECT_EQ(ReadFile(local.path / "Standings.dat"), StoredStandings);
        EXPECT_EQ(ReadFile(local.path / "Roster.dat"), StoredRoster);
    }

    // served is the folder nginx publishes. local is a fresh data directory for each test.
    static TempDir* served;
    static Nginx* nginx;
    TempDir local;
};
TempDir* Fetch::served;
Nginx* Fetch::nginx;

TEST_F(Fetch, BodiesReplaceTheStoredFilesByteForByte) {
    struct Case {
        const char* name;
        bool standings;
        std::string body;
    } cases[] = {
        {"percent, zero bytes, both line ends", true,
         [] {
             // Percent sequences in the title and a tail of mixed line ends check that the body is
             // written as raw bytes, not formatted.
             std::string s = Standings("As of 03/02/2004 100% %d%s%n", "\n\r\n \t\r\n");
             // The first find locates the end of the title line, and the second locates the end of
             // the "Team 0" line.
             size_t second = s.find("\r\n", s.find("\r\n") + 2);
             s.replace(second, 2, std::string("\0x\n", 3)); // a zero byte, a bare line feed
             return s;
         }()},
        {"exactly one piece", false, Roster(1024)},
        {"one piece and one byte", true,
         [] {
             std::string s = Standings("Final");
             // Padding with line feeds makes this body 1025 bytes, one more than the case before
             // it. For example, 719 bytes of standings plus 306 newlines gives 1025.
             return s + std::string(1025 - s.size(), '\n');
         }()},
        {"1 MB", false, Roster(1 << 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* file = c.standings ? "Standings.dat" : "Roster.dat";
        // Serves the body under the name the program requests for that file.
        WriteFile(served->path / file, c.body);
        int ok = c.standings ? FetchStandings(nullptr) : FetchRosters(nullptr);
        EXPECT_EQ(ok, 1) << Narrow(DownloadError);
        EXPECT_EQ(ReadFile(local.path / file), c.body);
        // The other file is not touched.
        const char* other = c.standings ? "Roster.dat" : "Standings.dat";
        EXPECT_EQ(ReadFile(local.path / other), c.standings ? StoredRoster : StoredStandings);
        // Puts the stored copy back so the next case again starts from the original contents.
        WriteFile(local.path / file, c.standings ? StoredStandings : StoredRoster);
    }
}

TEST_F(Fetch, SuccessLeavesTheLastFailureText) {
    // A success must not clear text left by an earlier failure.
    WcsCopy(DownloadError, 256, u"earlier");
    WriteFile(served->path / "Standings.dat", Standings("new"));
    EXPECT_EQ(FetchStandings(nullptr), 1);
    EXPECT_EQ(std::u16string(DownloadError), u"earlier");
}

// Every failure: its text, and both stored files exactly as they were.
TEST_F(Fetch, FailuresKeepTheStoredFilesAndSayWhy) {
    // The header promises 5000 bytes, but only 2048 follow before the server closes or resets the
    // connection. This tests that a short body is reported as a failure rather than saved.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
    FaultServer midBody(Answer(head + std::string(2048, 'x')));
    FaultServer resetBody(ResetAfter(head + std::string(2048, 'x')));
    FaultServer notHttp(Answer("SSH-2.0-OpenSSH\r\n"));
    FaultServer error500(
        Answer("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\n\r\noops!"));
    FaultServer silent(Silent());
    auto at = [](int port) { return "127.0.0.1:" + std::to_string(port); };
    struct Case {
        const char* name;
        std::string server;
        bool standings;
        std::u16string text;
    } cases[] = {
        {"missing on the server", at(nginx->port), true, u"HTTP Error 404\nNot Found"},
        {"server error", at(error500.port()), false, u"HTTP Error 500\nInternal Server Error"},
        {"nobody listening", at(FreePort()), true,
         u"Send Request Error 12029\nThe attempt to connect to the server "
         u"failed."},
        {"name does not resolve", "no-such-host.invalid", false,
         u"Send Request Error 12007\nThe server name could not be resolved."},
        {"not an HTTP server", at(notHttp.port()), true,
         u"Send Request Error 12152\nThe server response could not be parsed."},
        {"never answers", at(silent.port()), false,
         u"Send Request Error 12002\nThe request has timed out."},
        {"closes mid-body", at(midBody.port()), true,
         u"Receive Error 12030\nThe connection with the server has been "
         u"terminated."},
        {"resets mid-body", at(resetBody.port()), false,
         u"Receive Error 12031\nThe connection with the server has been reset."},
        {"port is not a number", "127.0.0.1:http", true,
         u"Connect Error 12005\nThe URL is invalid."},
    };
    // Each expected text has the form "<stage> Error <code>\n<message>". The stage names where the
    // failure happened: Connect, Send Request or Receive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites Server, so the cases do not depend on their order.
        SetServer(c.server);
        int ok = c.standings ? FetchStandings(nullptr) : FetchRosters(nullptr);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(std::u16string(DownloadError), c.text) << Narrow(DownloadError);
        ExpectStoredUnchanged();
        // The session handle must be closed even when the request never got an answer.
        EXPECT_EQ(SessionHandle, nullptr);
    }
}

// A data file that cannot be written: "File Error" and the system's code in the box, the
// data file's own path (as the file system names it) and the reason on the error output,
// and the stored files as they were. A file the user made read-only is one of them.
TEST_F(Fetch, UnwritableDataFileIsAFileError) {
    WriteFile(served->path / "Standings.dat", Standings("new"));
    // The data folder as the registry names it, the file appended with a backslash.
    std::u16string gone = Wide((local.path / "gone").string()) + u"\\Standings.dat";
    struct Case {
        const char* name;
        std::u16string path;
        bool readOnly;
        std::u16string text;
        std::string said;
    } cases[] = {
        {"missing folder", gone, false, u"File Error 2\nError",
         (local.path / "gone" / "Standings.dat").string() + ": No such file or directory"},
        {"read-only file", Wide((local.path / "Standings.dat").string()), true,
         u"File Error 5\nError", (local.path / "Standings.dat").string() + ": Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run in order, so the read-only change made by the last case still holds when
        // the test ends.
        WcsCopy(StandingsPath, MAX_PATH, c.path.c_str());
        if (c.readOnly)
            fs::permissions(local.path / "Standings.dat",
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Captures stderr from before the fetch, so that the "tarnwick: <path>: <reason>" line it
        // prints can be compared exactly.
        testing::internal::CaptureStderr();
        EXPECT_EQ(FetchStandings(nullptr), 0);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::u16string(DownloadError), c.text);
        EXPECT_EQ(said, "tarnwick: " + c.said + "\n");
        ExpectStoredUnchanged();
        if (c.readOnly) {
            // A failed fetch must also leave the file's read-only mode as it was.
            EXPECT_EQ(fs::status(local.path / "Standings.dat").permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
    }
}

// The new file keeps the stored file's permissions, and a first download into an empty
// data folder gets a new file's usual ones.
TEST_F(Fetch, ReplacementKeepsPermissions) {
    WriteFile(served->path / "Standings.dat", Standings("new"));
    // A mode of 0600 is set before fetching, and the replacement must keep it rather than take a
    // default.
    fs::permissions(local.path / "Standings.dat", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FetchStandings(nullptr), 1) << Narrow(DownloadError);
    EXPECT_EQ(ReadFile(local.path / "Standings.dat"), Standings("new"));
    EXPECT_EQ(fs::status(local.path / "Standings.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::remove(local.path / "Standings.dat");
    // Fixing the umask at 022 makes the result independent of the environment. The expected 0644
    // is 0666 with the group and other write bits masked off. The old mask is restored right after
    // the fetch.
    mode_t mask = umask(022);
    EXPECT_EQ(FetchStandings(nullptr), 1) << Narrow(DownloadError);
    umask(mask);
    EXPECT_EQ(ReadFile(local.path / "Standings.dat"), Standings("new"));
    EXPECT_EQ(fs::status(local.path / "Standings.dat").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// Where the value Server sends the request (the request's Host line says).
TEST_F(Fetch, ServerValueNamesHostAndPort) {
    const std::string roster = Roster(1024);
    // The FaultServer answers every request with the same 1024-byte roster and records each
    // request it receives.
    FaultServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: " +
                              std::to_string(roster.size()) + "\r\n\r\n" + roster));
    std::string port = std::to_string(server.port());
    struct Case {
        std::string value;
        std::string host;
    } cases[] = {
        {"127.0.0.1:" + port, "127.0.0.1:" + port},
        {"localhost:" + port, "localhost:" + port},
        {"  127.0.0.1:" + port + "\t", "127.0.0.1:" + port},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetServer(c.value);
        size_t before = server.requests().size();
        ASSERT_EQ(FetchRosters(nullptr), 1) << Narrow(DownloadError);
        // The ASSERT stops the case before back() is read when no request arrived.
        ASSERT_EQ(server.requests().size(), before + 1);
        std::string req = server.requests().back();
        EXPECT_NE(req.find("\r\nHost: " + c.host + "\r\n"), std::string::npos) << req;
        // The request path stays the same whatever the Server value names.
        EXPECT_EQ(req.rfind("GET /sports/hockey/2004/Roster.dat HTTP/1.1\r\n", 0), 0u) << req;
        EXPECT_EQ(ReadFile(local.path / "Roster.dat"), roster);
    }
}

// InternetErrorText appends " <code>\n<message>" to the text already in the buffer and returns the
// buffer. Codes without a known message get "Error". The code is printed as a signed number:
// DWORD(-5), which is 4294967291, appears as -5.
TEST(InternetErrorText, AppendsCodeAndMessage) {
    struct Case {
        DWORD code;
        std::u16string text;
    } cases[] = {
        {12001, u"X 12001\nNo more handles could be generated at this time."},
        {12029, u"X 12029\nThe attempt to connect to the server failed."},
        {12036, u"X 12036\nThe request failed because the handle already exists."},
        {12150, u"X 12150\nThe requested header could not be located."},
        {12156, u"X 12156\nThe redirection failed because either the scheme "
                u"changed or all "
                u"attempts made to redirect failed."},
        {12009, u"X 12009\nError"},
        {12010, u"X 12010\nError"},
        {12034, u"X 12034\nError"},
        {12035, u"X 12035\nError"},
        {12037, u"X 12037\nError"},
        {12149, u"X 12149\nError"},
        {12157, u"X 12157\nError"},
        {12000, u"X 12000\nError"},
        {0, u"X 0\nError"},
        {DWORD(-5), u"X -5\nError"},
        {DWORD(-2147483647 - 1), u"X -2147483648\nError"},
    };
    for (const Case& c : cases) {
        WCHAR text[256] = u"X";
        EXPECT_EQ(InternetErrorText(c.code, text, 256), text);
        EXPECT_EQ(std::u16string(text), c.text);
    }
    // The longest prefix with the longest message still fits.
    WCHAR text[256] = u"Open Request Error";
    InternetErrorText(DWORD(-2147483647 - 1), text, 256);
    InternetErrorText(12017, text, 256);
    EXPECT_LT(WcsLen(text), 256u);
}

TEST(CloseInternetHandles, ClosesOnceAndToleratesNone) {
    // Called with nothing open, this must do nothing and not fail.
    CloseInternetHandles();
    SessionHandle = InternetOpenW(u"tarnwick", 0, nullptr, nullptr, 0);
    ConnectHandle = InternetConnectW(SessionHandle, u"localhost", 80, nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, 0);
    RequestHandle = HttpOpenRequestW(ConnectHandle, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0);
    // A copy of the session handle is kept because CloseInternetHandles nulls the global.
    HINTERNET session = SessionHandle;
    CloseInternetHandles();
    EXPECT_EQ(SessionHandle, nullptr);
    EXPECT_EQ(ConnectHandle, nullptr);
    EXPECT_EQ(RequestHandle, nullptr);
    EXPECT_FALSE(InternetCloseHandle(session)); // it was closed, once
    // A second call after everything is closed must not close anything again.
    CloseInternetHandles();
}

} // namespace
