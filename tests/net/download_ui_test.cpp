// The download dialog on a headless desktop, driven as a user drives it: the File menu's
// two Download commands against nginx and against servers that fail.
//
// Index of this file:
//  - The fixture: the program, a desktop that records the dialog's frames
//  - Downloads that succeed
//  - Failures: servers that fail, one message box, nothing changed
//  - Ending the dialog
#include "app/app.h"
#include "data/data.h"
#include "net/net.h"
#include "tests/support/test_desktop.h"
#include "platform/registry/registry.h"
#include "res/res.h"
#include "tests/support/dataserver.h"
#include "tests/support/encoded.h"
#include "views/views.h"
#include "tests/support/text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace dataserver;
using nlohmann::json;

// ---- The fixture: the program, a desktop that records the dialog's frames ------------

namespace {

void SetValue(LPCWSTR name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellmore\\tarnwick", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    std::u16string w = Wide(value);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, (const BYTE*)w.c_str(),
                             DWORD((w.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// What the screen showed of the download dialog at one presentation: which of its three
// progress pictures were visible.
struct Frame {
    bool connecting, rosters, standings;
    bool operator==(const Frame& o) const {
        return connecting == o.connecting && rosters == o.rosters && standings == o.standings;
    }
};

std::string Describe(const std::vector<Frame>& frames) {
    std::string s;
    for (const Frame& f : frames) {
        s += "[";
        s += f.connecting ? "Connecting " : "";
        s += f.rosters ? "Rosters " : "";
        s += f.standings ? "Standings " : "";
        s += "] ";
    }
    return s;
}

// The headless desktop's presenter, watched: every time the screen is presented while the
// download dialog is on it, the pictures it shows are written down (consecutive repeats
// once).
class WatchingDesktop : public HeadlessDesktop {
  public:
    void Present(Surface* screen) override {
        HWND dialog = FindWindowW(nullptr, u"TWK Download");
        if (dialog && IsWindowVisible(dialog)) {
            Frame f{IsWindowVisible(GetDlgItem(dialog, 1002)) != 0,
                    IsWindowVisible(GetDlgItem(dialog, 1043)) != 0,
                    IsWindowVisible(GetDlgItem(dialog, 1003)) != 0};
            if (frames.empty() || !(frames.back() == f))
                frames.push_back(f);
            if (!shotPath.empty() && f.standings + f.rosters + f.connecting > 0)
                SaveSurfacePng(screen, (shotPath + std::to_string(frames.size()) + ".png").c_str());
        }
        HeadlessDesktop::Present(screen);
    }
    // The user closes the desktop window while a download blocks: the next time the
    // download lets the desktop look at its window, it is told to give up.
    BOOL KeepAlive() override {
        ++keptAlive;
        return closeAsked.exchange(false) ? TRUE : FALSE;
    }
    std::vector<Frame> frames;
    std::string shotPath;
    std::atomic<bool> closeAsked{false};
    std::atomic<int> keptAlive{0};
};

const char* const NewAsOf = "03/02/2004";

// The stored data of an installed program, a data server with newer files, and the
// program itself running on a test desktop.
class DownloadUi : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(installed());
        fs::create_directories(served());
        for (const char* f : {"Season.dat", "Standings.dat", "Roster.dat"})
            fs::copy_file(fs::path(TW_TEST_DATA) / f, installed() / f);
        // The server's standings: a new as-of text and other numbers for the first team.
        std::string standings = ReadFile(installed() / "Standings.dat");
        size_t eol = standings.find("\r\n");
        std::string rest = standings.substr(eol);
        size_t flyers = rest.find("\"Flyers\",40,27,15,101");
        ASSERT_NE(flyers, std::string::npos);
        rest.replace(flyers, 21, "\"Flyers\",41,27,15,103");
        WriteFile(served() / "Standings.dat", "\"" + std::string(NewAsOf) + "\"" + rest);
        // The server's rosters: every player of team 5 renamed, one traded away.
        std::string roster = ReadFile(installed() / "Roster.dat"), out;
        size_t pos = 0;
        int kept = 0;
        while (pos < roster.size()) {
            size_t end = roster.find("\r\n", pos);
            std::string line = roster.substr(pos, end - pos);
            pos = end + 2;
            if (line.rfind("5,", 0) == 0) {
                if (kept++ == 0)
                    continue; // traded
                size_t c1 = line.find(',', 2);
                size_t c2 = line.find(',', c1 + 1);
                line = line.substr(0, c1 + 1) + "New " + line.substr(c1 + 1, c2 - c1 - 1) +
                       line.substr(c2);
            }
            out += line + "\r\n";
        }
        WriteFile(served() / "Roster.dat", out);

        setenv("TARNWICK_REGISTRY", (dir.path / "registry.reg").c_str(), 1);
        setenv("TARNWICK_STALL_TIMEOUT_MS", "500", 1);
        SetValue(u"Install", installed().string());
    }
    void TearDown() override {
        if (desk) {
            desk->RunOnUi([] { SetDesktopHooks(nullptr); });
            desk.reset();
        }
        unsetenv("TARNWICK_STALL_TIMEOUT_MS");
        // Nothing is left beside the data files, whatever happened.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(installed()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"Roster.dat", "Season.dat", "Standings.dat"}));
    }

    fs::path installed() const { return dir.path / "installed"; }
    fs::path served() const { return dir.path / "served"; }

    void ServeFrom(int port) { SetValue(u"Server", "127.0.0.1:" + std::to_string(port)); }

    // The program, started and through its loading chain.
    void Start() {
        desk = std::make_unique<TestDesktop>([] {
            return WinMain(CreateModuleInstance(ProgramResources(), ProgramResourceCount()),
                           nullptr, nullptr, 0);
        });
        desk->RunOnUi([this] { SetDesktopHooks(&watch); });
        ASSERT_TRUE(desk->Idle());
        main = Find(u"Tarnwick");
        ASSERT_NE(main, nullptr);
    }

    HWND Find(LPCWSTR title) {
        HWND found = nullptr;
        desk->RunOnUi([&] { found = FindWindowW(nullptr, title); });
        return found;
    }
    // The windows titled title, topmost first.
    std::vector<json> WindowsTitled(const std::string& title) {
        std::vector<json> out;
        json reply = desk->AskOk({{"op", "windows"}});
        for (const json& w : reply["windows"])
            if (w["title"] == title)
                out.push_back(w);
        return out;
    }
    void Command(HWND window, int id) {
        desk->AskOk({{"op", "command"}, {"window", uintptr_t(window)}, {"id", id}});
    }
    json Cells(int id) {
        return desk->AskOk({{"op", "cells"}, {"window", uintptr_t(main)}, {"id", id}})["rows"];
    }
    // Everything the main window's lists hold, to compare before and after.
    json Lists() {
        return json{{"standings", Cells(1005)},
                    {"rosterTable", Cells(1009)},
                    {"roster", Cells(1007)},
                    {"title", StandingsAsOfText()}};
    }
    std::string StandingsAsOfText() {
        std::string text;
        desk->RunOnUi([&] {
            char buf[400];
            NarrowUtf8(buf, sizeof buf, StandingsAsOf);
            text = buf;
        });
        return text;
    }
    // The one message box over the main window: its text; closed with its OK button.
    std::string CloseMessageBox() {
        std::vector<json> boxes;
        for (const json& w : WindowsTitled("Tarnwick"))
            if (HWND(uintptr_t(w["hwnd"])) != main)
                boxes.push_back(w);
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.empty())
            return {};
        HWND box = HWND(uintptr_t(boxes[0]["hwnd"]));
        HWND owner = nullptr;
        desk->RunOnUi([&] { owner = GetWindow(box, GW_OWNER); });
        EXPECT_EQ(owner, main);
        std::string text;
        json controls = desk->AskOk({{"op", "controls"}, {"window", uintptr_t(box)}});
        for (const json& c : controls["controls"])
            if (c["class"] == "static")
                text += c["text"].get<std::string>();
        Command(box, IDOK);
        EXPECT_TRUE(desk->Idle());
        return text;
    }
    int FetchCount(FaultServer& s) { return int(s.requests().size()); }

    TempDir dir;
    WatchingDesktop watch;
    std::unique_ptr<TestDesktop> desk;
    HWND main = nullptr;
};

// ---- Downloads that succeed ----------------------------------------------------------

TEST_F(DownloadUi, StandingsDownloadShowsConnectingThenDownloadingAndReloads) {
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(served()));
    ServeFrom(nginx.port);
    Start();
    json before = Cells(1005);
    watch.shotPath = (fs::path(TW_BINARY_DIR) / "download-standings-").string();

    Command(main, 40024);
    ASSERT_TRUE(desk->Idle());

    EXPECT_EQ(Find(u"TWK Download"), nullptr);
    EXPECT_EQ(ReadFile(installed() / "Standings.dat"), ReadFile(served() / "Standings.dat"));
    const std::vector<Frame> expected = {
        {false, false, false}, {true, false, false}, {false, false, true}};
    EXPECT_EQ(watch.frames, expected) << Describe(watch.frames);
    EXPECT_EQ(StandingsAsOfText(), NewAsOf);
    json after = Cells(1005);
    EXPECT_NE(after, before);
    EXPECT_NE(after.dump().find("103"), std::string::npos) << after.dump();
    EXPECT_TRUE(WindowsTitled("Tarnwick").size() == 1u); // no message box
    EXPECT_EQ(desk->AskOk({{"op", "cursor"}})["cursor"], "none");
}

TEST_F(DownloadUi, RosterDownloadShowsDownloadingRostersAndRebuildsTheSameTeam) {
    Nginx nginx;
    ASSERT_TRUE(nginx.Start(served()));
    ServeFrom(nginx.port);
    Start();
    // The Roster tab on team 5, sorted by a column.
    desk->AskOk({{"op", "choose"}, {"window", uintptr_t(main)}, {"id", 1001}, {"index", 3}});
    ASSERT_TRUE(desk->Idle());
    desk->AskOk({{"op", "choose"}, {"window", uintptr_t(main)}, {"id", 1023}, {"index", 5}});
    ASSERT_TRUE(desk->Idle());
    desk->RunOnUi([] { LastSortColumn = 2; });
    json before = Cells(1007);
    ASSERT_FALSE(before.empty());

    Command(main, 40025);
    ASSERT_TRUE(desk->Idle());

    EXPECT_EQ(Find(u"TWK Download"), nullptr);
    EXPECT_EQ(ReadFile(installed() / "Roster.dat"), ReadFile(served() / "Roster.dat"));
    const std::vector<Frame> expected = {{false, false, false}, {false, true, false}};
    EXPECT_EQ(watch.frames, expected) << Describe(watch.frames);
    int sortColumn = 0, pending = 0;
    desk->RunOnUi([&] {
        sortColumn = LastSortColumn;
        pending = PendingRosterTeam;
    });
    EXPECT_EQ(sortColumn, -1);
    EXPECT_EQ(pending, 5);
    json after = Cells(1007);
    EXPECT_EQ(after.size() + 1, before.size()); // one player traded away
    for (const json& row : after)
        EXPECT_NE(row.dump().find("New "), std::string::npos) << row.dump();
    json combo;
    json controls = desk->AskOk({{"op", "controls"}, {"window", uintptr_t(main)}});
    for (const json& c : controls["controls"])
        if (c["id"] == 1023)
            combo = c;
    EXPECT_EQ(combo["selected"], 5);
}

// ---- Failures: servers that fail, one message box, nothing changed -------------------

// Sends head, then a piece of body every intervalMs until the client goes away.
FaultServer::Handler Trickle(std::string head, std::string piece, int intervalMs) {
    return [head, piece, intervalMs](int fd, const std::string&) {
        FaultServer::Send(fd, head);
        for (int i = 0; i < 60000 / intervalMs; ++i) {
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        }
    };
}

std::string Reply(const std::string& head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The first lines of a file (each with its line end).
std::string FirstLines(const std::string& text, int lines) {
    size_t end = 0;
    for (int i = 0; i < lines; ++i)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// Every failure, and every way a server can answer with something that is not the whole
// file: one message box over the main window with the failure's text, every list as it was
// and the stored files byte for byte; one line on the error output names the address tried,
// with the box's text (after the file and the system's reason, for a file that cannot be
// written). A gzip-encoded file is the file, stored decoded.
TEST_F(DownloadUi, FailuresShowOneMessageBoxAndChangeNothing) {
    setenv("TARNWICK_LOW_SPEED_TIME_S", "1", 1);
    const std::string standings = ReadFile(served() / "Standings.dat");
    const std::string roster = ReadFile(served() / "Roster.dat");
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Without a length: the body ends where the server closes the connection.
    const std::string unannounced = ok + "Connection: close\r\n\r\n";
    const std::string gzip = encoded::Gzip(standings);
    const std::string deflate = encoded::Deflate(roster, encoded::Format::kZlib);
    FaultServer emptyBody(Answer(Reply(ok, "")));
    FaultServer noContent(Answer("HTTP/1.1 204 No Content\r\n\r\n"));
    FaultServer partial(Answer(Reply("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/" +
                                         std::to_string(standings.size()) + "\r\n",
                                     standings.substr(0, 100))));
    FaultServer html(Answer(Reply(ok + "Content-Type: text/html\r\n",
                                  "<!DOCTYPE html>\n<html><body><h1>Moved</h1></body></html>\n")));
    FaultServer badGzip(Answer(Reply(ok + "Content-Encoding: gzip\r\n", "not gzip at all")));
    FaultServer unknownEncoding(Answer(Reply(ok + "Content-Encoding: x-squash\r\n", standings)));
    FaultServer cutGzip(
        Answer(Reply(ok + "Content-Encoding: gzip\r\n", gzip.substr(0, gzip.size() / 2))));
    FaultServer cutDeflate(
        Answer(Reply(ok + "Content-Encoding: deflate\r\n", deflate.substr(0, deflate.size() / 3))));
    FaultServer cutAtLine(Answer(unannounced + FirstLines(standings, 21)));
    FaultServer rosterCutAtLine(Answer(unannounced + roster.substr(0, roster.find("\n9,") + 1)));
    FaultServer rosterCutInLine(Answer(unannounced + roster.substr(0, roster.find("\n9,") - 1)));
    FaultServer lastTeamsMissing(Answer(Reply(ok, roster.substr(0, roster.find("\n27,") + 1))));
    FaultServer teams29(Answer(Reply(ok, FirstLines(standings, 30))));
    FaultServer teams31(Answer(Reply(ok, standings + "\"Jets\",1,2,3,5\r\n")));
    FaultServer tooLarge(Answer(ok + "Content-Length: 209715200\r\n\r\n" + standings));
    FaultServer tooLargeUnannounced(Answer(unannounced + standings + std::string(5 << 20, '\n')));
    FaultServer whole(Answer(Reply(ok, standings)));
    FaultServer trickle(Trickle(ok + "Content-Length: 5000\r\n\r\n", "x", 300));
    FaultServer slowButShort(Trickle(ok + "Content-Length: 20\r\n\r\n", "x", 250));
    FaultServer overall(Trickle(ok + "Content-Length: 900000\r\n\r\n", std::string(100, 'x'), 50));
    FaultServer rosterHtml(Answer(Reply(ok, "<html>\n<p>3,1,2</p>\n</html>\n")));
    FaultServer rosterEmpty(Answer(Reply(ok, "\r\n\r\n")));
    const std::string timedOut = "Receive Error 12002\nThe request has timed out.";
    const std::string cut =
        "Receive Error 12030\nThe connection with the server has been terminated.";
    FaultServer broken(
        Answer("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n\"Half\"\r\n\"Flyers\",1,"));
    FaultServer error500(Answer("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"));
    Nginx nginx; // serves nothing: every file is missing
    TempDir empty;
    ASSERT_TRUE(nginx.Start(empty.path));
    int refused = FreePort();
    struct Case {
        const char* name;
        int port;
        int command;
        std::string text;
        bool readOnly = false;    // the stored file made read-only (0444) first
        bool overallLimit = true; // a 2.5 s limit on the whole transfer, else the usual
    } cases[] = {
        {"refused", refused, 40024,
         "Send Request Error 12029\nThe attempt to connect to the server failed."},
        {"refused, rosters", refused, 40025,
         "Send Request Error 12029\nThe attempt to connect to the server failed."},
        {"missing", nginx.port, 40024, "HTTP Error 404\nNot Found"},
        {"server error", error500.port(), 40025, "HTTP Error 500\nInternal Server Error"},
        {"cut body", broken.port(), 40024, cut},
        {"empty 200", emptyBody.port(), 40024, "Data Error 12152\nThe standings file is empty."},
        {"204", noContent.port(), 40024, "HTTP Error 204\nNo Content"},
        {"206", partial.port(), 40024, "HTTP Error 206\nPartial Content"},
        {"HTML 200", html.port(), 40024,
         "Data Error 12152\nLine 2 of the standings file is no team line of five fields."},
        {"gzip that is not", badGzip.port(), 40024,
         "Receive Error 12152\nThe server response could not be parsed."},
        {"unknown encoding", unknownEncoding.port(), 40024,
         "Receive Error 12152\nThe server response could not be parsed."},
        {"gzip cut mid-stream, its length matching", cutGzip.port(), 40024, cut},
        {"deflate cut, its length matching", cutDeflate.port(), 40025, cut},
        {"cut at a line end, no length", cutAtLine.port(), 40024,
         "Data Error 12152\nThe standings file has 20 team lines, not 30."},
        {"rosters cut at a line end, no length", rosterCutAtLine.port(), 40025,
         "Data Error 12152\nThe roster file has no players of team 9."},
        {"rosters cut inside a line, no length", rosterCutInLine.port(), 40025,
         "Data Error 12152\nThe roster file ends inside a line."},
        {"rosters missing their last teams", lastTeamsMissing.port(), 40025,
         "Data Error 12152\nThe roster file has no players of team 27."},
        {"29 team lines", teams29.port(), 40024,
         "Data Error 12152\nThe standings file has 29 team lines, not 30."},
        {"a 31st team line", teams31.port(), 40024,
         "Data Error 12152\nLine 32 of the standings file follows its 30 team lines."},
        {"announced over the size limit", tooLarge.port(), 40024,
         "Data Error 12152\nThe server's standings file is larger than 4 MB."},
        {"over the size limit, unannounced", tooLargeUnannounced.port(), 40024,
         "Data Error 12152\nThe server's standings file is larger than 4 MB."},
        {"a read-only data file", whole.port(), 40024, "File Error 5\nError", true},
        {"trickle under the low-speed floor", trickle.port(), 40024, timedOut},
        // Only the low-speed limit can end this one: the whole body would be in after 5 s.
        {"short trickle under the low-speed floor", slowButShort.port(), 40024, timedOut, false,
         false},
        {"past the overall limit", overall.port(), 40024, timedOut},
        {"HTML as rosters", rosterHtml.port(), 40025,
         "Data Error 12152\nLine 1 of the roster file has fewer than six fields."},
        {"no players", rosterEmpty.port(), 40025,
         "Data Error 12152\nThe roster file has no player lines."},
    };
    Start();
    json before = Lists();
    std::string storedStandings = ReadFile(installed() / "Standings.dat");
    std::string storedRoster = ReadFile(installed() / "Roster.dat");
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::perms writable = readOnly | fs::perms::owner_write;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeFrom(c.port);
        if (c.overallLimit)
            setenv("TARNWICK_TRANSFER_TIMEOUT_MS", "2500", 1);
        else
            unsetenv("TARNWICK_TRANSFER_TIMEOUT_MS");
        for (const char* f : {"Standings.dat", "Roster.dat"})
            fs::permissions(installed() / f, c.readOnly ? readOnly : writable);
        testing::internal::CaptureStderr();
        Command(main, c.command);
        bool idle = desk->Idle();
        std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(idle);
        std::string line = c.text;
        line.replace(line.find('\n'), 1, " (");
        std::string file = c.readOnly ? "tarnwick: " + (installed() / "Standings.dat").string() +
                                            ": Permission denied\n"
                                      : "";
        EXPECT_EQ(said, file + "tarnwick: download of http://127.0.0.1:" + std::to_string(c.port) +
                            (c.command == 40024 ? "/sports/hockey/2004/Standings.dat"
                                                : "/sports/hockey/2004/Roster.dat") +
                            " failed: " + line + ")\n");
        if (&c == &cases[0])
            desk->AskOk({{"op", "screenshot"},
                         {"path", (fs::path(TW_BINARY_DIR) / "download-failure.png").string()}});
        EXPECT_EQ(CloseMessageBox(), c.text);
        EXPECT_EQ(Find(u"TWK Download"), nullptr);
        EXPECT_EQ(WindowsTitled("Tarnwick").size(), 1u); // no second box
        EXPECT_EQ(Lists(), before);
        EXPECT_EQ(ReadFile(installed() / "Standings.dat"), storedStandings);
        EXPECT_EQ(ReadFile(installed() / "Roster.dat"), storedRoster);
        EXPECT_EQ(fs::status(installed() / "Standings.dat").permissions() & fs::perms::all,
                  c.readOnly ? readOnly : writable);
        EXPECT_EQ(desk->AskOk({{"op", "cursor"}})["cursor"], "none");
    }
    for (const char* f : {"Standings.dat", "Roster.dat"})
        fs::permissions(installed() / f, writable);

    // Whole bodies in either encoding are the files themselves.
    FaultServer gzipped(Answer(Reply(ok + "Content-Encoding: gzip\r\n", gzip)));
    FaultServer deflated(Answer(Reply(ok + "Content-Encoding: deflate\r\n", deflate)));
    ServeFrom(gzipped.port());
    Command(main, 40024);
    ASSERT_TRUE(desk->Idle());
    EXPECT_EQ(WindowsTitled("Tarnwick").size(), 1u); // no message box
    EXPECT_EQ(ReadFile(installed() / "Standings.dat"), standings);
    EXPECT_EQ(StandingsAsOfText(), NewAsOf);
    ServeFrom(deflated.port());
    Command(main, 40025);
    ASSERT_TRUE(desk->Idle());
    EXPECT_EQ(WindowsTitled("Tarnwick").size(), 1u);
    EXPECT_EQ(ReadFile(installed() / "Roster.dat"), roster);
    // The request asked for no encoding.
    ASSERT_EQ(gzipped.requests().size(), 1u);
    EXPECT_EQ(gzipped.requests()[0].find("Accept-Encoding"), std::string::npos);
    unsetenv("TARNWICK_LOW_SPEED_TIME_S");
    unsetenv("TARNWICK_TRANSFER_TIMEOUT_MS");
}

// The failure box holds the main window: taps on its tabs and its command bar do nothing
// while the box is up (the hidden download dialog cannot be brought back over it); once OK
// has ended the box, the same taps work.
TEST_F(DownloadUi, TheFailureBoxHoldsTheMainWindowUntilItsOkEndsIt) {
    ServeFrom(FreePort());
    Start();
    auto control = [&](HWND window, int id) {
        json controls = desk->AskOk({{"op", "controls"}, {"window", uintptr_t(window)}});
        for (const json& c : controls["controls"])
            if (c["id"] == id)
                return c;
        ADD_FAILURE() << "no control " << id;
        return json();
    };
    auto tap = [&](int x, int y) {
        desk->AskOk({{"op", "tap"}, {"x", x}, {"y", y}});
        EXPECT_TRUE(desk->Idle());
    };
    auto openMenus = [&] {
        int n = 0;
        json windows = desk->AskOk({{"op", "windows"}})["windows"];
        for (const json& w : windows)
            n += w["title"] == "" && w["visible"] == true;
        return n;
    };
    // The Season tab lies at the strip's right end.
    json strip = control(main, 1001)["rect"];
    int seasonX = int(strip[0]) + int(strip[2]) - 8, tabY = int(strip[1]) + int(strip[3]) / 2;

    Command(main, 40024);
    ASSERT_TRUE(desk->Idle());
    std::vector<json> boxes = WindowsTitled("Tarnwick");
    ASSERT_EQ(boxes.size(), 2u);
    HWND box = HWND(uintptr_t(boxes[0]["hwnd"])); // the topmost
    ASSERT_NE(box, main);

    tap(seasonX, tabY);
    EXPECT_EQ(control(main, 1001)["selected"], 0);
    tap(18, 307); // File
    EXPECT_EQ(openMenus(), 0);
    for (const json& w : WindowsTitled("TWK Download"))
        EXPECT_EQ(w["visible"], false); // still hidden behind the box, as it was
    EXPECT_EQ(desk->AskOk({{"op", "windows"}})["windows"][0]["hwnd"], uintptr_t(box));
    desk->AskOk({{"op", "screenshot"},
                 {"path", (fs::path(TW_BINARY_DIR) / "download-failure-holds.png").string()}});

    json ok = control(box, IDOK)["rect"];
    tap(int(ok[0]) + int(ok[2]) / 2, int(ok[1]) + int(ok[3]) / 2);
    EXPECT_EQ(WindowsTitled("Tarnwick").size(), 1u);

    tap(seasonX, tabY);
    EXPECT_EQ(control(main, 1001)["selected"], 4);
    tap(18, 307);
    EXPECT_EQ(openMenus(), 1);
    tap(200, 100); // away from the menu: it closes
    EXPECT_EQ(openMenus(), 0);
}

// ---- Ending the dialog ---------------------------------------------------------------

TEST_F(DownloadUi, OkOrCancelBeforeTheFetchEndsTheDialogWithoutNetwork) {
    FaultServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    ServeFrom(server.port());
    Start();
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        Command(main, 40024);
        desk->Advance(10); // the dialog is up; its 100 ms timer has not fired
        HWND dialog = Find(u"TWK Download");
        ASSERT_NE(dialog, nullptr);
        Command(dialog, button);
        desk->Advance(10);
        EXPECT_EQ(Find(u"TWK Download"), nullptr);
        desk->Advance(500);
        ASSERT_TRUE(desk->Idle());
        EXPECT_EQ(FetchCount(server), 0);
    }
    const std::vector<Frame> none = {{false, false, false}};
    EXPECT_TRUE(watch.frames.empty() || watch.frames == none) << Describe(watch.frames);
}

TEST_F(DownloadUi, ASecondDownloadCommandOnlyRaisesTheOpenDialog) {
    FaultServer server(Answer("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"));
    ServeFrom(server.port());
    Start();
    Command(main, 40024);
    desk->Advance(10);
    HWND dialog = Find(u"TWK Download");
    ASSERT_NE(dialog, nullptr);
    Command(main, 40025); // Rosters, while the standings dialog is open
    desk->Advance(10);
    EXPECT_EQ(WindowsTitled("TWK Download").size(), 1u);
    EXPECT_EQ(Find(u"TWK Download"), dialog);
    int kind = -1;
    desk->RunOnUi([&] { kind = DownloadKind; });
    EXPECT_EQ(kind, 1);
    ASSERT_TRUE(desk->Idle());
    CloseMessageBox();
    ASSERT_EQ(FetchCount(server), 1);
    EXPECT_NE(server.requests()[0].find("GET /sports/hockey/2004/Standings.dat "),
              std::string::npos);
}

// The failure box from the keyboard: Enter or Escape ends it with its only button, the
// main window stays and has its focus back.
TEST_F(DownloadUi, TheFailureBoxEndsByEnterOrEscape) {
    ServeFrom(FreePort()); // nothing listens there
    Start();
    for (const char* key : {"enter", "escape"}) {
        Command(main, 40024);
        ASSERT_TRUE(desk->Idle());
        ASSERT_EQ(WindowsTitled("Tarnwick").size(), 2u) << key; // the box over the main window
        desk->AskOk({{"op", "key"}, {"key", key}});
        ASSERT_TRUE(desk->Idle());
        EXPECT_EQ(WindowsTitled("Tarnwick").size(), 1u) << key;
        EXPECT_FALSE(desk->Finished()) << key;
        json focused;
        json controls = desk->AskOk({{"op", "controls"}, {"window", uintptr_t(main)}})["controls"];
        for (const json& c : controls)
            if (c["focus"] == true)
                focused = c["id"];
        EXPECT_EQ(focused, 1005) << key; // the standings list, as before
    }
}

// Closing the desktop window while the server keeps the download waiting gives it up at
// once (long before the stall limit): the cancel message, the stored file as it was.
TEST_F(DownloadUi, ClosingDuringAStalledFetchGivesItUp) {
    setenv("TARNWICK_STALL_TIMEOUT_MS", "60000", 1);
    FaultServer stalled(Silent("HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n\"Half"));
    ServeFrom(stalled.port());
    Start();
    json before = Lists();
    std::string storedStandings = ReadFile(installed() / "Standings.dat");
    Command(main, 40024);
    // The loop runs the fetch timer; the UI thread then waits on the server.
    bool idle = false;
    std::thread loop([&] { idle = desk->Idle(30000); });
    for (int i = 0; i < 1000 && stalled.requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(stalled.requests().size(), 1u);
    int keptBefore = watch.keptAlive.load();
    for (int i = 0; i < 500 && watch.keptAlive.load() < keptBefore + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(watch.keptAlive.load(), keptBefore + 2); // the desktop gets its turns meanwhile
    watch.closeAsked = true;
    loop.join();
    ASSERT_TRUE(idle);
    EXPECT_EQ(CloseMessageBox(),
              "Receive Error 12017\nThe operation was canceled, usually because the handle on "
              "which the request was operating was closed before the operation completed.");
    EXPECT_EQ(Lists(), before);
    EXPECT_EQ(ReadFile(installed() / "Standings.dat"), storedStandings);
}

} // namespace
