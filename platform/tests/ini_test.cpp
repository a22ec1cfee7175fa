/*
 * Checks INI reading and writing through both the Windows profile calls and the plat helpers. Most
 * tests seed a file with WriteBytes, go through the API and compare either the returned text or
 * the raw bytes on disk, so encoding, line ends, comments and key order count as much as values.
 * Callers pass and receive UTF-8 or UTF-16, whatever the file's own encoding. The later tests turn
 * to what happens around a write: files changed by others, crashes before the rename, notes
 * changed in place, read-only files, read batches and several processes writing at once.
 */
#include "platform/error.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "temp_windir.h"
#include "testing/stale_temporaries.h"
#include "testing/waits.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace plat;

class IniTest : public TempWindirTest {
protected:
    // Fills the buffer with '#' and cuts it at the returned count, so a count that is too large
    // shows up as stray '#' or NUL characters and one too small as missing text.
    std::string Get(const char* section, const char* key, const char* def = "", DWORD size = 256) {
        std::string buf(size, '#');
        DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file_.c_str());
        return buf.substr(0, n);
    }
    // A list result: the strings between the NULs.
    static std::string Joined(const std::string& buf, DWORD n) {
        // Cuts by count, not at the first NUL, because the NULs inside a list are separators. Each
        // becomes '|' to make them visible in a failure message.
        std::string out = buf.substr(0, n);
        for (auto& c : out)
            if (c == '\0') c = '|';
        return out;
    }
    // A bare name, which the profile calls look for in the Windows directory; the tests reach the
    // same file as windir_ + "/Test.ini".
    std::string file_ = "Test.ini";
};

TEST_F(IniTest, ReadsAnsiFileAndRewritesItAsAnsi) {
    // In the ANSI code page \xEB is e with diaeresis and \x80 the euro sign; the reads below give
    // them back as UTF-8, two and three bytes long.
    std::string original = "; settings\r\n[Sect]\r\nName=Zo\xEB \x80\r\n\r\n[Other]\r\nA=1\r\n";
    WriteBytes(windir_ + "/Test.ini", original);
    EXPECT_EQ(Get("sect", "NAME"), "Zo\xC3\xAB \xE2\x82\xAC");
    // The new key goes after the section's last key and before the blank line, so the gap between
    // the sections survives. The existing header keeps its spelling although the call says SECT.
    ASSERT_TRUE(WritePrivateProfileString("SECT", "New", "\xC3\xA9\xE2\x82\xAC", file_.c_str()));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"),
              "; settings\r\n[Sect]\r\nName=Zo\xEB \x80\r\nNew=\xE9\x80\r\n\r\n[Other]\r\nA=1\r\n");
    EXPECT_EQ(Get("Sect", "new"), "\xC3\xA9\xE2\x82\xAC");
}

TEST_F(IniTest, ReadsUtf16FileAndRewritesItAsUtf16) {
    WriteBytes(windir_ + "/Test.ini", Utf16File(u"[Sect]\r\nName=Zo\u00EB \u20AC\r\n"));
    EXPECT_EQ(Get("SECT", "name"), "Zo\xC3\xAB \xE2\x82\xAC");
    char16_t wbuf[32];
    // The wide call counts characters without the NUL: Z, o, e with diaeresis, blank and euro sign
    // make 5.
    EXPECT_EQ(GetPrivateProfileStringW(u"sect", u"Name", u"", wbuf, 32, u"test.INI"), 5u);
    EXPECT_EQ(std::u16string(wbuf), u"Zo\u00EB \u20AC");
    // These characters have no place in a Western ANSI code page, so the text survives only if the
    // file stays UTF-16.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Sect", u"Japan", u"\u65E5\u672C", u"Test.ini"));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"),
              Utf16File(u"[Sect]\r\nName=Zo\u00EB \u20AC\r\nJapan=\u65E5\u672C\r\n"));
}

TEST_F(IniTest, NewFileIsAnsiAndLfFilesStayLf) {
    // A file that does not exist yet starts with CRLF and one byte for the accented letter,
    // although the caller passed two bytes of UTF-8.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "\xC3\xA9", "fresh.ini"));
    EXPECT_EQ(ReadBytes(windir_ + "/fresh.ini"), "[S]\r\nK=\xE9\r\n");
    WriteBytes(windir_ + "/unix.ini", "[a]\nx=1\n");
    // The line end is taken from the file: the added section gets LF here, and no blank line is
    // put before it.
    ASSERT_TRUE(WritePrivateProfileString("b", "y", "2", "unix.ini"));
    EXPECT_EQ(ReadBytes(windir_ + "/unix.ini"), "[a]\nx=1\n[b]\ny=2\n");
}

TEST_F(IniTest, NamesMatchWithoutRegardToCase) {
    // The accented section and key are asked for below in UTF-8 with the case of their letters
    // swapped, so folding ASCII letters alone would not find them. Blanks around an asked name are
    // ignored as well, but a longer name such as "Paths" must not match "Path".
    WriteBytes(windir_ + "/Test.ini", "[Profile]\r\nPath=/data\r\n[\xC9t\xE9]\r\nCl\xE9=v\r\n");   // ANSI
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } const cases[] = {
        {"Profile", "Path", "/data"}, {"PROFILE", "path", "/data"}, {" profile ", "PATH ", "/data"},
        {"\xC3\xA9T\xC3\x89", "CL\xC3\x89", "v"}, {"Profile", "Paths", "dflt"}, {"Profiles", "Path", "dflt"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, "dflt"), c.value) << c.section << "/" << c.key;
    // The file is found without regard to case too, and a write keeps its name.
    EXPECT_EQ(IniGet("TEST.INI", "profile", "path"), "/data");
    // Only the value changes: header and key keep the spelling they have in the file, not the one
    // in the call.
    ASSERT_TRUE(IniSet("test.ini", "PROFILE", "PATH", "/new"));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), "[Profile]\r\nPath=/new\r\n[\xC9t\xE9]\r\nCl\xE9=v\r\n");
}

TEST_F(IniTest, ValuesAreTrimmedUnquotedAndCommentsSkipped) {
    // Quotes come off only as a matching pair around the whole value, so M keeps both of its
    // marks. A line without '=' is a key with an empty value and does not yield the default; '#'
    // does not start a comment; the first of two equal keys wins; a key before the first header
    // belongs to no section.
    WriteBytes(windir_ + "/Test.ini",
               "top=ignored\n[S]\n; Key=comment\n  Spaced  =  a b  \nQ=\"quoted \"\nS='single'\n"
               "M=\"mixed'\nInner=a \"b\" c\nEmpty=\nBare line\n#hash=1\nDup=first\nDup=second\n");
    struct Case {
        const char* key;
        const char* value;
    } const cases[] = {
        {"Spaced", "a b"},  {"Q", "quoted "},           {"S", "single"},    {"M", "\"mixed'"},
        {"Inner", "a \"b\" c"}, {"Empty", ""},          {"Bare line", ""},  {"#hash", "1"},
        {"Dup", "first"},   {"; Key", "<none>"},        {"top", "<none>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get("S", c.key, "<none>"), c.value) << c.key;
    // A default loses its trailing blanks.
    EXPECT_EQ(Get("S", "missing", "  def  "), "  def");
    std::string buf(256, '#');
    // The section listing trims blanks but leaves quotes in place, unlike a read of one key, and
    // it returns both Dup lines. The count includes the NUL after the last entry; the NUL that
    // closes the list lies just past it, at buf[n].
    DWORD n = GetPrivateProfileSection("s", buf.data(), 256, file_.c_str());
    EXPECT_EQ(Joined(buf, n), "Spaced=a b|Q=\"quoted \"|S='single'|M=\"mixed'|Inner=a \"b\" c|Empty=|Bare line|"
                              "#hash=1|Dup=first|Dup=second|");
    EXPECT_EQ(buf[n], '\0');
}

TEST_F(IniTest, IntegersFollowTheWindowsReading) {
    // The default is for a missing or empty value. Text that is no number, as in c, gives 0,
    // reading stops at the first character that is not a digit, so "7x" gives 7, and quotes are
    // removed first.
    WriteBytes(windir_ + "/Test.ini", "[N]\na=42\nb=-5\nc=abc\nd=\ne= 7x\nf=\"12\"\n");
    struct Case {
        const char* key;
        UINT value;
    } const cases[] = {
        {"a", 42}, {"b", UINT(-5)}, {"c", 0}, {"d", 99}, {"e", 7}, {"f", 12}, {"missing", 99},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("n", c.key, 99, file_.c_str()), c.value) << c.key;
    EXPECT_EQ(GetPrivateProfileIntW(u"N", u"A", 0, u"Test.ini"), 42u);
    // The helper returns a signed number, where the profile call gives the same -5 wrapped into a
    // UINT.
    EXPECT_EQ(IniGetInt("Test.ini", "N", "b", 0), -5);
    EXPECT_EQ(IniGetInt("Test.ini", "N", "none", 8), 8);
}

TEST_F(IniTest, BufferTruncationRules) {
    // A single value that does not fit is cut to size - 1 characters and one NUL. A list is cut to
    // size - 2 characters and two NULs. The three section names take 5+1+4+1+5+1 = 17 characters
    // with their NULs, so size 18 holds them with the closing NUL, while size 17 returns 15 and
    // loses the last letter of Gamma.
    WriteBytes(windir_ + "/Test.ini", "[Alpha]\nk1=abcdef\nk2=x\n[Beta]\n[Gamma]\n");
    struct Case {
        const char* section;   // nullptr: section names
        const char* key;       // nullptr: key names
        DWORD size;
        DWORD result;
        std::string buffer;    // the first 'result' characters plus what follows, '|' for NUL
    } const cases[] = {
        {"Alpha", "k1", 7, 6, "abcdef|"},
        {"Alpha", "k1", 6, 5, "abcde|"},
        {"Alpha", "k1", 1, 0, "|"},
        {"Alpha", "nokey", 3, 2, "de|"},   // the default "def" is cut the same way
        {nullptr, nullptr, 32, 17, "Alpha|Beta|Gamma||"},
        {nullptr, nullptr, 18, 17, "Alpha|Beta|Gamma||"},
        {nullptr, nullptr, 17, 15, "Alpha|Beta|Gamm||"},
        {nullptr, nullptr, 8, 6, "Alpha|||"},
        {nullptr, nullptr, 4, 2, "Al||"},
        {nullptr, nullptr, 2, 0, "||"},
        {"Alpha", nullptr, 7, 6, "k1|k2||"},
        {"Alpha", nullptr, 6, 4, "k1|k||"},
        {"Alpha", nullptr, 4, 2, "k1||"},
        {"Beta", nullptr, 8, 0, "||"},
    };
    for (const auto& c : cases) {
        // Larger than the biggest size in the table, so the character just past the stated size
        // can be inspected without leaving the string.
        std::string buf(64, '#');
        DWORD n = GetPrivateProfileString(c.section, c.key, "def", buf.data(), c.size, file_.c_str());
        EXPECT_EQ(n, c.result) << (c.section ? c.section : "(names)") << " size " << c.size;
        EXPECT_EQ(Joined(buf, DWORD(c.buffer.size())), c.buffer) << (c.section ? c.section : "(names)") << " size " << c.size;
        EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer";
    }
    std::string buf(64, '#');
    // Lists of whole lines follow the same rule: 10 - 2 = 8 characters, "k1=abcde", then two NULs.
    EXPECT_EQ(GetPrivateProfileSection("Alpha", buf.data(), 10, file_.c_str()), 8u);
    EXPECT_EQ(Joined(buf, 10), "k1=abcde||");
    // 12 - 2 = 10 characters end exactly after Beta, so the cut list looks like a complete one;
    // only the count, equal to size - 2, hints that more exists.
    EXPECT_EQ(GetPrivateProfileSectionNames(buf.data(), 12, file_.c_str()), 10u);
    EXPECT_EQ(Joined(buf, 12), "Alpha|Beta||");
    char16_t wbuf[8];
    // The size is in characters, not bytes: 4 leaves room for 3 and the NUL.
    EXPECT_EQ(GetPrivateProfileStringW(u"Alpha", u"k1", u"", wbuf, 4, u"Test.ini"), 3u);
    EXPECT_EQ(std::u16string(wbuf), u"abc");
}

TEST_F(IniTest, DeletesKeysAndSections) {
    WriteBytes(windir_ + "/Test.ini", "[A]\nx=1\ny=2\nX=3\n; note\n[B]\nz=1\n[a]\nw=4\n");
    // Removes both x=1 and X=3, since the names differ only in case. If the second stayed, a read
    // after the delete would find it and return 3.
    ASSERT_TRUE(WritePrivateProfileString("a", "X", nullptr, file_.c_str()));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), "[A]\ny=2\n; note\n[B]\nz=1\n[a]\nw=4\n");
    // Takes both sections of that name, [A] with its comment line and the later [a], and leaves
    // [B] between them alone.
    ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, file_.c_str()));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), "[B]\nz=1\n");
    EXPECT_EQ(Get("B", "z"), "1");
    // Deleting what is not there changes nothing and does not create a file.
    EXPECT_TRUE(WritePrivateProfileString("none", nullptr, nullptr, "absent.ini"));
    EXPECT_FALSE(std::filesystem::exists(windir_ + "/absent.ini"));
}

TEST_F(IniTest, WritesWholeSections) {
    WriteBytes(windir_ + "/Test.ini", "[A]\nold=1\n[B]\nb=2\n");
    // The list ends with an empty string: the NUL written in the literal closes the last entry and
    // the one the compiler adds closes the list. The old keys go, but the header stays [A].
    ASSERT_TRUE(WritePrivateProfileSection("a", "k=v\0engine.dll\0", file_.c_str()));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), "[A]\nk=v\nengine.dll\n[B]\nb=2\n");
    ASSERT_TRUE(WritePrivateProfileSection("C", "c=3\0", file_.c_str()));
    EXPECT_EQ(IniSectionNames("Test.ini"), (std::vector<std::string>{"A", "B", "C"}));
    // An entry without '=' comes back as a key with an empty value.
    EXPECT_EQ(IniSection("Test.ini", "A"),
              (std::vector<std::pair<std::string, std::string>>{{"k", "v"}, {"engine.dll", ""}}));
    // A null list removes the section together with its header, whereas the calls above replaced
    // or added its lines.
    ASSERT_TRUE(WritePrivateProfileSection("B", nullptr, file_.c_str()));
    EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), "[A]\nk=v\nengine.dll\n[C]\nc=3\n");
}

TEST_F(IniTest, RefusesTextsThatWouldBreakTheFile) {
    // Each text would read back as something else: ']' would end the header early, '=' would move
    // the split between key and value, a leading '[' or ';' would turn the key into a header or a
    // comment, and a line break would start a new line.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } const cases[] = {
        {"a]b", "k", "v"}, {"s\n", "k", "v"}, {"s", "k=1", "v"}, {"s", "[x]", "v"},
        {"s", "; k", "v"},  {"s", "k", "two\nlines"}, {nullptr, "k", "v"},
    };
    for (const auto& c : cases) {
        // Clears the error so that the one left by the previous row cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_.c_str())) << c.key;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // Checked after all the rows, since a refused write must not create the file either.
    EXPECT_FALSE(std::filesystem::exists(windir_ + "/Test.ini"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", (root_ + "/no/dir/x.ini").c_str()));
    // A drive letter names no place here, so the write must report a missing path and not make a
    // file with such a name.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\x.ini"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(IniTest, FilesOutsideTheWindowsDirectory) {
    std::filesystem::create_directories(root_ + "/Conf");
    // Both the backslashes and the case differ from the folder on disk. The existing folder Conf
    // is found, and the new file gets the spelling asked for, App.ini.
    std::string asked = root_ + "\\conf\\App.ini";
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", asked.c_str()));
    EXPECT_EQ(ReadBytes(root_ + "/Conf/App.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(IniGet(root_ + "/CONF/app.INI", "S", "K"), "v");
}

TEST_F(IniTest, SeesChangesMadeBehindItsBack) {
    std::string path = windir_ + "/Test.ini";
    WriteBytes(path, "[s]\nk=aaaa\n");
    EXPECT_EQ(Get("s", "k"), "aaaa");
    for (const char* v : {"bbbb", "cccc", "dddd"}) {
        // With the length unchanged and the writes close together, size or a coarse time stamp may
        // not show the change, so a kept copy needs a better sign to notice that it is out of
        // date.
        ASSERT_TRUE(WriteFileAtomic(path, std::string("[s]\nk=") + v + "\n"));   // same size every time
        EXPECT_EQ(Get("s", "k"), v);
    }
}

TEST_F(IniTest, FollowsAFileRecreatedUnderAnotherSpelling) {
    WriteBytes(windir_ + "/Test.ini", "[s]\nk=1\n");
    EXPECT_EQ(IniGet("test.ini", "s", "k"), "1");
    // The earlier read may have tied "test.ini" to Test.ini. That name is gone now, so the next
    // read has to look in the folder again and find TEST.INI.
    std::filesystem::remove(windir_ + "/Test.ini");
    WriteBytes(windir_ + "/TEST.INI", "[s]\nk=2\n");
    EXPECT_EQ(IniGet("test.ini", "s", "k"), "2");
    // A third spelling must still land in the existing TEST.INI and not create a second file
    // beside it.
    ASSERT_TRUE(IniSet("Test.INI", "s", "k", "3"));
    EXPECT_EQ(ReadBytes(windir_ + "/TEST.INI"), "[s]\nk=3\n");
    EXPECT_EQ(IniGet("test.ini", "s", "k"), "3");
}

// _exit skips destructors and exit handlers, so nothing tidies up on the way out, as in a real
// crash. Status 3 is the one the test waits for, which shows that the writer got as far as the
// hook.
static void ExitBeforeRename(const std::string&) { ::_exit(3); }

// Also a write that is not forced to disk replaces the file whole or not at all.
TEST_F(IniTest, CrashBeforeRenameLeavesOldFile) {
    // The fast style forks and carries on from this point, so the child works on the file just
    // written here.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Writer {
        const char* name;
        void (*write)();
    } const writers[] = {
        {"forced", [] { WritePrivateProfileString("s", "k", "new", "Test.ini"); }},
        {"note moved to the end", [] { IniSetNote("Test.ini", "s", "k", "new"); }},
    };
    // The note is not yet the last line: it is moved there by a whole rewrite.
    std::string original = "[s]\r\nk=old\r\n\r\n[t]\r\nx=1\r\n";
    for (const Writer& w : writers) {
        WriteBytes(windir_ + "/Test.ini", original);
        // The statement runs in a forked child, so the hook is set there and not in the test
        // process. That is why the same writer can finish normally a few lines further down.
        EXPECT_EXIT(
            {
                SetAtomicWriteHook(ExitBeforeRename);
                w.write();
            },
            ::testing::ExitedWithCode(3), "")
            << w.name;
        EXPECT_EQ(ReadBytes(windir_ + "/Test.ini"), original) << w.name;
        EXPECT_EQ(Get("s", "k"), "old") << w.name;
        w.write();
        EXPECT_EQ(Get("s", "k"), "new") << w.name;
        EXPECT_EQ(Get("t", "x"), "1") << w.name;
    }
}

// A note is kept as the file's last line and then rewritten in place, so a
// start that announces thirty steps neither makes thirty files nor touches
// the other settings again.
TEST_F(IniTest, NoteBecomesTheLastLineThenChangesInPlace) {
    const std::string path = windir_ + "/Test.ini";
    WriteBytes(path, "[StartupLog]\r\nLastStep=old\r\nOther=1\r\n\r\n[Settings]\r\nk=v\r\n");
    // The first note rewrites the file: [StartupLog] moves behind [Settings], LastStep moves
    // behind Other, and the blank line between the sections goes.
    ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "first"));
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nk=v\r\n[StartupLog]\r\nOther=1\r\nLastStep=first\r\n");
    // Taken after the first note, because that one replaces the file and so may change the inode;
    // the notes in the loop must not.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Covers a longer value, a much shorter one, the same one again and a longer one. Going from
    // the long name to "x" has to cut the file as well, or the rest of the old value would stay
    // behind.
    for (const char* step : {"a much longer step name than before", "x", "x", "InitRM"}) {
        ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", step)) << step;
        EXPECT_EQ(ReadBytes(path), std::string("[Settings]\r\nk=v\r\n[StartupLog]\r\nOther=1\r\nLastStep=") + step + "\r\n");
        EXPECT_EQ(Get("StartupLog", "LastStep"), step);
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not changed in place";

    // A file another program changed (the note no longer last) is rewritten
    // whole again; so is a UTF-16 file, whose lines cannot be found by bytes.
    ASSERT_TRUE(IniSet("Test.ini", "StartupLog", "Added", "2"));
    // IniSet put Added at the end of the section, behind the note, so this call has to move
    // LastStep past it again.
    ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "again"));
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nk=v\r\n[StartupLog]\r\nOther=1\r\nAdded=2\r\nLastStep=again\r\n");
    // The length is given because the text is full of NULs. The value is the one character U+010A,
    // stored as the bytes 0A 01, so a search for line ends by bytes would take its first half for
    // a line feed.
    WriteBytes(path, std::string("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x0A\x01\r\0\n\0", 22));
    for (const char* step : {"one", "two"}) {
        ASSERT_TRUE(IniSetNote("Test.ini", "s", "k", step));
        EXPECT_EQ(Get("s", "k"), step);
    }
}

// A file the user made read-only (0444, in a folder they may write) is
// kept by every way of writing it, also through a link and also for root,
// for whom only the mode bits say it: the write fails with EACCES and
// leaves the file, its mode and the folder as they were.
TEST_F(IniTest, AReadOnlyFileIsKeptByEveryWrite) {
    const std::string path = windir_ + "/Test.ini", link = windir_ + "/Link.ini";
    const std::string bytes = "[StartupLog]\r\nLastStep=old\r\n";
    // The link makes it possible to check that a write through it heeds the mode of the file it
    // points to, and does not put a new file in the link's place.
    std::filesystem::create_symlink(path, link);
    struct Case {
        const char* what;
        std::function<bool()> write;
    } const cases[] = {
        {"WritePrivateProfileString", [] { return WritePrivateProfileString("s", "k", "v", "Test.ini") != 0; }},
        {"WritePrivateProfileSection", [] { return WritePrivateProfileSection("s", "k=v\0", "Test.ini") != 0; }},
        {"a key deleted", [] { return WritePrivateProfileString("StartupLog", "LastStep", nullptr, "Test.ini") != 0; }},
        {"IniSet", [] { return IniSet("Test.ini", "s", "k", "v"); }},
        {"a note in place", [] { return IniSetNote("Test.ini", "StartupLog", "LastStep", "new"); }},
        {"a note rewriting the file", [] { return IniSetNote("Test.ini", "Other", "LastStep", "new"); }},
        {"through a link", [] { return IniSet("Link.ini", "s", "k", "v"); }},
        {"a whole save", [&] { return WriteFileAtomic(path, "replaced"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from the same bytes; this works from the second row on because the loop
        // ends by setting the mode back to 0644.
        WriteBytes(path, bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        // Cleared first and read straight after the write, so EACCES can only come from the write
        // under test.
        errno = 0;
        EXPECT_FALSE(c.write());
        EXPECT_EQ(errno, EACCES);
        EXPECT_EQ(ReadBytes(path), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, 0444u);
        // Reads through the API as well as from disk, so a refused value that lingered in a kept
        // copy would be noticed.
        EXPECT_EQ(Get("StartupLog", "LastStep"), "old");
        ::chmod(path.c_str(), 0644);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(windir_)) ++entries;
    // The two entries are Test.ini and the link to it.
    EXPECT_EQ(entries, 2u) << "no temporary is left";
    ASSERT_TRUE(IniSet("Test.ini", "s", "k", "v")) << "a writable file is written";
    EXPECT_EQ(Get("s", "k"), "v");
}

// A note need not read the whole file when it still holds what the last note
// left; a file another program rewrote in place, to the same length, is read.
TEST_F(IniTest, NoteFollowsAFileChangedInPlaceBetweenNotes) {
    const std::string path = windir_ + "/Test.ini";
    WriteBytes(path, "[Settings]\r\nk=v\r\n[StartupLog]\r\nLastStep=x\r\n");
    ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "first"));
    // Changes k from v to w and leaves the length and the note alone. A note that trusted the
    // size, or wrote back what it remembered, would miss this or bring k=v back.
    WriteBytes(path, "[Settings]\r\nk=w\r\n[StartupLog]\r\nLastStep=first\r\n");
    ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "second"));
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nk=w\r\n[StartupLog]\r\nLastStep=second\r\n");
    // Follows the previous note with no change in between, so it may rely on what that one left;
    // k=w must still be there.
    ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "3"));
    EXPECT_EQ(ReadBytes(path), "[Settings]\r\nk=w\r\n[StartupLog]\r\nLastStep=3\r\n");
}

// A file that already ends in the note is changed in place without being
// read as a whole; these files look like that at a glance but are not, and
// get what a rewrite through the parsed file gives.
TEST_F(IniTest, NoteOnFilesThatOnlyLookFinished) {
    const std::string path = windir_ + "/Test.ini";
    // Where a section name occurs twice, the first is the one that is read, so the note goes there
    // and the later LastStep=x stays. Mixed line ends all become CRLF in a file whose first line
    // has it. A missing last line end is added, an existing key keeps its spelling, and the 8-bit
    // character comes through as the same single byte.
    struct Case {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"the note last, LF", "[a]\nk=v\n[StartupLog]\nLastStep=x\n", "[a]\nk=v\n[StartupLog]\nLastStep=next\n"},
        {"the note last, CRLF", "[a]\r\n[StartupLog]\r\nLastStep=x\r\n", "[a]\r\n[StartupLog]\r\nLastStep=next\r\n"},
        {"the note's section also earlier", "[startuplog]\nA=1\n[b]\n[StartupLog]\nLastStep=x\n",
         "[startuplog]\nA=1\nLastStep=next\n[b]\n[StartupLog]\nLastStep=x\n"},
        {"line ends mixed", "[a]\r\nk=v\n[StartupLog]\nLastStep=x\n", "[a]\r\nk=v\r\n[StartupLog]\r\nLastStep=next\r\n"},
        {"another key between", "[StartupLog]\nA=1\nLastStep=x\n", "[StartupLog]\nA=1\nLastStep=next\n"},
        {"the key in other case", "[StartupLog]\nlaststep=x\n", "[StartupLog]\nlaststep=next\n"},
        {"a key that only starts alike", "[StartupLog]\nLastStepX=x\n", "[StartupLog]\nLastStepX=x\nLastStep=next\n"},
        {"an 8-bit character", "[a]\nk=\xE9\n[StartupLog]\nLastStep=x\n", "[a]\nk=\xE9\n[StartupLog]\nLastStep=next\n"},
        {"no line end at the end", "[StartupLog]\nLastStep=x", "[StartupLog]\nLastStep=next\n"},
        {"already the value", "[StartupLog]\nLastStep=next\n", "[StartupLog]\nLastStep=next\n"},
    };
    for (const Case& c : cases) {
        // All rows use one path, so whatever was remembered from the previous row's note is out of
        // date here and must not be used.
        WriteBytes(path, c.before);
        ASSERT_TRUE(IniSetNote("Test.ini", "StartupLog", "LastStep", "next")) << c.what;
        EXPECT_EQ(ReadBytes(path), c.after) << c.what;
    }
}

// A batch answers its thread from the file as it was when the batch began;
// other files, other threads and reads after the batch see the file as it is.
TEST_F(IniTest, ReadBatchAnswersFromOneReading) {
    WriteBytes(windir_ + "/Test.ini", "[s]\nk=1\n");
    WriteBytes(windir_ + "/Other.ini", "[s]\nk=a\n");
    {
        // Lives until the closing brace; the last read of the test comes after that and sees the
        // new value.
        IniReadBatch batch("Test.ini");
        EXPECT_EQ(Get("s", "k"), "1");
        // The new value is longer, so even a plain size check would notice it. The reads below
        // still give 1, which shows that the batch does not look at the file again.
        WriteBytes(windir_ + "/Test.ini", "[s]\nk=22\n");
        WriteBytes(windir_ + "/Other.ini", "[s]\nk=bb\n");
        EXPECT_EQ(Get("s", "k"), "1");
        EXPECT_EQ(GetPrivateProfileInt("s", "k", 0, "Test.ini"), 1u);
        EXPECT_EQ(IniGet("Other.ini", "s", "k"), "bb");
        std::string elsewhere;
        // Joined at once, so the string is complete before it is compared and the thread runs
        // while the batch is still open.
        std::thread([&] { elsewhere = IniGet("Test.ini", "s", "k"); }).join();
        EXPECT_EQ(elsewhere, "22");
    }
    EXPECT_EQ(Get("s", "k"), "22");
}

// Each write reads the whole file, adds one key and stores it again, so two writers that overlap
// without a lock would drop each other's keys. The keys differ by writer and number, w0k0 to
// w3k24, which makes any loss visible in the count.
TEST_F(IniTest, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4, kKeys = 25;
    std::vector<qeltest::Child> children;
    for (int w = 0; w < kWriters; ++w) {
        qeltest::Child child(::fork());
        ASSERT_GE(child.pid(), 0);
        if (child.pid() == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
                // The write stands before the && so that it still runs after an earlier one
                // failed.
                ok = WritePrivateProfileString("shared", key.c_str(), "1", "Test.ini") && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(std::move(child));
    }
    // All writers must have ended before the keys are counted; 4 * 25 = 100 are expected.
    for (qeltest::Child& child : children) EXPECT_EQ(child.ExitCode("a writer's end"), 0);
    EXPECT_EQ(IniSection("Test.ini", "shared").size(), std::size_t(kWriters * kKeys));
}

// A writer killed between its temporary and the rename leaves the temporary
// beside the file; the next write to that folder removes it, never one whose
// writer still runs.
TEST_F(IniTest, FirstWriteToAFolderRemovesTheTemporariesOfKilledWriters) {
    // Each row uses a folder of its own, since the clean-up belongs to the first write to a
    // folder, and each reaches it by another way: a profile write, a note and a registry value.
    struct Case {
        std::string dir, file;
        std::function<bool()> write;
    } const cases[] = {
        {windir_, "Test.ini", [] { return bool(WritePrivateProfileString("s", "k", "v", "Test.ini")); }},
        {root_ + "/notes", "N.ini", [this] { return IniSetNote(root_ + "/notes/N.ini", "s", "k", "v"); }},
        {windir_ + "/registry", "machine.reg", [] {
             // The size 2 counts the letter and its NUL. The call returns an error code, so
             // success is a comparison and not a plain truth value.
             return RegSetValueEx(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2) ==
                    LONG(ERROR_SUCCESS);
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(c.dir);
        const std::string stale = qeltest::KilledSavesTemporary(c.dir + "/" + c.file);
        ASSERT_FALSE(stale.empty()) << c.dir;
        // Held by this running process until the end of the row, so it stands for a save still
        // under way in the same folder.
        plat::TempFile live(c.dir + "/" + c.file);
        // Both files are made equally old, so age alone cannot tell them apart; whether the writer
        // still runs has to decide.
        ASSERT_TRUE(qeltest::AgePastStale(stale) && qeltest::AgePastStale(live.Path()));
        ASSERT_TRUE(c.write()) << c.dir;
        EXPECT_FALSE(std::filesystem::exists(stale)) << c.dir;
        EXPECT_TRUE(std::filesystem::exists(live.Path())) << c.dir;
    }
}
