/*
 * Tests the wide-text helpers: bounded copy and append, byte widening through Windows-1252, UTF-8
 * conversion in both directions, tokenising, integer parsing, scanning of schedule dates, and
 * decimal formatting. Buffers are prefilled with marker values so the tests can see exactly which
 * positions each call writes, and Str compares results as std::u16string.
 */
#include "platform/base/base.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A null pointer becomes an empty string, so results can be compared without being dereferenced.
std::u16string Str(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

TEST(BoundedText, CopyAndAppendNeverOverrun) {
    WCHAR buf[8];
    for (WCHAR& c : buf)
        c = u'#';
    // A capacity of 5 holds four characters plus the terminator; a cut copy returns 0 and a whole
    // one returns 1.
    EXPECT_EQ(WcsCopy(buf, 5, u"abcdefg"), 0);
    EXPECT_EQ(Str(buf), u"abcd");
    EXPECT_EQ(buf[5], u'#'); // nothing beyond the capacity is touched
    EXPECT_EQ(WcsCopy(buf, 8, u"ab"), 1);
    // "ab" plus "cdefg" is 7 characters, which with the terminator exactly fills 8 slots, so the
    // append reports that the text fits whole.
    EXPECT_EQ(WcsAppend(buf, 8, u"cdefg"), 1);
    EXPECT_EQ(Str(buf), u"abcdefg");
    // The buffer is already full, so the append fails and the text stays unchanged.
    EXPECT_EQ(WcsAppend(buf, 8, u"h"), 0);
    EXPECT_EQ(Str(buf), u"abcdefg");
    EXPECT_EQ(WcsCopy(buf, 0, u"x"), 0);
    // A destination without a terminator inside its capacity ends cut, never read past.
    WCHAR raw[3] = {u'x', u'y', u'z'};
    // raw has no terminator within its 3 slots, so the append must stop there and terminate at the
    // last slot.
    EXPECT_EQ(WcsAppend(raw, 3, u"q"), 0);
    EXPECT_EQ(raw[2], 0);
}

TEST(WidenHs, EveryByteWidensToOneCharacter) {
    char line[256];
    for (int b = 1; b < 256; ++b)
        line[b - 1] = (char)b;
    line[255] = 0;
    WCHAR wide[256];
    // All 255 nonzero bytes fit with the terminator; the count returned excludes the terminator.
    ASSERT_EQ(WidenHs(wide, 256, line), 255u);
    for (int b = 1; b < 256; ++b) {
        WCHAR w = wide[b - 1];
        EXPECT_NE(w, 0) << b;
        EXPECT_EQ(w, Cp1252ToWide((unsigned char)b)) << b;
        // Only bytes 0x80 to 0x9F may map to a different code point; every other byte keeps its
        // value.
        if (b < 0x80 || b >= 0xA0) {
            EXPECT_EQ(w, (WCHAR)b) << b;
        }
    }
}

TEST(WidenHs, Windows1252HighBytes) {
    struct Case {
        unsigned char byte;
        WCHAR wide;
    } cases[] = {{0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
                 {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x96, 0x2013},
                 {0x9D, 0x009D}, {0x9F, 0x0178}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
    for (const Case& c : cases)
        EXPECT_EQ(Cp1252ToWide(c.byte), c.wide) << std::hex << (int)c.byte;
    WCHAR small[4];
    // A capacity of 4 keeps three characters, "Th" plus the widened 0xE9, and drops the rest.
    EXPECT_EQ(WidenHs(small, 4, "Th\xe9odore"), 3u);
    EXPECT_EQ(Str(small), u"Th\u00e9");
}

TEST(Utf8, RoundTripsAndReplacesBrokenInput) {
    const std::u16string text = u"Montr\u00e9al \u20ac \U0001F3D2";
    char narrow[64];
    size_t n = NarrowUtf8(narrow, sizeof narrow, text.c_str());
    // Passing a null buffer with capacity 0 returns the length needed, which equals the count
    // actually written.
    EXPECT_EQ(n, NarrowUtf8(nullptr, 0, text.c_str()));
    EXPECT_EQ(std::string(narrow), "Montr\xc3\xa9"
                                   "al \xe2\x82\xac \xf0\x9f\x8f\x92");
    WCHAR wide[64];
    // The result counts UTF-16 units, so the final character, stored as a surrogate pair, counts
    // as two.
    EXPECT_EQ(WidenUtf8(wide, 64, narrow), text.size());
    EXPECT_EQ(Str(wide), text);

    const WCHAR lone[] = {u'a', 0xD800, u'b', 0xDC00, 0};
    NarrowUtf8(narrow, sizeof narrow, lone);
    EXPECT_EQ(std::string(narrow), "a\xef\xbf\xbd"
                                   "b\xef\xbf\xbd");
    WidenUtf8(wide, 64, "x\xff\xc3(\xe0\x80\x80y");
    // Bad sequences become replacement characters without swallowing the valid '(' and 'y' that
    // follow them.
    EXPECT_EQ(Str(wide), u"x\ufffd\ufffd(\ufffd\ufffd\ufffdy");

    // A character that does not fit is left out whole.
    EXPECT_EQ(NarrowUtf8(narrow, 3, u"a\u20ac"), 1u);
    EXPECT_EQ(std::string(narrow), "a");
    // A four-byte character needs two units plus the terminator, more than 2, so nothing is
    // written.
    EXPECT_EQ(WidenUtf8(wide, 2, "\xf0\x9f\x8f\x92"), 0u);
}

TEST(Utf8, StringFormsStopAtTheTerminatorOrKeepTheViewWhole) {
    EXPECT_EQ(NarrowUtf8(static_cast<LPCWSTR>(nullptr)), "");
    EXPECT_EQ(NarrowUtf8(u"Montr\u00e9al \U0001F3D2"), "Montr\xc3\xa9"
                                                       "al \xf0\x9f\x8f\x92");
    // A view is converted whole: its NULs stay, and a surrogate cut off by one is replaced.
    const WCHAR units[] = {u'a', 0, 0xD83C, 0, 0xD83C, 0xDFD2, u'b'};
    std::u16string_view view(units, 7);
    // The 11 bytes are 'a', a NUL, a 3-byte replacement for the unpaired surrogate, a NUL, the
    // 4-byte pair and 'b'.
    EXPECT_EQ(NarrowUtf8(view), std::string("a\0\xef\xbf\xbd\0\xf0\x9f\x8f\x92"
                                            "b",
                                            11));
    // The pointer form stops at the first NUL, after 'a'.
    EXPECT_EQ(NarrowUtf8(units), "a");
    // A high surrogate that ends the view is not paired with what lies beyond it.
    EXPECT_EQ(NarrowUtf8(std::u16string_view(units + 4, 1)), "\xef\xbf\xbd");
    // And back, to the terminator.
    EXPECT_EQ(WidenUtf8(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(WidenUtf8("Montr\xc3\xa9"
                        "al \xf0\x9f\x8f\x92\xff"),
              u"Montr\u00e9al \U0001F3D2\ufffd");
}

// text is taken by value because WcsTok writes terminators into it; ctx carries the position
// between calls.
std::vector<std::u16string> Fields(std::u16string text, LPCWSTR delims) {
    std::vector<std::u16string> out;
    WCHAR* ctx = nullptr;
    for (WCHAR* f = WcsTok(text.data(), delims, &ctx); f; f = WcsTok(nullptr, delims, &ctx))
        out.push_back(f);
    return out;
}

// Runs of delimiters yield no empty fields, and "\r\n" stays inside the last field because only
// the given delimiters split.
TEST(WcsTok, FieldsAreMaximalRuns) {
    using V = std::vector<std::u16string>;
    struct Case {
        std::u16string text;
        V fields;
    } cases[] = {
        {u"10/08/2003 19:00,4,23\r\n", {u"10/08/2003 19:00", u"4", u"23\r\n"}},
        {u",,a,,b,", {u"a", u"b"}},
        {u"", {}},
        {u",,,", {}},
        {u"no separator\r\n", {u"no separator\r\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(c.text, u","), c.fields);
    EXPECT_EQ(Fields(u"a;b,c", u",;"), (V{u"a", u"b", u"c"}));
}

// The parse skips leading whitespace, takes one sign and then digits, and stops at the first
// non-digit; "- 5" gives 0 because no digit follows the sign. Out-of-range values saturate to the
// 32-bit limits.
TEST(Wtol, ReadsLikeTheRuntime) {
    struct Case {
        LPCWSTR text;
        LONG value;
    } cases[] = {
        {u"7", 7},
        {u"  7", 7},
        {u"7\r\n", 7},
        {u"-7", -7},
        {u"+12", 12},
        {u" 3x", 3},
        {u"x", 0},
        {u"", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"\t\n-1", -1},
        {u"99999999999", INT32_MAX},
        {u"-99999999999", INT32_MIN},
        {u"-2147483648", INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wtol(c.text), c.value) << std::string(c.text, c.text + WcsLen(c.text));
    EXPECT_EQ(Wtol(nullptr), 0);
}

// Scanning stops at the first mismatch and returns how many fields it assigned. Values are neither
// range-checked nor width-limited, and they wrap to 16 bits: -1 becomes 65535 and 70000 becomes
// 4464.
TEST(ScanScheduleText, PartialTextsLeaveLaterFieldsAlone) {
    struct Case {
        LPCWSTR text;
        int assigned;
        WORD fields[5];
    } cases[] = {
        {u"10/08/2003 19:30", 5, {10, 8, 2003, 19, 30}},
        {u"10/08/2003", 3, {10, 8, 2003, 9, 9}},
        {u" 1/ 2/3   4: 5", 5, {1, 2, 3, 4, 5}},
        {u"10/08/2003 19:00\r\n", 5, {10, 8, 2003, 19, 0}},
        {u"10/08/2003 19:305", 5, {10, 8, 2003, 19, 305}},
        {u"10/08/2003 19:3", 5, {10, 8, 2003, 19, 3}},
        {u"10/08/20031 9:30", 5, {10, 8, 20031, 9, 30}},
        {u"10/08/2003  19:30", 5, {10, 8, 2003, 19, 30}},
        {u"10-08-2003", 1, {10, 9, 9, 9, 9}},
        {u"Date", 0, {9, 9, 9, 9, 9}},
        {u"10 /08", 1, {10, 9, 9, 9, 9}},
        {u"-1/70000/2003", 3, {65535, 4464, 2003, 9, 9}},
        {u"", 0, {9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        // The 9s show which fields a partial scan left alone.
        WORD f[5] = {9, 9, 9, 9, 9};
        EXPECT_EQ(ScanScheduleText(c.text, &f[0], &f[1], &f[2], &f[3], &f[4]), c.assigned);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f[i], c.fields[i]) << i;
    }
}

TEST(FormatDecimal, SignedAndBounded) {
    WCHAR buf[4];
    EXPECT_EQ(FormatDecimal(buf, 4, -7), 2);
    EXPECT_EQ(Str(buf), u"-7");
    EXPECT_EQ(FormatDecimal(buf, 4, 0), 1);
    EXPECT_EQ(Str(buf), u"0");
    // When the number does not fit, the call returns -1 but leaves as many digits as fit, "123",
    // still terminated.
    EXPECT_EQ(FormatDecimal(buf, 4, 12345), -1);
    EXPECT_EQ(Str(buf), u"123");
}

} // namespace
