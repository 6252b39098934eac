// Basic types of the handheld's system and the text routines the program relies on.
// Text is UTF-16 (WCHAR is char16_t); string literals are written u"...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char CHAR;
typedef const char* LPCSTR;
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELONG(a, b) ((LONG)(((DWORD)(WORD)(a)) | (((DWORD)(WORD)(b)) << 16)))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(SHORT)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(SHORT)HIWORD(lp))

// Resource names: a small integer in place of a text pointer.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// Error codes of GetLastError.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_INVALID_WINDOW_HANDLE 1400L

DWORD GetLastError();
void SetLastError(DWORD code);
// The system error code that corresponds to a C errno value (ENOENT -> 2, EACCES -> 5...).
DWORD ErrorFromErrno(int err);

// The date and time of a calendar day, as the handheld keeps it.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// ---- UTF-16 text --------------------------------------------------------------------
// Every routine that writes takes the capacity of the destination in characters,
// terminator included, and never writes past it; the result is always terminated
// (when the capacity is at least 1).

size_t WcsLen(LPCWSTR s);
int WcsCmp(LPCWSTR a, LPCWSTR b);
// Copies src into dst; returns 1 when it fitted whole, 0 when it was cut.
int WcsCopy(WCHAR* dst, size_t cap, LPCWSTR src);
// Appends src to the text in dst; returns 1 when it fitted whole, 0 when it was cut.
int WcsAppend(WCHAR* dst, size_t cap, LPCWSTR src);

// The "%hs" conversion: each byte of the 8-bit text becomes one character; bytes 0x80
// to 0xFF map through Windows-1252 (the five bytes it leaves undefined map to U+0080 +
// the same low bits, as the system does). Never fails. Returns the characters written.
size_t WidenHs(WCHAR* dst, size_t cap, const char* src);
// Windows-1252 byte to UTF-16 character.
WCHAR Cp1252ToWide(unsigned char b);
// UTF-16 to UTF-8 and back (for paths, the registry file, fonts and the automation
// socket). Unpaired surrogates and malformed UTF-8 become U+FFFD; a character that does
// not fit whole is left out with all after it. NarrowUtf8 returns the bytes written,
// WidenUtf8 the units written; with dst null both return the length needed (terminator
// excluded).
size_t NarrowUtf8(char* dst, size_t cap, LPCWSTR src);
size_t WidenUtf8(WCHAR* dst, size_t cap, const char* src);
// The same conversions into a string of their own: up to the terminator (null gives ""),
// or every unit of a view, a NUL among them kept as a NUL byte.
std::string NarrowUtf8(LPCWSTR src);
std::string NarrowUtf8(std::u16string_view src);
std::u16string WidenUtf8(const char* src);

// wcstok: fields are maximal runs of characters not in delims; leading and repeated
// separators are skipped, so there are no empty fields. Pass s the first time and null
// after; *context keeps the place. Returns null when no field is left.
WCHAR* WcsTok(WCHAR* s, LPCWSTR delims, WCHAR** context);

// _wtol: skips leading blanks (space, tab, line ends), takes an optional sign and the
// decimal digits that follow, stops at the first other character; no digits gives 0.
// Values beyond the range of LONG are clamped.
LONG Wtol(LPCWSTR s);
#define _wtol Wtol

// swscanf for the pattern "%hu/%hu/%hu %hu:%hu": reads up to count unsigned 16-bit
// numbers separated as the pattern says (a blank in the pattern matches any run of
// blanks; each %hu skips leading blanks and takes an optional sign and the digits).
// Stops at the first mismatch; fields not reached are left as they were. Returns the
// number of fields assigned.
int ScanScheduleText(LPCWSTR text, WORD* month, WORD* day, WORD* year, WORD* hour, WORD* minute);

// swprintf(dst, cap, L"%d", value): the length written, or -1 when it did not fit (dst
// then holds as much as fitted).
int FormatDecimal(WCHAR* dst, size_t cap, long value);

// ---- Files ---------------------------------------------------------------------------
// _wfopen with modes "r" and "w" (and "rb", "wb", "a"): the UTF-16 path becomes the file
// system's UTF-8 path and a backslash is a separator. Bytes are never translated. Sets
// the last error from errno on failure. The stream is read and closed with the C
// library's fgets, feof, ferror, fwrite and fclose.
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);
// The path as the file system names it (UTF-8, backslashes turned into slashes); with
// dst null returns the length needed, as NarrowUtf8 does.
size_t PathToNative(char* dst, size_t cap, LPCWSTR path);

// DeleteFileW removes a file by name; it sets the last error on failure.
BOOL DeleteFileW(LPCWSTR path);

// ---- Files replaced whole -------------------------------------------------------------
// A file (named as the file system names it) is replaced by writing its new bytes beside it
// in a file that has no name, which takes the file's place in one step once it is whole: a
// reader finds the old file or the new one, never a part of either, and a writer killed
// halfway leaves nothing a user sees. Where the file system cannot make a file without a
// name, and for the moment between naming it and renaming it over the file, it is
// "<path>.new-XXXXXX", locked (flock) by its writer for as long as it is written, so that
// RemoveStaleReplacements knows a dead writer's file from a live one's.
// A file the user made read-only (no write bit set, or one this user may not write) is never
// replaced: EACCES.
struct FileReplacement {
    FILE* stream = nullptr; // the new bytes go here ("w+b": rewind to read them back)
    std::string path;       // the file it replaces
    std::string named;      // its name beside path while it is written, where it has one
};
// Opens the new file beside path. Returns 0, or the errno of the step that failed (EACCES
// for a read-only file; ENOENT for a missing folder...), with nothing made.
int BeginFileReplacement(const std::string& path, FileReplacement* replacement);
// The permissions of the file replaced (and its group, where this user may give it), or, for
// a file that did not exist, those any new file of this user gets (0666 less the umask).
constexpr int kKeepFileMode = -1;
// Puts the new file in the place of path and closes it. mode: its permissions as they are
// (no umask), or kKeepFileMode. durable: the bytes and the new name are on the disk when it
// returns; else the system writes them when it will. Returns 0, or the errno of the step
// that failed, in which case path is as it was and nothing of the new file is left.
int CommitFileReplacement(FileReplacement* replacement, int mode, bool durable);
// Closes the new file and removes what there is of it; path stays as it was.
void AbandonFileReplacement(FileReplacement* replacement);
// The three steps for bytes held whole. *notStarted (if given) tells that no file could be
// made beside path at all (its folder is missing or cannot be written, or path is
// read-only).
int ReplaceFileWhole(const std::string& path, std::string_view bytes, int mode, bool durable,
                     bool* notStarted = nullptr);
// Removes the "<path>.new-XXXXXX" files whose writers died before their rename; a file a
// live writer holds is left to it.
void RemoveStaleReplacements(const std::string& path);

// ---- The user's folders --------------------------------------------------------------
// Where this user's files go, by the freedesktop base-directory rules: $XDG_CONFIG_HOME,
// $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_RUNTIME_DIR when the variable holds an absolute path
// (a relative one is ignored, as the rules ask); otherwise ~/.config, ~/.local/share, ~/.cache
// in the home folder ($HOME when absolute, else the account's home in the password database).
// The runtime folder has no default: "" there, and the caller picks its own stand-in. "" too
// when there is no home folder to go by.
enum class UserFolder { Config, Data, Cache, Runtime };
std::string UserFolderPath(UserFolder folder);
// The program's own folder in it, UserFolderPath(folder) + "/tarnwick" ("" when that is "").
std::string TarnwickFolder(UserFolder folder);
// Makes the folder and those above it that are missing, each private to the user (0700, as
// the base-directory rules ask of the folders they name). True when dir is a folder then;
// else false, errno saying why.
bool MakeFolders(const std::string& dir);
// The folders a machine's own configuration is looked for in, most important first: the
// absolute entries of $XDG_CONFIG_DIRS, or /etc/xdg when it is unset or empty.
std::vector<std::string> SiteConfigFolders();
// Where the program's own files are installed: share/tarnwick beside the bin folder that holds
// the running program (PREFIX/bin/tarnwick reads PREFIX/share/tarnwick); "" when the running
// program cannot be found.
std::string ProgramFilesFolder();

// The argument-less run-time routine called before a roster load and at exit: hands
// freed memory back to the system. Returns 0.
int _heapmin();

// Sleep(0) gives up the rest of the time slice; other values sleep that many ms.
void Sleep(DWORD ms);

// ---- Clock ---------------------------------------------------------------------------
// The monotonic clock (timers) and the local date come from the system, or from a clock
// that moves only when told, which a host installs to step through time instead of
// waiting for it.
struct Clock {
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0; // monotonic milliseconds
    virtual void LocalTime(SYSTEMTIME* out) = 0;
    // False for a clock that moves only when told: the message loop then never sleeps until
    // a timer is due, and an idle request moves the clock on with MoveTo instead.
    virtual bool MovesByItself() { return true; }
    virtual void MoveTo(uint64_t ms) { (void)ms; }
};
Clock* SystemClock();
Clock* CurrentClock();
void SetClock(Clock* clock); // null restores the system clock
