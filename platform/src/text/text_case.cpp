// Case folding for ASCII and the Latin-1 letters, as the Windows lower/upper
// functions treat the texts this system uses. Comparisons are ordinal after
// folding to lower case.
#include "platform/text.h"

namespace plat {

namespace {

char16_t FoldLower(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    // Upper and lower case lie 32 apart here: 0xC0 becomes 0xE0. 0xD7 is the multiplication sign,
    // which has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // The capital of 0xFF lies outside Latin-1, so the pair needs its own line here and in
    // FoldUpper.
    if (c == 0x178) return 0xFF;
    return c;
}

char16_t FoldUpper(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    // 0xF7 is the division sign. 0xDF, the sharp s, is below the range and stays as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    return c;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

}  // namespace

int U16ICompare(std::u16string_view a, std::u16string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldLower(a[i]), y = FoldLower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int ICompare(std::string_view a, std::string_view b) {
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // All bytes before i were ASCII on both sides, so i starts a character in both texts and
        // the tails can be decoded on their own.
        if (x >= 0x80 || y >= 0x80)
            return U16ICompare(Utf8ToU16(a.substr(i)), Utf8ToU16(b.substr(i)));
        x = static_cast<unsigned char>(AsciiLower(char(x)));
        y = static_cast<unsigned char>(AsciiLower(char(y)));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool IEquals(std::string_view a, std::string_view b) {
    // Sizes decide only for ASCII. Otherwise unequal sizes can match: a stray byte decodes to
    // U+FFFD, just as the three-byte form of U+FFFD does.
    if (a.size() != b.size() && IsAscii(a) && IsAscii(b)) return false;
    return ICompare(a, b) == 0;
}

std::u16string U16Upper(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldUpper(c);
    return out;
}

std::u16string U16Lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = FoldLower(c);
    return out;
}

std::string Upper(std::string_view s) {
    // This path decodes and encodes again, so malformed bytes come back as U+FFFD; Lower does the
    // same.
    if (!IsAscii(s)) return U16ToUtf8(U16Upper(Utf8ToU16(s)));
    std::string out(s);
    for (auto& c : out) c = AsciiUpper(c);
    return out;
}

std::string Lower(std::string_view s) {
    if (!IsAscii(s)) return U16ToUtf8(U16Lower(Utf8ToU16(s)));
    std::string out(s);
    for (auto& c : out) c = AsciiLower(c);
    return out;
}

}  // namespace plat
