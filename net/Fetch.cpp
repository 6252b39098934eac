// The HTTP fetch of the standings and roster files from the data server.
//
// The body is written to a new file beside the data file that has no name until it is
// whole (platform/base: files replaced whole); it takes the data file's place, with the
// data file's permissions, only once the server has answered 200, the whole body has
// arrived, it is no larger than a data file can sensibly be, and it reads as a whole file of
// its kind. Until then the stored file is not touched, so a failed or killed download never
// leaves a broken, half-written or foreign data file behind, nor anything beside it. A data
// file the user made read-only is never replaced.
#include "net/net.h"

#include "platform/registry/registry.h"
#include "res/resource.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

HINTERNET SessionHandle = nullptr;
HINTERNET ConnectHandle = nullptr;
HINTERNET RequestHandle = nullptr;
WCHAR DownloadError[256] = u"";

namespace {

constexpr int ReceiveBufferSize = 1024;
constexpr int ServerNameSize = 256;
// The largest body taken for a data file: the real ones are 1 KB (standings) and 21 KB
// (rosters); a server that sends more is not sending one.
constexpr DWORD MaxBodySize = 4 * 1024 * 1024;

// The address of the last fetch, for the error output: the message box shows the
// handheld's text, which names no server.
char TriedUrl[ServerNameSize * 3 + 160] = "";

// Messages of the internet client's codes 12001 to 12036; the four codes that have none
// are null.
const LPCWSTR ErrorMessages[36] = {
    u"No more handles could be generated at this time.",
    u"The request has timed out.",
    u"An extended error was returned from the server.",
    u"An internal error has occurred.",
    u"The URL is invalid.",
    u"The URL scheme could not be recognized or is not supported.",
    u"The server name could not be resolved.",
    u"The requested protocol could not be located.",
    nullptr, // 12009
    nullptr, // 12010
    u"The request option cannot be set, only queried.",
    u"The Win32 Internet function support is being shut down or unloaded.",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): the long texts are joined on purpose.
    u"The request to connect and log on to server could not be completed because the "
    u"supplied user name is incorrect.",
    u"The request to connect and log on to an server could not be completed because the "
    u"supplied password is incorrect.",
    u"The request to connect to and log on to server failed.",
    u"The requested operation is invalid.",
    u"The operation was canceled, usually because the handle on which the request was "
    u"operating was closed before the operation completed.",
    u"The type of handle supplied is incorrect for this operation.",
    u"The requested operation cannot be carried out because the handle supplied is not in "
    u"the correct state.",
    u"The request cannot be made via a proxy.",
    u"A required registry value could not be located.",
    u"A required registry value was located but is an incorrect type or has an invalid "
    u"value.",
    u"Direct network access cannot be made at this time.",
    u"An asynchronous request could not be made because a zero context value was supplied.",
    u"An asynchronous request could not be made because a callback function has not been "
    u"set.",
    u"The required operation could not be completed because one or more requests are "
    u"pending.",
    u"The format of the request is invalid.",
    u"The requested item could not be located.",
    u"The attempt to connect to the server failed.",
    u"The connection with the server has been terminated.",
    u"The connection with the server has been reset.",
    u"Calls for the Win32 Internet function to redo the request.",
    u"The request to the proxy was invalid.",
    nullptr, // 12034
    nullptr, // 12035
    u"The request failed because the handle already exists.",
};

LPCWSTR ErrorMessage(DWORD code) {
    if (code >= 12001 && code <= 12036 && ErrorMessages[code - 12001]) {
        return ErrorMessages[code - 12001];
    }
    switch (code) {
        case 12150: return u"The requested header could not be located.";
        case 12151: return u"The server did not return any headers.";
        case 12152: return u"The server response could not be parsed.";
        case 12153: return u"The supplied header is invalid.";
        case 12154: return u"The request made to HttpQueryInfo is invalid.";
        case 12155: return u"The header could not be added because it already exists.";
        case 12156:
            return u"The redirection failed because either the scheme changed or all attempts "
                   u"made to redirect failed.";
    }
    return u"Error";
}

// Shows one progress picture, hides the other two, and paints the dialog at once: the
// thread does not get back to its message loop before the fetch ends.
void ShowProgress(HWND dialog, int picture) {
    const int pictures[] = {IDC_CONNECTING_PICTURE, IDC_ROSTERS_PICTURE, IDC_STANDINGS_PICTURE};
    for (int id : pictures) {
        ShowWindow(GetDlgItem(dialog, id), id == picture ? SW_SHOW : SW_HIDE);
    }
    UpdateWindow(dialog);
}

// The data server, from the value Server: "host" or "host:port" (an IPv6 address as
// "[address]" or "[address]:port"). "localhost" on port 80 when the value is missing or
// empty. A port that is not a number from 1 to 65535 leaves the whole value as the name,
// which the connection step then refuses as an invalid name.
void ReadDataServer(WCHAR* host, INTERNET_PORT* port) {
    WcsCopy(host, ServerNameSize, u"localhost");
    *port = INTERNET_DEFAULT_HTTP_PORT;

    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    WCHAR value[ServerNameSize] = u"";
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(WCHAR);
    LONG result = RegQueryValueExW(key, u"Server", nullptr, &type, (LPBYTE)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return;
    }
    value[size / sizeof(WCHAR)] = 0;

    // Blanks around the value are not part of the name.
    WCHAR* start = value;
    while (*start == u' ' || *start == u'\t') {
        start++;
    }
    size_t length = WcsLen(start);
    while (length > 0 && (start[length - 1] == u' ' || start[length - 1] == u'\t')) {
        start[--length] = 0;
    }
    if (length == 0) {
        return;
    }

    // The colon that may begin the port: after "]" for a bracketed address, otherwise the
    // only colon (more than one is an IPv6 address without a port).
    WCHAR* colon = nullptr;
    if (start[0] == u'[') {
        for (WCHAR* p = start; *p; p++) {
            if (p[0] == u']' && p[1] == u':') {
                colon = p + 1;
            }
        }
    } else {
        int colons = 0;
        for (WCHAR* p = start; *p; p++) {
            if (*p == u':') {
                colon = p;
                colons++;
            }
        }
        if (colons != 1) {
            colon = nullptr;
        }
    }
    if (colon) {
        long number = 0;
        int digits = 0;
        for (WCHAR* p = colon + 1; *p; p++) {
            if (*p < u'0' || *p > u'9' || digits >= 5) {
                digits = -1;
                break;
            }
            number = number * 10 + (*p - u'0');
            digits++;
        }
        if (digits > 0 && number >= 1 && number <= 65535) {
            *colon = 0;
            *port = (INTERNET_PORT)number;
        }
    }
    WcsCopy(host, ServerNameSize, start);
}

void NoteTriedUrl(LPCWSTR host, INTERNET_PORT port, LPCWSTR serverPath) {
    char name[ServerNameSize * 3];
    char path[128];
    NarrowUtf8(name, sizeof(name), host);
    NarrowUtf8(path, sizeof(path), serverPath);
    if (port == INTERNET_DEFAULT_HTTP_PORT) {
        snprintf(TriedUrl, sizeof(TriedUrl), "http://%s%s", name, path);
    } else {
        snprintf(TriedUrl, sizeof(TriedUrl), "http://%s:%u%s", name, (unsigned)port, path);
    }
}

// A failure of one step: the code is taken by the caller at once after the step failed.
int FetchFailed(LPCWSTR prefix, DWORD code) {
    CloseInternetHandles();
    WcsCopy(DownloadError, 256, prefix);
    InternetErrorText(code, DownloadError, 256);
    return 0;
}

// A data file that cannot be written: the message box gives the code, the program's error
// output the file and the system's own words for whoever reads it.
int FileFailed(const char* path, int err) {
    fprintf(stderr, "tarnwick: %s: %s\n", path, strerror(err));
    return FetchFailed(u"File Error", ErrorFromErrno(err));
}

// A failure that the server's answer explains: the prefix and a number on the first line,
// the explanation on the second.
int AnswerFailed(LPCWSTR prefix, DWORD number, LPCWSTR explanation) {
    CloseInternetHandles();
    WCHAR digits[16];
    FormatDecimal(digits, 16, (long)number);
    WcsCopy(DownloadError, 256, prefix);
    WcsAppend(DownloadError, 256, digits);
    WcsAppend(DownloadError, 256, u"\n");
    WcsAppend(DownloadError, 256, explanation);
    return 0;
}

// A status other than 200: "HTTP Error 404", a line feed, and the server's reason.
int StatusFailed(DWORD status) {
    WCHAR reason[128] = u"";
    DWORD size = sizeof(reason);
    if (!HttpQueryInfoW(RequestHandle, HTTP_QUERY_STATUS_TEXT, reason, &size, nullptr) ||
        reason[0] == 0) {
        WcsCopy(reason, 128, u"Error");
    }
    return AnswerFailed(u"HTTP Error ", status, reason);
}

// A body that is not a file of its kind: "Data Error 12152" and what is wrong with it.
int ContentFailed(LPCWSTR problem) {
    return AnswerFailed(u"Data Error ", ERROR_HTTP_INVALID_SERVER_RESPONSE, problem);
}

// A body larger than any data file: "Data Error 12152" and what it is.
int TooLarge(LPCWSTR kind) {
    WCHAR problem[80];
    WcsCopy(problem, 80, u"The server's ");
    WcsAppend(problem, 80, kind);
    WcsAppend(problem, 80, u" file is larger than 4 MB.");
    return ContentFailed(problem);
}

// One fetch: serverPath from the data server into localPath, a file of the kind named.
// connectingPicture is shown while connecting and sending, receivingPicture while the body
// arrives.
int Fetch(HWND dialog, LPCWSTR serverPath, LPCWSTR localPath, LPCWSTR kind, int connectingPicture,
          int receivingPicture, int (*checkFile)(FILE*, WCHAR*, size_t)) {
    ShowProgress(dialog, connectingPicture);
    CloseInternetHandles();

    SessionHandle = InternetOpenW(u"tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);

    WCHAR host[ServerNameSize];
    INTERNET_PORT port;
    ReadDataServer(host, &port);
    NoteTriedUrl(host, port, serverPath);
    ConnectHandle =
        InternetConnectW(SessionHandle, host, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!ConnectHandle) {
        return FetchFailed(u"Connect Error", GetLastError());
    }

    RequestHandle = HttpOpenRequestW(ConnectHandle, nullptr, serverPath, nullptr, nullptr, nullptr,
                                     INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION, 0);
    if (!RequestHandle) {
        return FetchFailed(u"Open Request Error", GetLastError());
    }

    if (!HttpSendRequestW(RequestHandle, nullptr, 0, nullptr, 0)) {
        return FetchFailed(u"Send Request Error", GetLastError());
    }

    // Only a 200 carries the whole file: not an error page, an empty 204, a part (206).
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(RequestHandle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &size, nullptr)) {
        return FetchFailed(u"Receive Error", GetLastError());
    }
    if (status != 200) {
        return StatusFailed(status);
    }
    // A body announced as too large is not fetched at all.
    DWORD announced = 0;
    size = sizeof(announced);
    if (HttpQueryInfoW(RequestHandle, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER,
                       &announced, &size, nullptr) &&
        announced > MaxBodySize) {
        return TooLarge(kind);
    }

    if (receivingPicture != connectingPicture) {
        ShowProgress(dialog, receivingPicture);
    }

    char native[MAX_PATH * 3];
    PathToNative(native, sizeof(native), localPath);
    FileReplacement file;
    if (int err = BeginFileReplacement(native, &file)) {
        return FileFailed(native, err);
    }

    BYTE buffer[ReceiveBufferSize];
    DWORD received = 0;
    for (;;) {
        DWORD count = 0;
        if (!InternetReadFile(RequestHandle, buffer, ReceiveBufferSize, &count)) {
            DWORD code = GetLastError();
            AbandonFileReplacement(&file);
            return FetchFailed(u"Receive Error", code);
        }
        if (count == 0) {
            break;
        }
        if (count > MaxBodySize - received) {
            AbandonFileReplacement(&file);
            return TooLarge(kind);
        }
        received += count;
        if (fwrite(buffer, 1, count, file.stream) != count || fflush(file.stream) != 0) {
            int err = errno;
            AbandonFileReplacement(&file);
            return FileFailed(native, err);
        }
    }
    CloseInternetHandles();

    WCHAR problem[160];
    if (!checkFile(file.stream, problem, 160)) {
        AbandonFileReplacement(&file);
        return ContentFailed(problem);
    }
    // The new file takes the stored one's place and its permissions; the first download
    // into an empty data folder just moves in.
    if (int err = CommitFileReplacement(&file, kKeepFileMode, true)) {
        return FileFailed(native, err);
    }
    return 1;
}

} // namespace

int FetchStandings(HWND dialog) {
    return Fetch(dialog, u"/sports/hockey/2004/Standings.dat", StandingsPath, u"standings",
                 IDC_CONNECTING_PICTURE, IDC_STANDINGS_PICTURE, CheckStandingsFile);
}

int FetchRosters(HWND dialog) {
    return Fetch(dialog, u"/sports/hockey/2004/Roster.dat", RosterPath, u"roster",
                 IDC_ROSTERS_PICTURE, IDC_ROSTERS_PICTURE, CheckRosterFile);
}

// One line on the error output for a failed download: the address tried and the text
// of the message box, its two lines on one.
void ReportDownloadFailure() {
    char text[256 * 3];
    NarrowUtf8(text, sizeof(text), DownloadError);
    char* second = strchr(text, '\n');
    if (second) {
        *second++ = 0;
        fprintf(stderr, "tarnwick: download of %s failed: %s (%s)\n", TriedUrl, text, second);
    } else {
        fprintf(stderr, "tarnwick: download of %s failed: %s\n", TriedUrl, text);
    }
}

void CloseInternetHandles() {
    if (RequestHandle) {
        InternetCloseHandle(RequestHandle);
        RequestHandle = nullptr;
    }
    if (ConnectHandle) {
        InternetCloseHandle(ConnectHandle);
        ConnectHandle = nullptr;
    }
    if (SessionHandle) {
        InternetCloseHandle(SessionHandle);
        SessionHandle = nullptr;
    }
}

LPWSTR InternetErrorText(DWORD code, LPWSTR text, size_t cap) {
    WCHAR number[16];
    FormatDecimal(number, 16, (long)(int32_t)code);
    WcsAppend(text, cap, u" ");
    WcsAppend(text, cap, number);
    WcsAppend(text, cap, u"\n");
    WcsAppend(text, cap, ErrorMessage(code));
    return text;
}
