/*
 * Exercises the registry calls declared in registry.h, which keep keys and values in a text file
 * laid out as a registry editor export. Each test gets a fresh temporary folder and points
 * TARNWICK_REGISTRY at a file in a subfolder not yet created, then drives that file through the
 * Reg calls and compares its bytes directly. The cases cover how values are written and read back,
 * which encodings and line ends are accepted, refusal to touch a file that fails to parse, writes
 * held per key until a flush or close, concurrent writers, and read-only site defaults found
 * through XDG_CONFIG_DIRS under the user's file. The last test checks how the file's path is
 * chosen from the environment.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads the whole file as raw bytes; a missing file gives an empty string because the stream never
// opens.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with exactly these bytes; the temporary stream closes at the end of the
// statement, so the file is complete before the next call reads it.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Registry : public ::testing::Test {
  protected:
    std::string dir, file;
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/tw-reg-XXXXXX";
        dir = mkdtemp(tmpl);
        // The sub folder is not created here, so tests that write the file themselves make it
        // first, and the first registry write has to create it.
        file = dir + "/sub/registry.reg";
        setenv("TARNWICK_REGISTRY", file.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("TARNWICK_REGISTRY");
        // Removes the whole temporary folder, including lock files and listings the tests leave
        // there.
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Creates or opens under HKEY_LOCAL_MACHINE, records a failure without stopping the test, and
    // returns whatever handle came back, null if none.
    HKEY Create(LPCWSTR path) {
        HKEY key = nullptr;
        DWORD disp = 0;
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, 0, nullptr, &key, &disp),
                  ERROR_SUCCESS);
        return key;
    }
    // The size is in bytes and passed through unchanged, so callers can give short or odd sizes on
    // purpose.
    void Set(HKEY key, LPCWSTR name, DWORD type, const void* data, DWORD size) {
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, (const BYTE*)data, size), ERROR_SUCCESS);
    }
    LONG Open(LPCWSTR path, HKEY* key) {
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, key);
    }
};

TEST_F(Registry, WritesAFileThatReadsAsARegistryExport) {
    HKEY key = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    ASSERT_NE(key, nullptr);
    LPCWSTR install = u"/opt/tw \"data\"\\share";
    // A string's byte size includes its terminator: (length + 1) × 2.
    Set(key, u"Install", REG_SZ, install, (DWORD)(WcsLen(install) + 1) * 2);
    DWORD eleven = 11;
    Set(key, u"Index", REG_DWORD, &eleven, 4);
    // "-7" is two UTF-16 characters plus a terminator, 3 × 2 = 6 bytes.
    Set(key, u"OffSet", REG_SZ, u"-7", 6);
    BYTE five[5] = {1, 0, 0, 0, 0};
    // A five-byte DWORD cannot be written as dword:, so the expected file stores it as hex(4), the
    // type number followed by the raw bytes, just as the three-byte string becomes hex(1).
    Set(key, u"Team", REG_DWORD, five, 5);
    Set(key, u"Short", REG_SZ, u"ab", 3); // a size that no quoted text gives back
    Set(key, u"Bin", REG_BINARY, "\x01\xff", 2);
    RegCloseKey(key);
    // Each parent key gets its own empty section followed by a blank line; quotes and backslashes
    // in text are escaped with a backslash, dwords are eight lowercase hex digits, values keep the
    // order they were set in, and the file ends with a blank line.
    EXPECT_EQ(ReadAll(file), "Windows Registry Editor Version 5.00\n"
                             "\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
                             "\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore]\n"
                             "\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\n"
                             "\"Install\"=\"/opt/tw \\\"data\\\"\\\\share\"\n"
                             "\"Index\"=dword:0000000b\n"
                             "\"OffSet\"=\"-7\"\n"
                             "\"Team\"=hex(4):01,00,00,00,00\n"
                             "\"Short\"=hex(1):61,00,62\n"
                             "\"Bin\"=hex:01,ff\n"
                             "\n");
}

// Each value must come back with its type and exact length, including strings with no terminator
// or an odd byte count, DWORDs of five and two bytes, an empty binary, and the unnamed value given
// by the empty name.
TEST_F(Registry, TypesAndSizesComeBackExactly) {
    HKEY key = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    // Fills 300 bytes with 0 through 255 and then 0 through 43, because the cast to BYTE wraps.
    std::vector<BYTE> longBinary(300);
    for (size_t i = 0; i < longBinary.size(); ++i)
        longBinary[i] = (BYTE)i;
    struct Case {
        LPCWSTR name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"OffSet", REG_SZ, {'-', 0, '7', 0, 0, 0}},
        {u"Zero", REG_SZ, {'0', 0, 0, 0}},
        {u"NoEnd", REG_SZ, {'a', 0, 'b', 0}},
        {u"Odd", REG_SZ, {'a', 0, 0}},
        {u"Tab", REG_SZ, {'a', 0, '\t', 0, 0, 0}},
        {u"Team", REG_DWORD, {5, 0, 0, 0, 0}},
        {u"Word", REG_DWORD, {5, 0}},
        {u"Index", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {u"Empty", REG_BINARY, {}},
        {u"Long", REG_BINARY, longBinary},
        {u"Multi", REG_MULTI_SZ, {'a', 0, 0, 0, 0, 0}},
        {u"Accent", REG_SZ, {0xe9, 0, 0xac, 0x20, 0, 0}},
        {u"", REG_SZ, {'d', 0, 0, 0}},
    };
    for (const Case& c : cases)
        Set(key, c.name, c.type, c.data.data(), (DWORD)c.data.size());
    RegCloseKey(key);
    // Opening in a different letter case from the one created also relies on case-insensitive key
    // lookup.
    ASSERT_EQ(Open(u"software\\VELLMORE\\Tarnwick", &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        // 512 bytes holds the 300-byte binary, the largest case.
        BYTE buf[512];
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::vector<BYTE>(buf, buf + size), c.data);
    }
    RegCloseKey(key);
}

TEST_F(Registry, ValueLargerThanTheBufferReportsTheSizeNeeded) {
    HKEY key = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    Set(key, u"OffSet", REG_SZ, u"-7", 6);
    BYTE buf[4] = {9, 9, 9, 9};
    DWORD type = 0, size = 4;
    // The name is queried in lower case, and 4 bytes are too few for the 6 stored, so the call
    // returns ERROR_MORE_DATA with the size needed and leaves the buffer untouched.
    EXPECT_EQ(RegQueryValueExW(key, u"offset", nullptr, &type, buf, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buf[0], 9); // nothing copied
    size = 0;
    // A null data pointer asks only for size and type, and succeeds even with size 0.
    EXPECT_EQ(RegQueryValueExW(key, u"OffSet", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, MissingFileAndKeys) {
    HKEY key = nullptr;
    // Before any write the file does not exist, so an open fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(access(file.c_str(), F_OK), -1);           // reading creates nothing
    HKEY made = Create(u"SOFTWARE\\Vellmore\\tarnwick"); // creates the folders
    ASSERT_NE(made, nullptr);
    DWORD disp = 0;
    HKEY again = nullptr;
    // Creating the same path in another letter case opens the stored key, which the disposition
    // reports.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vellmore\\Tarnwick", 0, nullptr, 0, 0,
                              nullptr, &again, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(Open(u"SOFTWARE\\Vellmore\\other", &key), ERROR_FILE_NOT_FOUND);
    RegCloseKey(made);
    RegCloseKey(again);
    // A second close of the same handle returns ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
}

// The same key as regedit and text editors save it.
TEST_F(Registry, ReadsUtf16AndUtf8WithEitherLineEnd) {
    // The body has escaped backslashes, a non-ASCII letter in UTF-8, and a hex(1) value continued
    // on the next line after a trailing backslash and indentation; hex(1) makes its 6 bytes a
    // REG_SZ.
    std::string body = "Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\n"
                       "\"Install\"=\"C:\\\\Program Files\\\\Montr\xc3\xa9"
                       "al\"\n"
                       "\"Team\"=dword:0000001d\n"
                       "\"Blob\"=hex(1):61,00,\\\n  62,00,00,00\n";
    // Makes a copy with every LF preceded by CR.
    std::string crlf;
    for (char c : body) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    // Builds UTF-16LE with its byte-order mark from the CRLF text, writing each unit low byte
    // first.
    std::u16string wide = WidenUtf8(crlf.c_str());
    std::string utf16 = "\xff\xfe";
    for (char16_t c : wide) {
        utf16 += (char)(c & 0xff);
        utf16 += (char)(c >> 8);
    }
    // Five variants: UTF-8 with LF or CRLF, each with and without a byte-order mark, and UTF-16LE
    // with CRLF; every one must yield the same three values.
    const std::string files[] = {body, crlf, "\xef\xbb\xbf" + body, "\xef\xbb\xbf" + crlf, utf16};
    // The fixture leaves the sub folder uncreated, so it is made before the file is written
    // directly.
    mkdir((dir + "/sub").c_str(), 0700);
    for (const std::string& bytes : files) {
        WriteAll(file, bytes);
        HKEY key = nullptr;
        ASSERT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
        WCHAR text[64] = {};
        DWORD size = sizeof text, type = 0;
        ASSERT_EQ(RegQueryValueExW(key, u"Install", nullptr, &type, (BYTE*)text, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\Montr\u00e9al");
        EXPECT_EQ(size, (DWORD)(26 * 2)); // 25 characters and the terminator
        DWORD team = 0;
        size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"Team", nullptr, &type, (BYTE*)&team, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(team, 29u);
        BYTE blob[8];
        size = sizeof blob;
        ASSERT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 6u);
        EXPECT_EQ(type, (DWORD)REG_SZ);
        RegCloseKey(key);
    }
}

TEST_F(Registry, AFileThatDoesNotParseIsNeverWrittenOver) {
    const std::string good = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\n"
                             "\"Install\"=\"/usr/share/tarnwick\"\n"
                             "\"Index\"=dword:0000000b\n";
    // Each entry breaks the file a different way; for every one, both opens fail, creating a key
    // reports ERROR_BADDB, and the file is byte-for-byte unchanged afterwards.
    const std::string corrupt[] = {
        "",
        "\n\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vell",
        good.substr(0, good.size() - 4),                            // dword cut short
        good.substr(0, good.find("/share")),                        // text without its end
        "Windows Registry Editor Version 5.00\n\"Orphan\"=\"x\"\n", // value outside a key
        "Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\x]\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n\"b\"=hex:0,1\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n\"b\"=hex:01,\\\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"C:\\x\"\n",
        "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n\"a\"=\"\xff\"\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\x]\n",
        std::string("\xff\xfe\x57\x00\x69", 5), // UTF-16 cut in the middle of a character
        std::string("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\a\0b]\n",
                    62), // a zero inside a key name
        std::string("\x7f"
                    "ELF\x02\x01\x01\x00\x00",
                    9),
    };
    mkdir((dir + "/sub").c_str(), 0700);
    int n = 0;
    for (const std::string& bytes : corrupt) {
        // Labels any failure with the index of the corrupt entry.
        SCOPED_TRACE(n++);
        WriteAll(file, bytes);
        HKEY key = nullptr;
        EXPECT_NE(Open(u"SOFTWARE\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
        EXPECT_NE(Open(u"SOFTWARE\\Vellmore\\x", &key), ERROR_SUCCESS);
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vellmore\\tarnwick", 0, nullptr,
                                  0, 0, nullptr, &key, nullptr),
                  ERROR_BADDB);
        EXPECT_EQ(ReadAll(file), bytes);
    }
    // A handle opened before the file went bad fails too, and writes nothing.
    WriteAll(file, good);
    HKEY key = nullptr;
    ASSERT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
    // The file is swapped for the text-without-its-end entry while the handle is still open.
    WriteAll(file, corrupt[4]);
    DWORD zero = 0, size = 4;
    // Set, query and delete on that handle each return ERROR_BADDB, and none of them rewrites the
    // file.
    EXPECT_EQ(RegSetValueExW(key, u"Team", 0, REG_DWORD, (BYTE*)&zero, 4), ERROR_BADDB);
    EXPECT_EQ(RegQueryValueExW(key, u"Index", nullptr, nullptr, (BYTE*)&zero, &size), ERROR_BADDB);
    EXPECT_EQ(RegDeleteValueW(key, u"Install"), ERROR_BADDB);
    EXPECT_EQ(ReadAll(file), corrupt[4]);
    RegCloseKey(key);
}

TEST_F(Registry, WritesKeepEachOther) {
    HKEY key = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    Set(key, u"Install", REG_SZ, u"/data", 12);
    // Setting an identical value again must leave the file's bytes as they were.
    std::string before = ReadAll(file);
    Set(key, u"Install", REG_SZ, u"/data", 12); // the same value again changes nothing
    EXPECT_EQ(ReadAll(file), before);
    // Threads each write their own value; the lock keeps any of them from being lost.
    std::vector<std::thread> threads;
    // Eight threads share one handle and each set five values named v, the thread digit and the
    // value digit, 40 names in all; every one must then read back with its own value.
    for (DWORD t = 0; t < 8; ++t) {
        threads.emplace_back([key, t] {
            for (DWORD i = 0; i < 5; ++i) {
                // Three characters and a terminator in an eight-element array whose other elements
                // are zero.
                WCHAR name[8] = {u'v', (WCHAR)(u'0' + t), (WCHAR)(u'0' + i), 0};
                RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&i, 4);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (DWORD t = 0; t < 8; ++t) {
        for (DWORD i = 0; i < 5; ++i) {
            WCHAR name[8] = {u'v', (WCHAR)(u'0' + t), (WCHAR)(u'0' + i), 0};
            DWORD value = 99, size = 4;
            EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, (BYTE*)&value, &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(value, i);
        }
    }
    // Deleting is case-insensitive too; the second delete finds nothing left.
    EXPECT_EQ(RegDeleteValueW(key, u"install"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Install"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // No temporary file is left beside the registry.
    std::string listing = dir + "/sub";
    // ls -a lists names sorted, so the expected listing holds only the registry file and its lock
    // file, which remains after the writes.
    std::system(("ls -a '" + listing + "' > '" + dir + "/ls.txt'").c_str());
    EXPECT_EQ(ReadAll(dir + "/ls.txt"), ".\n..\nregistry.reg\nregistry.reg.lock\n");
}

// A file a person wrote, in each encoding and with each line end: after a change its
// comments are where they were, and it is written back as it came.
TEST_F(Registry, ChangesKeepCommentsEncodingAndLineEnds) {
    const std::string lines[] = {
        "Windows Registry Editor Version 5.00",
        "",
        "; the program's own key",
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]",
        "; where the data lives",
        "\"Install\"=\"/data\"",
        "\"Team\"=dword:00000003",
        "",
        "; the end",
    };
    struct Case {
        const char* name;
        std::string bom;
        const char* eol;
        bool utf16;
    } cases[] = {
        {"UTF-8, LF", "", "\n", false},
        {"UTF-8 with BOM, CRLF", "\xef\xbb\xbf", "\r\n", false},
        {"UTF-16LE, CRLF", "", "\r\n", true},
    };
    // Turns LF into the case's line end, then either prefixes the UTF-8 mark or writes UTF-16LE
    // behind its mark by following each byte with a zero, which works because every line is ASCII.
    auto encode = [](const Case& c, const std::string& text) {
        std::string joined;
        for (char ch : text) {
            if (ch == '\n')
                joined += c.eol;
            else
                joined += ch;
        }
        if (!c.utf16)
            return c.bom + joined;
        std::string out = "\xff\xfe";
        for (char ch : joined)
            out += std::string{ch, '\0'};
        return out;
    };
    mkdir((dir + "/sub").c_str(), 0700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const std::string& l : lines)
            text += l + "\n";
        WriteAll(file, encode(c, text));
        HKEY key = nullptr;
        ASSERT_EQ(Open(u"Software\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
        DWORD seven = 7;
        Set(key, u"Team", REG_DWORD, &seven, 4);
        Set(key, u"Index", REG_DWORD, &seven, 4);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        // Team is changed where it stands and the new Index follows the key's last value, ahead of
        // the blank line and comment after it; the rewritten file also gains one blank line at its
        // end, in the encoding and line end it was read in.
        EXPECT_EQ(ReadAll(file), encode(c, "Windows Registry Editor Version 5.00\n"
                                           "\n"
                                           "; the program's own key\n"
                                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vellmore\\tarnwick]\n"
                                           "; where the data lives\n"
                                           "\"Install\"=\"/data\"\n"
                                           "\"Team\"=dword:00000007\n"
                                           "\"Index\"=dword:00000007\n"
                                           "\n"
                                           "; the end\n"
                                           "\n"));
    }
}

// A comment line keeps every byte a person (or a damaged disk) put in it, a NUL and control
// characters too: a change writes it back whole, so the file reads as it did.
TEST_F(Registry, CommentsWithANulAreWrittenBackWhole) {
    mkdir((dir + "/sub").c_str(), 0700);
    // The array's last byte is the literal's terminator, so sizeof - 1 keeps the embedded NUL; a
    // constructor taking only a const char* would stop at it.
    const char oddLine[] = "; odd \0 bytes \x1a\x03 here";
    const std::string odd(oddLine, sizeof oddLine - 1);
    WriteAll(file, "Windows Registry Editor Version 5.00\n\n" + odd +
                       "\n[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                       "\"Install\"=\"/data\"\n");
    HKEY key = nullptr;
    ASSERT_EQ(Open(u"Software\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
    DWORD one = 1;
    Set(key, u"Team", REG_DWORD, &one, 4);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The odd line returns with every byte, and the new value follows the existing one in its
    // section.
    EXPECT_EQ(ReadAll(file), "Windows Registry Editor Version 5.00\n\n" + odd +
                                 "\n[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                                 "\"Install\"=\"/data\"\n\"Team\"=dword:00000001\n\n");
}

// A key is one key however its name is spelt: creating it, or a key beside it, in
// another spelling adds no section that differs only in letter case.
TEST_F(Registry, CreatingInAnotherSpellingFindsTheStoredKey) {
    mkdir((dir + "/sub").c_str(), 0700);
    WriteAll(file, "Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                   "\"Install\"=\"/data\"\n");
    HKEY same = nullptr, other = nullptr;
    DWORD disp = 0;
    // The file spells the key "Software", so creating "SOFTWARE" must open that stored key rather
    // than add one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vellmore\\tarnwick", 0, nullptr, 0, 0,
                              nullptr, &same, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
    DWORD one = 1;
    Set(same, u"Team", REG_DWORD, &one, 4);
    RegCloseKey(same);
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\VELLMORE\\other", 0, nullptr, 0, 0,
                              nullptr, &other, &disp),
              ERROR_SUCCESS);
    EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
    RegCloseKey(other);
    // The missing parent sections are written with the stored spellings "Software" and "Vellmore",
    // even though the new key was asked for as "VELLMORE", and they come ahead of the existing
    // section.
    EXPECT_EQ(ReadAll(file), "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software]\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vellmore]\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\other]\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n"
                             "\"Install\"=\"/data\"\n"
                             "\"Team\"=dword:00000001\n\n");
}

// The values set through one key reach the file together, when the key is flushed or
// closed; until then other readers see none of them.
TEST_F(Registry, ValuesOfOneKeyAreWrittenTogether) {
    HKEY made = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    RegCloseKey(made);
    // The first pass closes the writer with n = 1 and the second flushes it with n = 2, so before
    // the flush in the second pass the reader sees 1 from the first pass.
    for (bool flush : {false, true}) {
        SCOPED_TRACE(flush ? "flushed" : "closed");
        std::string before = ReadAll(file);
        HKEY writer = nullptr, reader = nullptr;
        ASSERT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &writer), ERROR_SUCCESS);
        ASSERT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &reader), ERROR_SUCCESS);
        // got starts at 0, so the failed query of the first pass leaves it visibly unchanged.
        DWORD n = flush ? 2 : 1, got = 0, size = 4;
        Set(writer, u"OffSet", REG_DWORD, &n, 4);
        Set(writer, u"Index", REG_DWORD, &n, 4);
        Set(writer, u"Team", REG_DWORD, &n, 4);
        // With three values set through the writer, the file still has its earlier bytes.
        EXPECT_EQ(ReadAll(file), before);
        EXPECT_EQ(RegQueryValueExW(reader, u"Index", nullptr, nullptr, (BYTE*)&got, &size),
                  flush ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(got, flush ? 1u : 0u); // the earlier save
        size = 4;
        EXPECT_EQ(RegQueryValueExW(writer, u"Index", nullptr, nullptr, (BYTE*)&got, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(got, n); // the writer reads what it set
        EXPECT_EQ(flush ? RegFlushKey(writer) : RegCloseKey(writer), ERROR_SUCCESS);
        // After the flush or close, the reader, opened before the writes, sees all three new
        // values.
        for (LPCWSTR name : {u"OffSet", u"Index", u"Team"}) {
            size = 4;
            EXPECT_EQ(RegQueryValueExW(reader, name, nullptr, nullptr, (BYTE*)&got, &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(got, n);
        }
        RegCloseKey(reader);
        // A flushed writer is still open and is closed here.
        if (flush)
            RegCloseKey(writer);
    }
}

// A writer killed before its rename leaves its temporary file; the next write removes
// it, and leaves alone every other file beside the registry.
TEST_F(Registry, NextWriteRemovesWhatAKilledWriterLeft) {
    HKEY key = Create(u"SOFTWARE\\Vellmore\\tarnwick");
    RegCloseKey(key);
    // Two leftovers named like a writer's temporary file, the registry name, ".new-" and six more
    // characters, each holding part of an export.
    for (const char* name : {"registry.reg.new-a1B2c3", "registry.reg.new-ZZZZZZ"})
        WriteAll(dir + "/sub/" + name, "Windows Registry Editor Version 5.00\n[HKEY_LOC");
    // Names that only resemble it, the bare ".new-" included, and an unrelated file must all
    // survive the next write.
    for (const char* name : {"registry.reg.backup", "registry.reg.new-", "notes.txt"})
        WriteAll(dir + "/sub/" + name, "mine");
    ASSERT_EQ(Open(u"SOFTWARE\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
    DWORD one = 1;
    Set(key, u"Team", REG_DWORD, &one, 4);
    RegCloseKey(key);
    std::system(("ls -a '" + dir + "/sub' > '" + dir + "/ls.txt'").c_str());
    // The survivors and the lock file remain; both six-character leftovers are gone.
    EXPECT_EQ(ReadAll(dir + "/ls.txt"), ".\n..\nnotes.txt\nregistry.reg\nregistry.reg.backup\n"
                                        "registry.reg.lock\nregistry.reg.new-\n");
}

// A link planted where the lock file goes is not followed: nothing is made at its target,
// and the write fails rather than go through it.
TEST_F(Registry, APlantedLockLinkIsNotFollowed) {
    std::system(("mkdir -p '" + dir + "/sub'").c_str());
    std::string target = dir + "/elsewhere";
    // A symbolic link sits where the lock file goes and points at a path that does not exist.
    ASSERT_EQ(symlink(target.c_str(), (file + ".lock").c_str()), 0);
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vellmore\\tarnwick", 0, nullptr, 0, 0,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // After the failed create, nothing exists at the link's target.
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

// The machine's defaults under the user's file: the first tarnwick/registry.reg of
// $XDG_CONFIG_DIRS, read only.
class SiteDefaults : public Registry {
  protected:
    // Paths of the site file in the first and the second configured folder.
    std::string first, second;
    void SetUp() override {
        Registry::SetUp();
        first = dir + "/etc1/tarnwick/registry.reg";
        second = dir + "/etc2/tarnwick/registry.reg";
        std::system(
            ("mkdir -p '" + dir + "/etc1/tarnwick' '" + dir + "/etc2/tarnwick' '" + dir + "/sub'")
                .c_str());
        const char* before = getenv("XDG_CONFIG_DIRS");
        saved = before ? before : "";
        // The list holds the first folder, a relative entry and the second folder, in that order.
        setenv("XDG_CONFIG_DIRS", (dir + "/etc1:relative:" + dir + "/etc2").c_str(), 1);
    }
    void TearDown() override {
        setenv("XDG_CONFIG_DIRS", saved.c_str(), 1); // as the test run set it
        Registry::TearDown();
    }
    std::string saved;
    // Builds an export holding the one key section followed by the given value lines.
    static std::string Export(const std::string& values) {
        return "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\Software\\Vellmore\\tarnwick]\n" +
               values;
    }
    // The text of a value, or "(error N)".
    std::string Text(LPCWSTR name) {
        HKEY key = nullptr;
        LONG e = Open(u"SOFTWARE\\Vellmore\\tarnwick", &key);
        if (e)
            return "(error " + std::to_string(e) + ")";
        WCHAR text[64] = {};
        // The buffer is zeroed and two bytes short of its 128, so the query fills at most 63
        // characters and the last element stays a terminator for NarrowUtf8.
        DWORD size = sizeof text - 2;
        e = RegQueryValueExW(key, name, nullptr, nullptr, (LPBYTE)text, &size);
        RegCloseKey(key);
        return e ? "(error " + std::to_string(e) + ")" : NarrowUtf8(text);
    }
};

TEST_F(SiteDefaults, FillInWhatTheUsersFileLacksAndNeverInstall) {
    WriteAll(second, Export("\"Server\"=\"site.example:8080\"\n\"Team\"=dword:00000005\n"
                            "\"Install\"=\"/srv/shared\"\n\"OffSet\"=\"2\"\n"));
    // No file of the user's at all: the key and its values come from the site.
    EXPECT_EQ(Text(u"Server"), "site.example:8080");
    // Error 2 is ERROR_FILE_NOT_FOUND: the site file's Install value is not returned even when the
    // user has no file.
    EXPECT_EQ(Text(u"Install"), "(error 2)");
    // The user's values win; the ones the user has not set still come from the site.
    WriteAll(file, Export("\"Server\"=\"mine:81\"\n\"Install\"=\"/home/u/data\"\n"));
    EXPECT_EQ(Text(u"Server"), "mine:81");
    EXPECT_EQ(Text(u"Install"), "/home/u/data");
    // OffSet is only in the site file, so it still comes through once the user's file holds the
    // key.
    EXPECT_EQ(Text(u"OffSet"), "2");
    EXPECT_EQ(Text(u"Nothing"), "(error 2)");
}

TEST_F(SiteDefaults, WritesAndDeletesGoToTheUsersFileOnly) {
    std::string site = Export("\"Server\"=\"site.example\"\n\"OffSet\"=\"2\"\n");
    WriteAll(second, site);
    HKEY key = Create(u"Software\\Vellmore\\tarnwick"); // only the site had it
    ASSERT_NE(key, nullptr);
    // "-3" as three UTF-16 units, 6 bytes.
    Set(key, u"OffSet", REG_SZ, u"-3", 6);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(Text(u"OffSet"), "-3");
    // The site file keeps its bytes; the change went into the user's file.
    EXPECT_EQ(ReadAll(second), site);
    EXPECT_EQ(ReadAll(file).find("Server"), std::string::npos) << "a site value copied";

    ASSERT_EQ(Open(u"Software\\Vellmore\\tarnwick", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, u"Server"), ERROR_FILE_NOT_FOUND); // not the user's
    EXPECT_EQ(RegDeleteValueW(key, u"OffSet"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(Text(u"OffSet"), "2") << "the site's default shows again";
    EXPECT_EQ(ReadAll(second), site);
}

TEST_F(SiteDefaults, FirstReadableFileOfTheFoldersIsTaken) {
    WriteAll(second, Export("\"Server\"=\"second\"\n"));
    // With only the second folder's file present its value is read; once the first folder has one,
    // that file is read instead.
    EXPECT_EQ(Text(u"Server"), "second");
    WriteAll(first, Export("\"Server\"=\"first\"\n"));
    EXPECT_EQ(Text(u"Server"), "first");

    // A file that is no registry export, or cannot be read, is skipped with one line.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* why;
    } cases[] = {
        {"cut", [&] { WriteAll(first, "Windows Registry Editor Version 5.00\n\n[HKEY_LO"); },
         "not a registry export"},
        {"unreadable",
         [&] {
             std::remove(first.c_str());
             mkdir(first.c_str(), 0755); // opens, but reads fail
         },
         "Is a directory"},
    };
    // Each spoil leaves the first file unusable: both lookups fall back to the second file, and
    // stderr gets exactly one line across the two, naming the file with " is skipped" and the
    // reason.
    for (const Case& c : cases) {
        c.spoil();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Text(u"Server"), "second") << c.what;
        EXPECT_EQ(Text(u"Team"), "(error 2)") << c.what;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(first + " is skipped"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        // rmdir removes the directory the unreadable case made and remove the file the cut case
        // wrote, so the next case starts with no first file.
        rmdir(first.c_str());
        std::remove(first.c_str());
    }
}

TEST_F(SiteDefaults, AUsersFileThatCannotBeReadIsNotPapered) {
    WriteAll(second, Export("\"Server\"=\"site\"\n"));
    WriteAll(file, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Soft");
    HKEY key = nullptr;
    // The user's file fails to parse, and the open returns ERROR_BADDB instead of falling back to
    // the site's copy of the key.
    EXPECT_EQ(Open(u"Software\\Vellmore\\tarnwick", &key), ERROR_BADDB);
}

TEST(RegistryPath, ChosenFromTheEnvironment) {
    // The cases show the order: a nonempty TARNWICK_REGISTRY is used as given; otherwise an
    // absolute XDG_CONFIG_HOME gets tarnwick/registry.reg added; an empty or relative one falls
    // back to .config under HOME.
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        std::string path;
    } cases[] = {
        {"/r/reg.reg", "/x", "/h", "/r/reg.reg"},
        {nullptr, "/x", "/h", "/x/tarnwick/registry.reg"},
        {"", "", "/h", "/h/.config/tarnwick/registry.reg"},
        {nullptr, "relative", "/h", "/h/.config/tarnwick/registry.reg"},
    };
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    for (const Case& c : cases) {
        // Sets the variable, or removes it when given null, so a case can test its absence.
        auto put = [](const char* name, const char* v) {
            if (v)
                setenv(name, v, 1);
            else
                unsetenv(name);
        };
        put("TARNWICK_REGISTRY", c.registry);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        char buf[256];
        // 256 characters holds every expected path.
        RegistryFilePath(buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.path);
    }
    // Removes the two variables the cases set and puts HOME back.
    unsetenv("TARNWICK_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

} // namespace
