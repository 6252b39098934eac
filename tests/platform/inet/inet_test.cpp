// The internet client against a real nginx and against servers that misbehave.
#include "platform/inet/inet.h"
#include "tests/support/encoded.h"
#include "tests/support/dataserver.h"

#include <gtest/gtest.h>

#include <string>

using namespace dataserver;

namespace {

// The outcome of one GET. sendError and readError hold GetLastError after a failed send or read.
// largestPiece is the most bytes any single read returned, which the tests hold against the piece
// size.
struct Fetched {
    BOOL sent = FALSE;
    DWORD sendError = 0;
    DWORD status = 0;
    std::string body;
    BOOL readOk = TRUE;
    DWORD readError = 0;
    DWORD largestPiece = 0;
};

// One GET as the program makes it, reading the body in pieces of at most `piece` bytes.
Fetched Get(const char16_t* host, int port, const char16_t* path, DWORD piece = 1024) {
    // Opens a session, a connection and a request, sends, reads the status, and then reads until a
    // zero-byte read or a failure.
    Fetched f;
    HINTERNET s = InternetOpenW(u"tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectW(s, host, INTERNET_PORT(port), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_NE(c, nullptr);
    HINTERNET r = HttpOpenRequestW(c, nullptr, path, nullptr, nullptr, nullptr,
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION, 0);
    EXPECT_NE(r, nullptr);
    f.sent = HttpSendRequestW(r, nullptr, 0, nullptr, 0);
    if (!f.sent) {
        f.sendError = GetLastError();
    } else {
        // len is in bytes. With HTTP_QUERY_FLAG_NUMBER the code is written as a DWORD, not as
        // text.
        DWORD len = sizeof f.status;
        EXPECT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &f.status,
                                   &len, nullptr));
        std::vector<char> buf(piece);
        for (;;) {
            // Preset to a non-zero value, so a successful read that never writes n is not taken
            // for the end of the body.
            DWORD n = 0xdead;
            if (!InternetReadFile(r, buf.data(), piece, &n)) {
                f.readOk = FALSE;
                f.readError = GetLastError();
                break;
            }
            // A successful read of zero bytes is the end of the body.
            if (n == 0)
                break;
            f.largestPiece = std::max(f.largestPiece, n);
            f.body.append(buf.data(), n);
        }
    }
    // Handles are closed child first: the request, then the connection, then the session.
    InternetCloseHandle(r);
    InternetCloseHandle(c);
    InternetCloseHandle(s);
    return f;
}

// Builds deterministic content that differs by seed; for example, i = 0 with seed 1 gives the byte
// 7. Without the i >> 9 term every 256 bytes would repeat, because 131 x 256 is a multiple of 256.
// With it, the bytes shift by one every 512 bytes.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return s;
}

class InetNginx : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        data = new TempDir;
        // The explicit length keeps the zero byte and everything after it, which the const char*
        // constructor would cut off.
        WriteFile(data->path / "Mixed.dat", std::string("100% sure\r\nzero\0byte\nend", 25));
        // Exactly 1024 bytes, one full read at the default piece size.
        WriteFile(data->path / "Exact.dat", Bytes(1024, 1));
        WriteFile(data->path / "Large.dat", Bytes(1 << 20, 2));
        WriteFile(data->path / "Empty.dat", "");
        // One server for the whole suite serves the data folder. The tests expect each file's
        // content under /sports/hockey/2004/ and its name.
        nginx = new Nginx;
        ASSERT_TRUE(nginx->Start(data->path));
    }
    // The server is deleted before the folder it serves.
    static void TearDownTestSuite() {
        delete nginx;
        delete data;
    }
    static TempDir* data;
    static Nginx* nginx;
};
TempDir* InetNginx::data;
Nginx* InetNginx::nginx;

// Covers CR LF and zero bytes, a body that fills exactly one piece, 1 MiB read in pieces of 1024
// and of 7 bytes, and an empty body.
TEST_F(InetNginx, BodiesArriveByteForByteInBoundedPieces) {
    struct Case {
        const char16_t* path;
        const char* file;
        DWORD piece;
    } cases[] = {
        {u"/sports/hockey/2004/Mixed.dat", "Mixed.dat", 1024},
        {u"/sports/hockey/2004/Exact.dat", "Exact.dat", 1024},
        {u"/sports/hockey/2004/Large.dat", "Large.dat", 1024},
        {u"/sports/hockey/2004/Large.dat", "Large.dat", 7},
        {u"/sports/hockey/2004/Empty.dat", "Empty.dat", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(" piece ") + std::to_string(c.piece));
        Fetched f = Get(u"127.0.0.1", nginx->port, c.path, c.piece);
        ASSERT_TRUE(f.sent) << f.sendError;
        EXPECT_EQ(f.status, 200u);
        EXPECT_TRUE(f.readOk) << f.readError;
        EXPECT_LE(f.largestPiece, c.piece);
        EXPECT_EQ(f.body, ReadFile(data->path / c.file));
    }
}

// The loop stops at 1024 bytes, so the read that reports the end is made separately and can be
// checked to succeed with zero.
TEST_F(InetNginx, ExactPieceThenZero) {
    HINTERNET s = InternetOpenW(u"tarnwick", 0, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectW(s, u"localhost", INTERNET_PORT(nginx->port), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestW(c, nullptr, u"/sports/hockey/2004/Exact.dat", nullptr, nullptr,
                                   nullptr, INTERNET_FLAG_RELOAD, 0);
    ASSERT_TRUE(HttpSendRequestW(r, nullptr, 0, nullptr, 0)) << GetLastError();
    char buf[1024];
    DWORD total = 0, n = 0;
    while (total < 1024 && InternetReadFile(r, buf, sizeof buf, &n) && n > 0)
        total += n;
    EXPECT_EQ(total, 1024u);
    ASSERT_TRUE(InternetReadFile(r, buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(InternetReadFile(r, buf, sizeof buf, &n)); // the end stays the end
    EXPECT_EQ(n, 0u);
    // Closing the session is expected to also close the connection and request opened under it.
    EXPECT_TRUE(InternetCloseHandle(s)); // takes the connection and the request with it
    // The request handle no longer exists, so closing it again fails with ERROR_INVALID_HANDLE and
    // reading from it fails.
    EXPECT_FALSE(InternetCloseHandle(r));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(InternetReadFile(r, buf, sizeof buf, &n));
}

// A file missing from the data folder comes back as a 404 that still sends successfully.
TEST_F(InetNginx, StatusCodeAndReason) {
    HINTERNET s = InternetOpenW(u"tarnwick", 0, nullptr, nullptr, 0);
    HINTERNET c = InternetConnectW(s, u"127.0.0.1", INTERNET_PORT(nginx->port), nullptr, nullptr,
                                   INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestW(c, nullptr, u"/sports/hockey/2004/Missing.dat", nullptr, nullptr,
                                   nullptr, INTERNET_FLAG_RELOAD, 0);
    ASSERT_TRUE(HttpSendRequestW(r, nullptr, 0, nullptr, 0));
    DWORD code = 0, len = sizeof code;
    ASSERT_TRUE(
        HttpQueryInfoW(r, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &len, nullptr));
    EXPECT_EQ(code, 404u);

    // Four WCHARs cannot hold the reason. The failure reports the size needed including the
    // terminator: sizeof(u"Not Found") = 10 x 2 = 20 bytes.
    WCHAR small[4];
    len = sizeof small;
    EXPECT_FALSE(HttpQueryInfoW(r, HTTP_QUERY_STATUS_TEXT, small, &len, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(len, sizeof(u"Not Found"));
    WCHAR text[64];
    len = sizeof text;
    // On success len counts the text without its terminator: 9 x 2 = 18 bytes.
    ASSERT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_STATUS_TEXT, text, &len, nullptr));
    EXPECT_EQ(std::u16string(text), u"Not Found");
    EXPECT_EQ(len, 9 * sizeof(WCHAR));
    len = sizeof text;
    // Without HTTP_QUERY_FLAG_NUMBER the same code comes back as text.
    ASSERT_TRUE(HttpQueryInfoW(r, HTTP_QUERY_STATUS_CODE, text, &len, nullptr));
    EXPECT_EQ(std::u16string(text), u"404");
    InternetCloseHandle(s);
}

// The fault server answers with a fixed reply and keeps the raw request. This test checks the
// request line, the agent name given to InternetOpenW, and the two no-cache headers.
TEST(InetRequest, SendsAgentPathAndNoCacheHeaders) {
    FaultServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    Fetched f = Get(u"127.0.0.1", server.port(), u"/sports/hockey/2004/Roster.dat");
    ASSERT_TRUE(f.sent) << f.sendError;
    EXPECT_EQ(f.body, "ok");
    ASSERT_EQ(server.requests().size(), 1u);
    std::string req = server.requests()[0];
    EXPECT_EQ(req.rfind("GET /sports/hockey/2004/Roster.dat HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: tarnwick\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nCache-Control: no-cache\r\n"), std::string::npos) << req;
    EXPECT_NE(req.find("\r\nPragma: no-cache\r\n"), std::string::npos) << req;
}

// Each failure, where it shows (the send or a read of the body) and the code it reports.
TEST(InetFaults, FailuresMapOntoTheClientsCodes) {
    // A short stall limit lets the cases that wait on a silent server end in about 300 ms. It is
    // unset again at the end so later tests see the default.
    setenv("TARNWICK_STALL_TIMEOUT_MS", "300", 1);
    // Promises 100 bytes but sends only 10. That is why a failing read may leave at most 10 bytes
    // of body.
    const std::string head100 = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
    struct Case {
        const char* name;
        // Cases without a handler start no server and connect to a free port instead.
        FaultServer::Handler handler; // null: nobody listens
        const char16_t* host;
        bool failsAtSend;
        DWORD code;
    } cases[] = {
        {"refused", nullptr, u"127.0.0.1", true, ERROR_INTERNET_CANNOT_CONNECT},
        {"unresolvable", nullptr, u"no-such-host.invalid", true, ERROR_INTERNET_NAME_NOT_RESOLVED},
        {"never answers", Silent(), u"127.0.0.1", true, ERROR_INTERNET_TIMEOUT},
        {"not http", Answer("hello there\r\n\r\n"), u"127.0.0.1", true,
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"garbled status", Answer("HTTP/1.1 abc\r\n\r\n"), u"127.0.0.1", true,
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"closes unanswered", Answer(""), u"127.0.0.1", true, ERROR_INTERNET_CONNECTION_ABORTED},
        {"closes mid-body", Answer(head100), u"127.0.0.1", false,
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"resets mid-body", ResetAfter(head100), u"127.0.0.1", false,
         ERROR_INTERNET_CONNECTION_RESET},
        {"stalls mid-body", Silent(head100), u"127.0.0.1", false, ERROR_INTERNET_TIMEOUT},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A port with no listener, so "refused" gets a refused connection. The unresolvable name
        // fails before any port is used.
        int port = FreePort();
        std::unique_ptr<FaultServer> server;
        if (c.handler) {
            server = std::make_unique<FaultServer>(c.handler);
            port = server->port();
        }
        Fetched f = Get(c.host, port, u"/sports/hockey/2004/Standings.dat");
        // failsAtSend says whether the failure must show at HttpSendRequestW or only later while
        // reading the body.
        if (c.failsAtSend) {
            EXPECT_FALSE(f.sent);
            EXPECT_EQ(f.sendError, c.code);
        } else {
            ASSERT_TRUE(f.sent) << f.sendError;
            EXPECT_FALSE(f.readOk);
            EXPECT_EQ(f.readError, c.code);
            EXPECT_LE(f.body.size(), 10u);
        }
    }
    unsetenv("TARNWICK_STALL_TIMEOUT_MS");
}

// A body in a content encoding reads as the body itself, in bounded pieces, and only when
// its encoded stream ends properly: a stream cut where the length said the body ended is a
// body cut short (12030), bytes that are no such stream a response that cannot be read.
TEST(InetEncodings, BodiesAreDecodedAndCutStreamsRefused) {
    using encoded::Deflate;
    using encoded::Format;
    // About 4000 lines, so the decoded body far exceeds one 700-byte piece and must come out over
    // many reads.
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "\"Player " + std::to_string(i) + "\",40,27,15,101\r\n";
    const std::string gzip = Deflate(text, Format::kGzip);
    const std::string zlib = Deflate(text, Format::kZlib);
    // Content-Length is the size of the encoded bytes, not of the decoded text.
    auto reply = [](const std::string& encoding, const std::string& body) {
        return Answer("HTTP/1.1 200 OK\r\nContent-Encoding: " + encoding +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    struct Case {
        const char* name;
        FaultServer::Handler handler;
        std::string body; // what reads, when it reads whole
        DWORD code;       // else the failure of the read
    } cases[] = {
        {"gzip", reply("gzip", gzip), text, 0},
        {"x-gzip, two members",
         reply("x-gzip", Deflate("first\n", Format::kGzip) + Deflate("second\n", Format::kGzip)),
         "first\nsecond\n", 0},
        {"deflate", reply("deflate", zlib), text, 0},
        {"bare deflate", reply("Deflate", Deflate(text, Format::kRaw)), text, 0},
        {"identity", reply("identity", "plain\n"), "plain\n", 0},
        {"gzip cut mid-stream", reply("gzip", gzip.substr(0, gzip.size() / 2)), "",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"gzip without its trailer", reply("gzip", gzip.substr(0, gzip.size() - 8)), "",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"deflate cut", reply("deflate", zlib.substr(0, zlib.size() - 3)), "",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"gzip then other bytes", reply("gzip", gzip + "trailing"), "",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"not gzip", reply("gzip", "plain text\n"), "", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"unknown", reply("br", "plain text\n"), "", ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"two codings", reply("gzip, gzip", Deflate(gzip, Format::kGzip)), "",
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server(c.handler);
        // A 700-byte piece, so largestPiece shows whether the decoded output respects the caller's
        // buffer size.
        Fetched f = Get(u"127.0.0.1", server.port(), u"/sports/hockey/2004/Standings.dat", 700);
        ASSERT_TRUE(f.sent) << f.sendError;
        EXPECT_EQ(f.status, 200u);
        if (c.code == 0) {
            EXPECT_TRUE(f.readOk) << f.readError;
            EXPECT_EQ(f.body, c.body);
            EXPECT_LE(f.largestPiece, 700u);
        } else {
            EXPECT_FALSE(f.readOk);
            EXPECT_EQ(f.readError, c.code);
        }
    }
}

// Rejected at connect time with ERROR_INTERNET_INVALID_URL: an empty name, a space, a slash, a
// port that is not a number, a user part, an unclosed bracket, and a non-ASCII character.
TEST(InetConnect, NamesThatCannotBeHostsAreRefusedAtOnce) {
    HINTERNET s = InternetOpenW(u"tarnwick", 0, nullptr, nullptr, 0);
    for (const char16_t* name :
         {u"", u"a b", u"host/x", u"host:abc", u"user@host", u"[::1", u"h\u00e9te"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)).size());
        EXPECT_EQ(InternetConnectW(s, name, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
                  nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_URL));
    }
    // IPv6 literals are accepted both bare and in brackets.
    for (const char16_t* name :
         {u"localhost", u"data.example.org", u"127.0.0.1", u"::1", u"[::1]"}) {
        HINTERNET c = InternetConnectW(s, name, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        EXPECT_NE(c, nullptr);
        InternetCloseHandle(c);
    }
    // A request handle is not a connection.
    HINTERNET c =
        InternetConnectW(s, u"localhost", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET r = HttpOpenRequestW(c, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0);
    // A request handle passed where a connection is expected fails with
    // ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
    EXPECT_EQ(HttpOpenRequestW(r, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    InternetCloseHandle(s);
}

} // namespace

namespace {

// A listener whose queue is full drops further connection attempts without a word, as a
// server that is down behind a firewall does.
TEST(InetFaults, ConnectTimeOutEndsAHangingConnect) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port zero lets the system choose a port; getsockname then reads back which one it chose.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    // Three non-blocking connects that are never accepted fill the listener's queue, so the
    // client's own connect hangs instead of being refused.
    for (int i = 0; i < 3; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    // Gives the fillers' handshakes time to complete before the client tries to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The timeout is set only around the one Get, so the 300 ms limit applies to this connect
    // alone.
    setenv("TARNWICK_CONNECT_TIMEOUT_MS", "300", 1);
    auto start = std::chrono::steady_clock::now();
    Fetched f = Get(u"127.0.0.1", ntohs(a.sin_port), u"/sports/hockey/2004/Standings.dat");
    auto took = std::chrono::steady_clock::now() - start;
    unsetenv("TARNWICK_CONNECT_TIMEOUT_MS");
    EXPECT_FALSE(f.sent);
    EXPECT_EQ(f.sendError, DWORD(ERROR_INTERNET_TIMEOUT));
    // The limit in force was the one asked for, not the 10 s default.
    EXPECT_LT(took, std::chrono::seconds(5));
    for (int fd : fillers)
        close(fd);
    close(listener);
}

} // namespace
