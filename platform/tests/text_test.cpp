/*
 * Checks text conversion, case folding and formatting, mostly with tables whose rows hold an input
 * and the exact result wanted. The conversions between UTF-8 and UTF-16 need no setup, while those
 * to and from ANSI depend on a code page that a process settles once. The tests in this process
 * therefore expect the default page, and those for another page set the environment or write
 * qel.ini first and then convert in a child process, which reports through its exit code.
 */
#include "platform/text.h"
#include "platform/wintypes.h"
#include "temp_windir.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>

using namespace plat;

TEST(TextUtf, RoundTripsAndRepairs) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } const cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"Zo\xC3\xAB \xE2\x82\xAC", u"Zo\u00EB \u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToU16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(U16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    // Bad input becomes U+FFFD and the text after it survives.
    EXPECT_EQ(Utf8ToU16("a\xFF" "b"), u"a\uFFFDb");
    // A character cut off by the end of the text costs one U+FFFD for each byte it had, here E2
    // and 82, so two.
    EXPECT_EQ(Utf8ToU16("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToU16("\xC0\xAF"), u"\uFFFD\uFFFD");   // overlong '/'
    // A high surrogate with no low one after it is replaced by U+FFFD (EF BF BD), and the x behind
    // it is kept.
    EXPECT_EQ(U16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(U16Len(u"abc"), 3u);
    EXPECT_EQ(U16Len(nullptr), 0u);
}

// Bytes 0x80 to 0x9F tell Windows-1252 from Latin-1: 0x80 must give the euro sign and 0x9C U+0153,
// not control characters.
TEST(TextAnsi, DefaultCodePageIsWindows1252) {
    EXPECT_EQ(AnsiCodePage(), "WINDOWS-1252");
    EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(AnsiToU16("\x9C"), u"\u0153");
    // Unmappable both ways become '?' without losing the rest.
    EXPECT_EQ(Utf8ToAnsi("a\xE6\x97\xA5" "b"), "a?b");
    // The surrogate pair is one character, so it becomes one '?' and not two.
    EXPECT_EQ(U16ToAnsi(u"x\xD83D\xDE00y"), "x?y");
    // Windows-1252 leaves 0x81 undefined. The literal is split because the hex escape would
    // otherwise take the b as a further digit.
    EXPECT_EQ(AnsiToUtf8("a\x81" "b"), "a?b");
}

// Every byte the code page leaves undefined costs as little as a defined
// one: a few megabytes of them convert at once (they once took minutes).
TEST(TextAnsi, LongRunsOfUnmappableUnitsConvertWhole) {
    std::string ansi;
    // Odd positions get the undefined byte, so bad and good bytes alternate and no two failures
    // can be handled as one run. Of the 1048576 bytes half, 524288, must come out as '?'.
    for (int i = 0; i < 1 << 20; ++i) ansi += i % 2 ? "\x81" : "z";
    std::u16string wide = AnsiToU16(ansi);
    ASSERT_EQ(wide.size(), ansi.size());
    EXPECT_EQ(std::count(wide.begin(), wide.end(), u'?'), 1 << 19);
    // The way back has no good unit at all: U+65E5 is not in Windows-1252, and each one must still
    // give exactly one '?'.
    std::u16string cjk(1 << 20, u'\u65E5');
    std::string back = U16ToAnsi(cjk);
    EXPECT_EQ(back, std::string(cjk.size(), '?'));
}

class CodePageTest : public TempWindirTest {};

// Each case runs in a fresh process: the code page is chosen once.
TEST_F(CodePageTest, ComesFromEnvironmentThenQelIni) {
    // In this style the child starts the program afresh and runs the test from its beginning up to
    // the statement it was started for. SetUp, setenv and WriteBytes are thus repeated there
    // before AnsiCodePage is first asked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null env unsets the variable so that qel.ini decides; when both are given the variable
    // wins. A bare number gets the prefix CP, as 1251 becomes CP1251, and an unknown charset falls
    // back to the default. The third row also shows that a key in another section is ignored, and
    // that case, blanks and quotes do not matter.
    struct Case {
        const char* env;
        std::string qelIni;
        const char* expected;
    } const cases[] = {
        {"1251", "", "CP1251"},
        {"KOI8-R", "[Platform]\r\nAnsiCodePage=1251\r\n", "KOI8-R"},
        {nullptr, "[other]\nAnsiCodePage=437\n[ platform ]\nansicodepage = \"1251\"\n", "CP1251"},
        {nullptr, Utf16File(u"[Platform]\r\nAnsiCodePage=1250\r\n"), "CP1250"},
        {nullptr, "[Platform]\nAnsiCodePage=NO-SUCH-CHARSET\n", "WINDOWS-1252"},
    };
    for (const auto& c : cases) {
        if (c.env) ::setenv("QEL_ANSI_CP", c.env, 1);
        else ::unsetenv("QEL_ANSI_CP");
        if (!c.qelIni.empty()) WriteBytes(windir_ + "/qel.ini", c.qelIni);
        EXPECT_EXIT(std::exit(AnsiCodePage() == c.expected ? 0 : 1), ::testing::ExitedWithCode(0), "") << c.expected;
        // The directory is shared by all rows, so a file left here would still configure the next
        // one.
        std::filesystem::remove(windir_ + "/qel.ini");
    }
    ::unsetenv("QEL_ANSI_CP");
}

TEST_F(CodePageTest, ConfiguredCodePageConverts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("QEL_ANSI_CP", "1251", 1);
    // Byte 0xC0 is the Cyrillic capital A in code page 1251, U+0410, which is D0 90 in UTF-8;
    // under the default page it would be a Latin letter.
    EXPECT_EXIT(std::exit(AnsiToUtf8("\xC0") == "\xD0\x90" && Utf8ToAnsi("\xD0\x90") == "\xC0" ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    // Two-byte characters between undefined bytes: the pieces iconv is
    // handed after each failure cut characters in two.
    ::setenv("QEL_ANSI_CP", "932", 1);
    std::string sjis;
    std::u16string wide;
    // Each round adds three bytes and expects two units: 82 A0 is U+3042 and the lone 0x80 gives
    // '?'. The 3000 bytes must therefore give 2000 units, with no character lost where a piece
    // ends between 82 and A0.
    for (int i = 0; i < 1000; ++i) {
        sjis += "\x82\xA0\x80";
        wide += u"\u3042?";
    }
    EXPECT_EXIT(std::exit(AnsiToU16(sjis) == wide ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // A code page that moves ASCII converts plain ASCII text too (EBCDIC:
    // 'A' is 0xC1 and byte 'A' is U+00A0).
    ::setenv("QEL_ANSI_CP", "IBM037", 1);
    EXPECT_EXIT(std::exit(AnsiToU16("\xC1") == u"A" && U16ToAnsi(u"A") == "\xC1" && AnsiToU16("A") == u"\u00A0" ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
    ::unsetenv("QEL_ANSI_CP");
}

TEST(TextCase, FoldsAsciiAndLatin1) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"Velim.INI", "velim.ini", 0},  {"abc", "ABD", -1},        {"abcd", "ABC", 1},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 0},           // ÉTÉ / été
        {"_a", "A", -1},                 // folded to lower case: '_' < 'a'
        {"\xC3\x9F", "SS", 1},           // ß has no single upper case
        {"", "", 0},
    };
    for (const auto& c : cases) {
        // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 before it is
        // compared.
        int r = ICompare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(IEquals(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
        // The same row goes through the UTF-16 comparison, which must order text just as the UTF-8
        // one does.
        r = U16ICompare(Utf8ToU16(c.a), Utf8ToU16(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // The capital of U+00FF is U+0178, outside Latin-1, so a fixed offset of 0x20 would not do.
    EXPECT_EQ(Upper("abc \xC3\xA9\xC3\xBF"), "ABC \xC3\x89\xC5\xB8");
    // The multiplication sign U+00D7 stands among the Latin-1 capitals but is no letter, so it
    // must stay; the division sign U+00F7 is its counterpart below.
    EXPECT_EQ(Lower("ABC \xC3\x89 \xC3\x97"), "abc \xC3\xA9 \xC3\x97");
    EXPECT_EQ(U16Upper(u"x\u00F7y"), u"X\u00F7Y");
    EXPECT_EQ(U16Lower(u"\u0178Z"), u"\u00FFz");
}

TEST(TextFormat, NarrowConversions) {
    // In Format %s takes char text and %S takes char16_t text. Width and precision count
    // characters, not bytes: é in %-3s gets two blanks although it is two bytes long. The h sizes
    // cut the value, so 70000 prints as 70000 - 65536 = 4464 and 300 as 300 - 256 = 44. A negative
    // * width aligns left, and an unknown conversion is printed as it stands.
    struct Case {
        std::string got;
        std::string want;
    } const cases[] = {
        {Format("%s|%S", "ab", u"c\u00E9"), "ab|c\xC3\xA9"},
        {Format("%hs|%ls|%ws", "n", u"w", u"x"), "n|w|x"},
        {Format("[%-5s][%5s][%.2s][%5.1s]", "ab", "ab", "abcd", "xyz"), "[ab   ][   ab][ab][    x]"},
        {Format("[%-4S][%.1S]", u"\u20AC", u"\u20ACz"), "[\xE2\x82\xAC   ][\xE2\x82\xAC]"},
        {Format("%c%C%3c", 'A', u'\u00E9', 'z'), "A\xC3\xA9  z"},
        {Format("[%-3s][%.1s]", "\xC3\xA9", "\xC3\xA9t\xC3\xA9"), "[\xC3\xA9  ][\xC3\xA9]"},
        {Format("%s", "\x80\xFF"), "\x80\xFF"},
        {Format("%s|%S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)), "(null)|(null)"},
        {Format("%d|%i|%5d|%-5d|%05d|%+d|% d", -42, 7, 42, 42, 42, 5, 5), "-42|7|   42|42   |00042|+5| 5"},
        {Format("%u|%x|%X|%#x|%o", 4294967295u, 255, 255, 255, 8), "4294967295|ff|FF|0xff|10"},
        {Format("%ld|%lu|%08lx", LONG(-7), DWORD(4000000000u), DWORD(0xBEEF)), "-7|4000000000|0000beef"},
        {Format("%lld|%llu|%I64d", -1234567890123LL, 18446744073709551615ULL, 1LL << 40),
         "-1234567890123|18446744073709551615|1099511627776"},
        {Format("%zu|%hd|%hhu", std::size_t(1) << 33, 70000, 300), "8589934592|4464|44"},
        {Format("%p", reinterpret_cast<void*>(std::uintptr_t{0x1234})), "0000000000001234"},
        {Format("%.2f|%g|%e|%6.1f|%-6.1f|", 3.14159, 0.5, 12345.0, 2.25, 2.25), "3.14|0.5|1.234500e+04|   2.2|2.2   |"},
        {Format("%*d|%-*d|%.*s|%*s", 5, 42, 3, 1, 2, "abcdef", -3, "x"), "   42|1  |ab|x  "},
        {Format("100%%|%q|%"), "100%|%q|%"},
        {Format("no args"), "no args"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(TextFormat, WideConversions) {
    // In FormatW the two swap: %s takes char16_t text and %S takes UTF-8, while %hs and %ls mean
    // the same as in Format. 1.25 with one decimal gives 1.2, since an exact tie goes to the even
    // digit.
    struct Case {
        std::u16string got;
        std::u16string want;
    } const cases[] = {
        {FormatW(u"%s|%S", u"w\u20AC", "n\xC3\xA9"), u"w\u20AC|n\u00E9"},
        {FormatW(u"%hs|%ls", "n", u"w"), u"n|w"},
        {FormatW(u"%c%C|%-3c|", u'\u20AC', 'A', u'z'), u"\u20ACA|z  |"},
        {FormatW(u"[%5.2s][%-4S]", u"abcdef", "\xE2\x82\xAC"), u"[   ab][\u20AC   ]"},
        {FormatW(u"%d|%04X|%lu|%.1f", -3, 0xAB, DWORD(7), 1.25), u"-3|00AB|7|1.2"},
        {FormatW(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {FormatW(u"%%%d%%", 5), u"%5%"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(U16ToUtf8(cases[i].got), U16ToUtf8(cases[i].want)) << "case " << i;
}
