// Reading and writing the text of registry exports.
//
// Index of this file:
//  - Text: encodings, case and lines
//  - Reading values
//  - Names and paths
//  - Writing values
//  - Documents: finding, reading and writing
#include "platform/registry/regfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace tw::registry {

namespace {

const char kHeader[] = "Windows Registry Editor Version 5.00";

// ---- Text: encodings, case and lines -------------------------------------------------

char16_t Fold(char16_t c) {
    // Only ASCII and Latin-1 letters fold: a to z and 0xE0 to 0xFE move 32 down to their capitals,
    // skipping 0xF7, which is no letter. 0xFF and every character above 0xFF compare as they are,
    // so 'é' matches 'É' but letters outside Latin-1 match only in the same case.
    if (c >= u'a' && c <= u'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    return c;
}

// Strict UTF-8 to UTF-16: false on any malformed byte, so that a file we cannot read
// exactly is never rewritten from a guess.
bool DecodeUtf8(const std::string& in, std::u16string* out) {
    const unsigned char* s = (const unsigned char*)in.data();
    size_t n = in.size(), i = 0;
    out->clear();
    out->reserve(n);
    while (i < n) {
        unsigned char b = s[i];
        char32_t c;
        int len;
        // The lead byte gives the sequence length and its payload bits; a stray continuation byte
        // (10xxxxxx) or a lead of 0xF8 or above falls to the failing branch.
        if (b < 0x80) {
            c = b, len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F, len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F, len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07, len = 4;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails rather than being read past the end of
        // the buffer.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by length, this rejects overlong forms: C0 80 decodes to 0 with len 2, which is
        // below 0x80 and so fails.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // Supplementary characters become a surrogate pair, e.g. U+1F600 gives 0xF600 after
        // subtracting 0x10000, so 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
        if (c >= 0x10000) {
            out->push_back((char16_t)(0xD800 + ((c - 0x10000) >> 10)));
            out->push_back((char16_t)(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out->push_back((char16_t)c);
        }
        i += len;
    }
    return true;
}

bool DecodeFile(const std::string& bytes, std::u16string* text, Encoding* encoding) {
    // FF FE marks UTF-16 little-endian; an odd byte count cannot be whole units and fails.
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE) {
        if (bytes.size() % 2)
            return false;
        *encoding = Encoding::Utf16;
        text->clear();
        text->reserve(bytes.size() / 2);
        // Starts at 2 to skip the mark; each unit is low byte then high byte.
        for (size_t i = 2; i < bytes.size(); i += 2)
            text->push_back((char16_t)((unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8));
        // A high surrogate must be followed directly by a low one, and a low one may never stand
        // alone; either fault fails the whole file.
        for (size_t i = 0; i < text->size(); ++i) { // surrogates must pair up
            char16_t c = (*text)[i];
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 1 >= text->size() || (*text)[i + 1] < 0xDC00 || (*text)[i + 1] > 0xDFFF)
                    return false;
                ++i;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                return false;
            }
        }
        return true;
    }
    // EF BB BF is the UTF-8 mark: it is remembered in the encoding and stripped before decoding.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        *encoding = Encoding::Utf8Bom;
        return DecodeUtf8(bytes.substr(3), text);
    }
    *encoding = Encoding::Utf8;
    // Without a mark the bytes must be strict UTF-8.
    return DecodeUtf8(bytes, text);
}

// The text of a new or rewritten file in the encoding and line ends the file came in.
std::string EncodeFile(const std::string& utf8, Encoding encoding, bool crlf) {
    std::string lines;
    // Expects text with bare \n only: each \n gets a \r before it, so a \r already present would
    // be doubled.
    if (crlf) {
        lines.reserve(utf8.size() + utf8.size() / 16);
        for (char c : utf8) {
            if (c == '\n')
                lines.push_back('\r');
            lines.push_back(c);
        }
    } else {
        lines = utf8;
    }
    if (encoding == Encoding::Utf8)
        return lines;
    if (encoding == Encoding::Utf8Bom)
        return "\xEF\xBB\xBF" + lines;
    // UTF-16 output re-decodes the UTF-8 and writes each unit low byte first behind an FF FE mark,
    // matching what DecodeFile reads.
    std::u16string text;
    DecodeUtf8(lines, &text); // our own text: always well formed
    std::string out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (char16_t c : text) {
        out.push_back((char)(c & 0xFF));
        out.push_back((char)(c >> 8));
    }
    return out;
}

// A name as it compares: letters folded to one case.
std::u16string Folded(const std::u16string& s) {
    // Gives the keys of Parse's hash maps; folding each character with Fold makes two names equal
    // here exactly when SameName says so.
    std::u16string out(s);
    for (char16_t& c : out)
        c = Fold(c);
    return out;
}

std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    // <= rather than < gives a final empty line after a trailing \n and one empty line for empty
    // text: "a\nb\n" yields "a", "b", "".
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// ---- Reading values ------------------------------------------------------------------

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs are trimmed; a carriage return inside a line stays.
std::u16string Trim(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a]))
        ++a;
    while (b > a && IsSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A quoted text at s[*pos] ("..." with \\ and \" as the only escapes).
bool ReadQuoted(const std::u16string& s, size_t* pos, std::u16string* out) {
    // On success *pos is left just past the closing quote; on any failure *pos is untouched.
    size_t i = *pos;
    if (i >= s.size() || s[i] != u'"')
        return false;
    ++i;
    out->clear();
    while (i < s.size()) {
        char16_t c = s[i++];
        if (c == u'"') {
            *pos = i;
            return true;
        }
        if (c == u'\\') {
            if (i >= s.size() || (s[i] != u'\\' && s[i] != u'"'))
                return false;
            c = s[i++];
        }
        out->push_back(c);
    }
    return false; // no closing quote: a cut line
}

// "2d,00,37" (already joined across continuation lines); every byte two hex digits.
bool ReadHexBytes(const std::u16string& s, std::vector<BYTE>* out) {
    out->clear();
    std::u16string t;
    for (char16_t c : s)
        if (!IsSpace(c))
            t.push_back(c);
    // An empty list ("hex:" with nothing after) is valid and gives zero bytes.
    if (t.empty())
        return true;
    size_t i = 0;
    for (;;) {
        // Every byte needs exactly two digits, and a trailing comma fails here: "2d," leaves no
        // two digits after the comma.
        if (i + 2 > t.size())
            return false;
        int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out->push_back((BYTE)(hi << 4 | lo));
        i += 2;
        if (i == t.size())
            return true;
        if (t[i] != u',')
            return false;
        ++i;
    }
}

bool ParseData(const std::u16string& s, Value* v) {
    // Text is stored as UTF-16 little-endian with a two-byte terminator: "ab" becomes 61 00 62 00
    // 00 00.
    if (!s.empty() && s[0] == u'"') {
        std::u16string text;
        size_t pos = 0;
        // Only blanks may follow the closing quote.
        if (!ReadQuoted(s, &pos, &text) || !Trim(s.substr(pos)).empty())
            return false;
        v->type = REG_SZ;
        v->data.clear();
        for (char16_t c : text) {
            v->data.push_back((BYTE)(c & 0xFF));
            v->data.push_back((BYTE)(c >> 8));
        }
        v->data.push_back(0);
        v->data.push_back(0);
        return true;
    }
    // Exactly eight hex digits, stored low byte first: "dword:0000012c" gives 2c 01 00 00.
    if (s.compare(0, 6, u"dword:") == 0) {
        std::u16string digits = s.substr(6);
        if (digits.size() != 8)
            return false;
        DWORD x = 0;
        for (char16_t c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            x = x << 4 | (DWORD)d;
        }
        v->type = REG_DWORD;
        v->data = {(BYTE)x, (BYTE)(x >> 8), (BYTE)(x >> 16), (BYTE)(x >> 24)};
        return true;
    }
    if (s.compare(0, 4, u"hex:") == 0) {
        v->type = REG_BINARY;
        return ReadHexBytes(s.substr(4), &v->data);
    }
    if (s.compare(0, 4, u"hex(") == 0) {
        size_t close = s.find(u')', 4);
        // The type must have one to eight hex digits between the parentheses (close at most 12)
        // and be followed directly by a colon; "hex(7):" gives type 7.
        if (close == std::u16string::npos || close == 4 || close > 12 ||
            s.compare(close, 2, u"):") != 0)
            return false;
        DWORD type = 0;
        for (size_t i = 4; i < close; ++i) {
            int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            type = type << 4 | (DWORD)d;
        }
        v->type = type;
        return ReadHexBytes(s.substr(close + 2), &v->data);
    }
    return false;
}

// ---- Names and paths -----------------------------------------------------------------

// Names hold no control characters: the file gives them back one line each.
bool PlainName(const std::u16string& name) {
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool ValidKeyPath(const std::u16string& path) {
    if (!PlainName(path))
        return false;
    static const char16_t* const roots[] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER",
                                            u"HKEY_CLASSES_ROOT"};
    // The root is the text before the first backslash, or the whole path when there is none, and
    // is matched without regard to case.
    std::u16string root = path.substr(0, path.find(u'\\'));
    bool known = false;
    for (const char16_t* r : roots)
        known |= SameName(root, r);
    // An empty path never reaches back() because no root matches it; a trailing backslash and,
    // below, a doubled one would each give an empty key name.
    if (!known || path.back() == u'\\')
        return false;
    return path.find(u"\\\\") == std::u16string::npos;
}

// ---- Writing values ------------------------------------------------------------------

std::string Quote(const std::u16string& s) {
    // Escapes exactly the two characters ReadQuoted unescapes, so the quoted text reads back
    // unchanged.
    std::string out = "\"";
    for (char c : NarrowUtf8(s)) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// A REG_SZ that a quoted text gives back exactly: its stored size is (length + 1) * 2,
// with one terminating zero, and it holds no control characters or broken surrogates.
bool WritableAsText(const Value& v, std::u16string* text) {
    // A REG_SZ needs an even size of at least one unit; anything else falls to dword or hex form
    // in Serialize.
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2)
        return false;
    size_t units = v.data.size() / 2;
    text->clear();
    for (size_t i = 0; i < units; ++i) {
        char16_t c = (char16_t)(v.data[2 * i] | v.data[2 * i + 1] << 8);
        // Only the last unit may be zero, so a string stored with two terminators, or with a zero
        // inside, fails at the first extra zero (below 0x20) and is written as hex(1) instead.
        if (i + 1 == units)
            return c == 0;
        if (c < 0x20 || c == 0x7F)
            return false;
        text->push_back(c);
    }
    // A valid pair is stepped over whole; any other surrogate unit would not survive conversion to
    // UTF-8 and back.
    for (size_t i = 0; i < text->size(); ++i) {
        char16_t c = (*text)[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text->size() && (*text)[i + 1] >= 0xDC00 &&
            (*text)[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// hex lists wrap as the export tool wraps them: a trailing backslash, then two blanks.
std::string HexList(size_t prefixLen, const std::vector<BYTE>& data) {
    std::string out;
    // Counts from the start of the line, name and prefix included, so the first wrap depends on
    // how long the value's name is.
    size_t column = prefixLen;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
        column += 2;
        if (i + 1 < data.size()) {
            out.push_back(',');
            ++column;
            // Breaks only after a comma and once the column passes 76; the next line starts at
            // column 2 because of its two blanks, which Parse's Trim removes when it joins the
            // lines.
            if (column > 76) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    return out;
}

bool TreeLess(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // A backslash counts as 0, below every character, so a key is followed by its own subkeys:
        // "A\X" sorts before "A B", whose blank is 0x20.
        char16_t x = a[i] == u'\\' ? 0 : Fold(a[i]);
        char16_t y = b[i] == u'\\' ? 0 : Fold(b[i]);
        if (x != y)
            return x < y;
    }
    // On a common prefix the shorter path, the parent, comes first.
    return a.size() < b.size();
}

} // namespace

// ---- Documents: finding, reading and writing -----------------------------------------

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// A linear scan that returns the first match; Parse keeps paths unique up to case, so there is at
// most one.
Key* FindKey(Document& doc, const std::u16string& path) {
    for (Key& k : doc.keys)
        if (SameName(k.path, path))
            return &k;
    return nullptr;
}

Value* FindValue(Key& key, const std::u16string& name) {
    for (Value& v : key.values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

bool Parse(const std::string& bytes, Document* doc) {
    std::u16string text;
    Encoding encoding;
    if (!DecodeFile(bytes, &text, &encoding))
        return false;
    std::vector<std::u16string> lines = Lines(text);
    doc->keys.clear();
    doc->trailer.clear();
    doc->encoding = encoding;
    // Line ends are judged by the first line alone; a file with no newline is written back with
    // \n.
    size_t firstEnd = text.find(u'\n');
    doc->crlf = firstEnd != std::u16string::npos && firstEnd > 0 && text[firstEnd - 1] == u'\r';
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty())
        ++i;
    // The header must be the first non-blank line; anything else fails the whole parse.
    if (i == lines.size() || Trim(lines[i]) != std::u16string(kHeader, kHeader + strlen(kHeader)))
        return false;
    // Keys and values are found by their folded names, so a large file reads in linear
    // time; a key's sections and a value's lines may repeat, the last one counts.
    std::unordered_map<std::u16string, size_t> keyIndex;
    // Runs in step with doc->keys: entry k maps the folded value names of key k to their
    // positions.
    std::vector<std::unordered_map<std::u16string, size_t>> valueIndex;
    // SIZE_MAX until the first section; a value line before any section fails.
    size_t current = SIZE_MAX;
    // Comments wait here for the next key or value; those after the last one become the trailer.
    std::vector<std::u16string> comments;
    for (++i; i < lines.size(); ++i) {
        std::u16string line = Trim(lines[i]);
        if (line.empty())
            continue;
        if (line[0] == u';') {
            // A comment keeps its text but not the carriage returns and blanks at its
            // end, which line ends and trimming would take from it the next time it is read.
            while (line.back() == u'\r' || IsSpace(line.back()))
                line.pop_back();
            comments.push_back(line);
            continue;
        }
        if (line[0] == u'[') {
            if (line.back() != u']' || line.size() < 3)
                return false;
            std::u16string path = line.substr(1, line.size() - 2);
            if (path[0] == u'-' || !ValidKeyPath(path))
                return false; // deletions belong to imports, not to a stored registry
            // A repeated section, in any case, finds the existing key, whose first spelling of the
            // path is kept.
            auto found = keyIndex.emplace(Folded(path), doc->keys.size());
            if (found.second) {
                doc->keys.push_back(Key{path, {}, {}});
                valueIndex.emplace_back();
            }
            current = found.first->second;
            Key& key = doc->keys[current];
            // Comments before a repeated section are added to those the key already has.
            key.comments.insert(key.comments.end(), comments.begin(), comments.end());
            comments.clear();
            continue;
        }
        if (current == SIZE_MAX)
            return false;
        Value v;
        size_t pos = 0;
        // '@' is the default value, which keeps an empty name.
        if (line[0] == u'@') {
            pos = 1;
        } else if (!ReadQuoted(line, &pos, &v.name) || !PlainName(v.name)) {
            return false;
        }
        while (pos < line.size() && IsSpace(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != u'=')
            return false;
        std::u16string data = Trim(line.substr(pos + 1));
        // A hex list goes on over the lines that its trailing backslash joins on.
        while (!data.empty() && data.back() == u'\\' && data.compare(0, 3, u"hex") == 0) {
            data.pop_back();
            // A trailing backslash on the last line of the file has nothing to join and fails.
            if (++i >= lines.size())
                return false;
            data += Trim(lines[i]);
        }
        if (!ParseData(data, &v))
            return false;
        // Swapping hands the waiting comments to the value and leaves the list empty for the next
        // line.
        v.comments.swap(comments);
        Key& key = doc->keys[current];
        auto found = valueIndex[current].emplace(Folded(v.name), key.values.size());
        if (found.second) {
            key.values.push_back(std::move(v));
        } else {
            // A repeated value keeps its first position; its earlier comments come first, then the
            // new line's, and the data is the new line's.
            Value& old = key.values[found.first->second];
            v.comments.insert(v.comments.begin(), old.comments.begin(), old.comments.end());
            old = std::move(v);
        }
    }
    // Comments with no key or value after them.
    doc->trailer.swap(comments);
    return true;
}

// Texts are converted whole (NarrowUtf8 of a string): a comment line a person wrote may
// hold a NUL, and it is written back as it was.
std::string Serialize(const Document& doc) {
    // Pointers let the keys be sorted without copying them; stable_sort keeps document order for
    // paths that compare equal, and values stay in their stored order.
    std::vector<const Key*> keys;
    for (const Key& k : doc.keys)
        keys.push_back(&k);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key* a, const Key* b) { return TreeLess(a->path, b->path); });
    std::string out = std::string(kHeader) + "\n";
    for (const Key* k : keys) {
        out += "\n";
        for (const std::u16string& c : k->comments)
            out += NarrowUtf8(c) + "\n";
        out += '[';
        out += NarrowUtf8(k->path);
        out += "]\n";
        for (const Value& v : k->values) {
            for (const std::u16string& c : v.comments)
                out += NarrowUtf8(c) + "\n";
            // An empty name is the default value, written back as @.
            std::string line = v.name.empty() ? "@=" : Quote(v.name) + "=";
            std::u16string text;
            if (WritableAsText(v, &text)) {
                line += Quote(text);
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                char buf[16];
                // The high byte is widened to DWORD before its shift of 24; the bytes are
                // assembled low byte first, as ParseData stores them.
                DWORD x = v.data[0] | v.data[1] << 8 | v.data[2] << 16 | (DWORD)v.data[3] << 24;
                // Always eight lowercase digits, which ParseData reads back; HexDigit takes either
                // case.
                snprintf(buf, sizeof buf, "dword:%08x", x);
                line += buf;
            } else {
                // The longest prefix, "hex(ffffffff):", is 14 characters and fits.
                char buf[24];
                if (v.type == REG_BINARY)
                    snprintf(buf, sizeof buf, "hex:");
                else
                    snprintf(buf, sizeof buf, "hex(%x):", v.type);
                line += buf;
                // The start column is the whole line so far, so HexList wraps at the same place
                // the export tool would.
                line += HexList(line.size(), v.data);
            }
            out += line + "\n";
        }
    }
    if (!doc.trailer.empty())
        out += "\n";
    for (const std::u16string& c : doc.trailer)
        out += NarrowUtf8(c) + "\n";
    // The text always ends with a blank line; EncodeFile then applies the file's encoding and line
    // ends.
    out += "\n";
    return EncodeFile(out, doc.encoding, doc.crlf);
}

} // namespace tw::registry
