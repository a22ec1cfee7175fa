// Loading and saving both formats, the edit primitives, GetText and Find.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "editor_fixture.h"
#include "platform/text.h"

namespace editor::test {
namespace {

using DocumentTest = EditorTest;

// Little-endian bytes, low byte first: U+20AC becomes AC 20. The byte-order mark FF FE is written
// the same way.
std::string Utf16(std::u16string_view text, bool bom = true) {
  std::string bytes = bom ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  return bytes;
}

// Shared by the wide and the narrow corpus. The narrow test leaves 'unicode' unread, and its
// 'lines' are the raw bytes, not UTF-8.
struct CorpusCase {
  const char* name;
  std::string file;
  std::string lines;  // joined with "|", UTF-8
  bool unicode;
  std::string saved;  // what Save writes back
};

// CR, LF and CR LF each end a line on loading and are all saved as CR LF. LF followed by CR is two
// breaks, hence the empty line between d and e. A break at the end of the file gives an empty last
// line, and an empty file counts as Unicode and is saved as a bare byte-order mark.
TEST_F(DocumentTest, WideCorpusLoadsAndSaves) {
  const std::string longLine(2000, 'x');
  const std::vector<CorpusCase> cases = {
      {"empty", "", "", true, "\xFF\xFE"},
      {"utf16", Utf16(u"a\u20ACb\r\nc"), "a\u20ACb|c", true, Utf16(u"a\u20ACb\r\nc")},
      {"utf16 mixed breaks", Utf16(u"a\rb\nc"), "a|b|c", true, Utf16(u"a\r\nb\r\nc")},
      {"ansi above 127", "caf\xE9\r\n\x80", "caf\u00E9|\u20AC", false, "caf\xE9\r\n\x80"},
      {"crlf ended", "a\r\nb\r\n", "a|b|", false, "a\r\nb\r\n"},
      {"lone cr and lf", "a\rb\nc\r\nd\n\re", "a|b|c|d||e", false, "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"long line", longLine + "\r\nz", longLine + "|z", false, longLine + "\r\nz"},
      {"byte-order mark only", "\xFF\xFE", "", true, "\xFF\xFE"},
      {"bytes 1252 leaves undefined", "\x81\x8D\x8F\x90\x9D\x80", "\u0081\u008D\u008F\u0090\u009D\u20AC", false,
       "\x81\x8D\x8F\x90\x9D\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WDoc doc;
    ASSERT_TRUE(doc.Load(WriteFile("in.txt", c.file)));
    EXPECT_EQ(doc.m_nError, kErrNone);
    EXPECT_EQ(Lines(doc), c.lines);
    EXPECT_EQ(doc.m_bUnicode, c.unicode);
    // Holds even where the breaks are mixed and Save will write other bytes than were read.
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.Save(Path("out.txt")));
    EXPECT_EQ(ReadFile(Path("out.txt")), c.saved);
  }
}

// Every byte value but the two of the line break (which are the break).
TEST_F(DocumentTest, AnsiFileWithEveryByteValueSavesBackByteForByte) {
  // The break stands where byte 13 would, so the first line holds bytes 0 to 12 without 10, and
  // the second holds 14 to 255.
  std::string bytes;
  for (int b = 0; b < 256; ++b)
    if (b == '\r') bytes += "\r\n";
    else if (b != '\n') bytes += char(b);
  WDoc doc;
  ASSERT_TRUE(doc.Load(WriteFile("all.txt", bytes)));
  EXPECT_FALSE(doc.m_bUnicode);
  EXPECT_EQ(doc.GetLineCount(), 2);
  const std::u16string second(doc.LineText(1));
  // A byte that failed to convert would turn into a question mark and raise the count above one.
  EXPECT_EQ(std::count(second.begin(), second.end(), u'?'), 1);  // byte 0x3F's own
  EXPECT_NE(second.find(u'\u0081'), std::u16string::npos);
  // Edited, so the text itself is written, not the file copied.
  doc.SetModified(true);
  ASSERT_TRUE(doc.Save(Path("out.txt")));
  EXPECT_EQ(ReadFile(Path("out.txt")), bytes);
}

// The 8-bit document keeps each byte as a unit of its own: FF FE at the front is ordinary text,
// and E9 is not converted. Line breaks are still normalised to CR LF on saving.
TEST_F(DocumentTest, NarrowCorpusLoadsAndSaves) {
  const std::vector<CorpusCase> cases = {
      {"empty", "", "", false, ""},
      {"crlf", "a\r\nb", "a|b", false, "a\r\nb"},
      {"lf ended", "a\nb\n", "a|b|", false, "a\r\nb\r\n"},
      {"bytes above 127 kept", "caf\xE9", "caf\xE9", false, "caf\xE9"},
      {"no byte-order mark handling", "\xFF\xFEx", "\xFF\xFEx", false, "\xFF\xFEx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NDoc doc;
    ASSERT_TRUE(doc.Load(WriteFile("in.txt", c.file)));
    EXPECT_EQ(Lines(doc), c.lines);
    ASSERT_TRUE(doc.Save(Path("out.txt")));
    EXPECT_EQ(ReadFile(Path("out.txt")), c.saved);
  }
  // None of these files has a line over the limit, so the question about wrapping must not appear.
  EXPECT_TRUE(boxes.empty());
}

// The same file is opened twice with the same document, first refused and then accepted. The
// 2000-unit line wraps into 1024 and 976, which with "a" and the 1024-unit line makes four lines.
TEST_F(DocumentTest, NarrowLongLinesWrapOnlyWhenTheUserAgrees) {
  const std::string path = WriteFile("long.txt", "a\r\n" + std::string(2000, 'x') + "\r\n" + std::string(1024, 'y'));
  NDoc doc;
  // The fixture's message-box hook returns this value, so it has to be set before the document
  // asks.
  boxAnswer = IDCANCEL;
  EXPECT_FALSE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.m_nError, kErrLongLinesRefused);
  EXPECT_EQ(Lines(doc), "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The file contains a line which exceeds the maximum allowable length. This line (and all other long "
            "lines) will be wrapped onto following lines.");
  EXPECT_EQ(boxes[0].type, unsigned(MB_ICONINFORMATION | MB_OKCANCEL));

  boxes.clear();
  boxAnswer = IDOK;
  EXPECT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.m_nError, kErrLongLinesWrapped);
  // One question covers the whole file.
  EXPECT_EQ(boxes.size(), 1u);
  ASSERT_EQ(doc.GetLineCount(), 4);
  EXPECT_EQ(doc.GetLineLength(1), 1024);
  EXPECT_EQ(doc.GetLineLength(2), 976);
  EXPECT_EQ(doc.GetLineLength(3), 1024);  // exactly the limit is no long line
  // Wrapping changed the text, so it no longer matches the file, although it was only just opened.
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), path);
}

TEST_F(DocumentTest, LoadFailuresGiveTheirErrorCodes) {
  WDoc doc;
  EXPECT_FALSE(doc.Load(Path("missing.txt")));
  EXPECT_EQ(doc.m_nError, kErrOpen);
  EXPECT_FALSE(doc.Load(Path("")));  // the test's folder is no file to open
  EXPECT_EQ(doc.m_nError, kErrOpen);
  // The length is given because the literal holds a zero byte that would otherwise end it. The
  // five bytes are the mark, one whole UTF-16 unit and half of another, and the odd byte makes the
  // load fail. The literal is in two parts because the 'a' would be read as a further digit of the
  // hex escape.
  EXPECT_FALSE(doc.Load(WriteFile("odd.txt", std::string("\xFF\xFE" "a\0b", 5))));
  EXPECT_EQ(doc.m_nError, kErrFill);

  EXPECT_FALSE(doc.OnOpenDocument(Path("missing.txt")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Command failed. Doc error 1 (1). View error 0 (0).");
  NDoc narrow;
  EXPECT_FALSE(narrow.Load(Path("missing.txt")));
  EXPECT_EQ(narrow.m_nError, kErrOpen);
}

// A FIFO under the name is refused at once, as a file that cannot be
// opened: the load never waits for a writer.
TEST_F(DocumentTest, AFifoIsRefusedWithoutWaiting) {
  const std::string fifo = Path("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "8-bit" : "UTF-16");
    WDoc wide;
    NDoc bytes;
    // The load runs on a thread of its own so that a blocking open shows up as a timeout. The
    // future's destructor waits for the thread, so a load that is stuck has to be released below
    // or the test would hang.
    auto loading = std::async(std::launch::async, [&] { return narrow ? bytes.Load(fifo) : wide.Load(fifo); });
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A writer that is gone again at once: the load reads the end of the FIFO.
      const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      loading.wait();
      ADD_FAILURE() << "the load waited for a writer of the FIFO";
      continue;
    }
    EXPECT_FALSE(loading.get());
    EXPECT_EQ(narrow ? bytes.m_nError : wide.m_nError, kErrOpen);
  }
}

TEST_F(DocumentTest, ReadOnlyFileLoadsAndRefusesEveryEdit) {
  const std::string path = WriteFile("ro.txt", "abc");
  ::chmod(path.c_str(), 0444);
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "8-bit" : "UTF-16");
    WDoc wide;
    NDoc bytes;
    ASSERT_TRUE(narrow ? bytes.Load(path) : wide.Load(path));
    EXPECT_TRUE(narrow ? bytes.m_bReadOnly : wide.m_bReadOnly);
  }
  WDoc doc;
  ASSERT_TRUE(doc.Load(path));
  // A refused operation returns false, sets the error, leaves the text alone and adds nothing to
  // the history, as the last two checks show.
  EXPECT_FALSE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(0, 0, u'x', false)));
  EXPECT_EQ(doc.m_nError, kErrReadOnly);
  EXPECT_FALSE(doc.Execute(std::make_unique<CDeleteOp<char16_t>>(0, 0, 3, 0)));
  EXPECT_EQ(doc.m_nError, kErrReadOnly);
  EXPECT_EQ(Lines(doc), "abc");
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(DocumentTest, FailedSaveLeavesTheFileAndTheFlag) {
  const std::string path = WriteFile("keep.txt", "old");
  WDoc doc;
  ASSERT_TRUE(doc.Load(path));
  // The edit comes before the file turns read-only, and the document was loaded while it was
  // writable, so it is the save that fails and not the edit.
  doc.Execute(std::make_unique<CInsertOp<char16_t>>(0, 0, u"new "));
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(doc.OnSaveDocument(path));
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "File error.");
  EXPECT_FALSE(doc.Save(Path("no/such/folder/x.txt")));

  // The 8-bit document's Save reports failure by throwing, where the wide one returns false.
  // OnSaveDocument turns both into the same message box and a false result.
  NDoc narrow;
  SetText(narrow, "x");
  EXPECT_FALSE(narrow.OnSaveDocument(path));
  EXPECT_EQ(boxes.back().text, "File error.");
  EXPECT_THROW(narrow.Save(path), CSrcFileException);
  EXPECT_EQ(ReadFile(path), "old");
}

TEST_F(DocumentTest, GetTextTakesLineBreaksBetweenAndPastTheEnd) {
  WDoc doc;
  SetText(doc, u"zero\none\ntwo345678\nthree");
  EXPECT_EQ(doc.GetText(5, 2, 0, 3), u"5678\r\n");
  EXPECT_EQ(doc.GetText(1, 0, 2, 1), u"ero\r\non");
  EXPECT_EQ(doc.GetText(2, 1, 9, 1), u"e\r\n");  // an end past the line's end takes its break
  EXPECT_EQ(doc.GetText(2, 1, 2, 1), u"");
  EXPECT_EQ(doc.GetText(0, 3, 5, 9), u"three");
}

TEST_F(DocumentTest, FindBackwardWholeWordSkipsTheJoinedOne) {
  WDoc doc;
  SetText(doc, u"x\nab ab_ ab\ny");
  // Searches back from (9, 1), ignoring case, for whole words only. In "ab ab_ ab" the word at 7
  // is found first; from 6 the one at 3 is passed over because '_' joins it, which leaves the one
  // at 0.
  CSourceFindParams<char16_t> params{u"ab", 9, 1, true, false, true};
  CSourcePos found;
  ASSERT_TRUE(doc.Find(params, &found));
  EXPECT_EQ(found, (CSourcePos{7, 1}));
  params.startCol = 6;
  ASSERT_TRUE(doc.Find(params, &found));
  EXPECT_EQ(found, (CSourcePos{0, 1}));
  params.startCol = 0;
  params.startLine = 0;
  EXPECT_FALSE(doc.Find(params, &found));  // no wrap
}

// A start column behind a match moves on to the next line, and one far past the line's end, such
// as 99, does the same without an error. Ignoring case also covers letters beyond ASCII.
TEST_F(DocumentTest, FindForwardCaseAndLines) {
  WDoc doc;
  SetText(doc, u"Alpha beta\nBETA gamma\n\u00C9t\u00E9");
  struct Case {
    const char16_t* pattern;
    CSourcePos start;
    bool matchCase;
    CSourcePos expected;  // kNoPos: not found
  };
  const Case cases[] = {
      {u"beta", {0, 0}, false, {6, 0}},      {u"beta", {7, 0}, false, {0, 1}},
      {u"BETA", {0, 0}, true, {0, 1}},       {u"alpha", {0, 0}, true, kNoPos},
      {u"\u00E9t\u00E9", {0, 0}, false, {0, 2}}, {u"gamma", {99, 0}, false, {5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::U16ToUtf8(c.pattern));
    CSourceFindParams<char16_t> params{c.pattern, c.start.col, c.start.line, false, c.matchCase, false};
    CSourcePos found = kNoPos;
    EXPECT_EQ(doc.Find(params, &found), c.expected != kNoPos);
    if (c.expected != kNoPos) {
      EXPECT_EQ(found, c.expected);
    }
  }
}

TEST_F(DocumentTest, InsertingPastTheEndPadsBlanks) {
  WDoc doc;
  SetText(doc, u"abc\nxyz");
  // Seven blanks fill "abc" up to column 10. The position returned is the one behind the inserted
  // text.
  EXPECT_EQ(doc.InsertText(10, 0, u"Q"), (CSourcePos{11, 0}));
  EXPECT_EQ(doc.LineText(0), u"abc       Q");
  EXPECT_EQ(doc.InsertText(1, 1, u"1\r\n2\r3\n4"), (CSourcePos{1, 4}));
  EXPECT_EQ(Lines(doc), "abc       Q|x1|2|3|4yz");
  doc.InsertChar(2, 6, u'!', false);  // past the last line: lines are added
  EXPECT_EQ(Lines(doc), "abc       Q|x1|2|3|4yz||  !");
}

TEST_F(DocumentTest, LineLengthLimitRefusesTypingButNotOverwriting) {
  WDoc doc;
  ASSERT_TRUE(doc.Load(WriteFile("long.txt", std::string(2000, 'x'))));
  // A line already over the limit loads whole, but may not grow. Overwriting keeps the length and
  // is allowed at column 5, yet refused at column 1500, which lies past the 1024 limit itself.
  EXPECT_FALSE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(5, 0, u'y', false)));
  EXPECT_EQ(doc.m_nError, kErrLineTooLong);
  EXPECT_EQ(doc.GetLineLength(0), 2000);
  EXPECT_TRUE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(5, 0, u'y', true)));
  EXPECT_EQ(doc.LineText(0)[5], u'y');
  EXPECT_FALSE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(1500, 0, u'y', true)));

  SetText(doc, std::u16string(1024, u'a'));
  EXPECT_FALSE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(3, 0, u'b', false)));
  EXPECT_EQ(doc.m_nError, kErrLineTooLong);
  EXPECT_TRUE(doc.Execute(std::make_unique<CChInsertOp<char16_t>>(3, 0, u'b', true)));
  // The limit is checked on the resulting lines: six units at column 1020 would make 1026. A break
  // at the same place leaves lines of 1020 and 5 units and is accepted.
  EXPECT_FALSE(doc.Execute(std::make_unique<CInsertOp<char16_t>>(1020, 0, u"cccccc\r\nd")));
  EXPECT_TRUE(doc.Execute(std::make_unique<CInsertOp<char16_t>>(1020, 0, u"\r\nd")));
}

}  // namespace
}  // namespace editor::test
