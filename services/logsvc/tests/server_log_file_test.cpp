// The log file: banner, client lines, rollover, saves and their failures.
#include "log_test_support.h"
#include "server_log_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "testing/waits.h"

namespace {

// A log takes its settings when it is constructed, so a test calls Set before LogSettings::Read().
class ServerLogFileTest : public LogDirTest {
 protected:
  static std::u16string Line(const std::string& text) { return plat::Utf8ToU16(text + "\r\n"); }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ServerLogFileTest, BannerAndClientLinesAsWritten) {
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  // The percent signs, %n among them, would be acted on if client text were used as a format. The
  // text's own line feed stays ahead of the CR LF.
  log.WriteClientLine(Line("12:00:00.00 [X] 100% done, %d %s %n\n"));
  log.Close();
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("Log Server Started on "), std::string::npos);
  EXPECT_NE(text.find("logsvc.exe loaded from "), std::string::npos);
  EXPECT_NE(text.find("\t LogDir  =" + logDir_ + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t LogUnicode=Yes\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t MaxLogfileSize=25000000\r\n"), std::string::npos);
  EXPECT_NE(text.find("12:00:00.00 [X] 100% done, %d %s %n\n\r\n"), std::string::npos);
  EXPECT_NE(text.find("Log Server Ended on "), std::string::npos);
}

TEST_F(ServerLogFileTest, StartEmptiesTheLogAndDeletesTheLastRunsRollovers) {
  std::ofstream(LogFile("WYX_First.log")) << "old";
  std::ofstream(LogFile("WYX_Prev.log")) << "old";
  std::ofstream(LogFile("WYX.log")) << "old run";
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  log.Close();
  EXPECT_FALSE(Exists(LogFile("WYX_First.log")));
  EXPECT_FALSE(Exists(LogFile("WYX_Prev.log")));
  // Compared as raw bytes: had the old text been kept at the front, Unicode would find no
  // byte-order mark and return an empty string, hiding it.
  EXPECT_EQ(Bytes(LogFile("WYX.log")).find("old run"), std::string::npos);
}

TEST_F(ServerLogFileTest, OverflowsRollIntoFirstThenPrev) {
  Set("MaxLogFileSize", "2000");
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  std::string pad(60, '.');
  int line = 0;
  auto next = [&] { return "line " + std::to_string(line++) + pad; };
  // Looks for the file after each write, so it stops at the very line that caused the rollover,
  // and line - 1 is that line's number. The bound of 1000 ends the loop if no rollover comes.
  auto fillUntil = [&](const std::string& file) {
    while (!Exists(LogFile(file)) && line < 1000) log.WriteClientLine(Line(next()));
  };
  fillUntil("WYX_First.log");
  std::string crossing = "line " + std::to_string(line - 1) + pad + "\r\n";
  EXPECT_EQ(Unicode(LogFile("WYX.log")), crossing) << "the crossing line opens the new log";
  EXPECT_EQ(Unicode(LogFile("WYX_First.log")).find(crossing), std::string::npos);
  // The limit counts bytes: a line with a two-digit number takes 5 + 2 + 60 + 2 = 69 units, or 138
  // bytes. The crossing line was cut off before the rename, which keeps the file within 2000.
  EXPECT_LE(Bytes(LogFile("WYX_First.log")).size(), 2000u);
  fillUntil("WYX_Prev.log");
  std::string firstPrev = Unicode(LogFile("WYX_Prev.log"));
  EXPECT_EQ(firstPrev.rfind(crossing, 0), 0u) << "the second log starts with the first crossing line";
  // The number of the first line written after the second overflow. It follows that overflow's
  // crossing line in the log, so it must turn up in WYX_Prev.log after the third.
  int before = line;
  while (Unicode(LogFile("WYX_Prev.log")) == firstPrev && line < 1000) log.WriteClientLine(Line(next()));
  EXPECT_GT(line, before);
  EXPECT_NE(Unicode(LogFile("WYX_Prev.log")).find("line " + std::to_string(before) + pad),
            std::string::npos) << "the third overflow replaces WYX_Prev.log";
  EXPECT_NE(Unicode(LogFile("WYX_First.log")).find("Log Server Started"), std::string::npos);
  log.Close();
}

TEST_F(ServerLogFileTest, LimitWithoutDigitsRollsEveryWrite) {
  Set("MaxLogFileSize", "never");
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  // Rolls the log and opens the new one; the next write moves that file to WYX_Prev.log. Both are
  // read before the log closes, since the end line would roll it once more.
  log.WriteClientLine(Line("one"));
  log.WriteClientLine(Line("two"));
  EXPECT_EQ(Unicode(LogFile("WYX.log")), "two\r\n");
  EXPECT_EQ(Unicode(LogFile("WYX_Prev.log")), "one\r\n");
}

TEST_F(ServerLogFileTest, AnsiLogKeepsCrLfAndEndsBareLineFeeds) {
  Set("LogUnicode", "No");
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  // The lone line feed gains a CR while the CR LF pair keeps its single one.
  log.WriteClientLine(u"a\nb\r\n");
  log.Close();
  std::string bytes = Bytes(LogFile("WYX.log"));
  EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(bytes.find("a\r\nb\r\n"), std::string::npos);
  EXPECT_EQ(bytes.find("\r\r\n"), std::string::npos);
}

TEST_F(ServerLogFileTest, SaveToANewNameStartsAnEmptyLog) {
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  log.WriteClientLine(Line("before the save"));
  EXPECT_TRUE(log.SaveAs(u"saved.log", false));
  EXPECT_NE(Unicode(LogFile("saved.log")).find("before the save"), std::string::npos);
  // Only the byte-order mark: a log started by a save gets no banner.
  EXPECT_EQ(Bytes(LogFile("WYX.log")), "\xFF\xFE");
  EXPECT_TRUE(log.SaveAs(plat::Utf8ToU16(logDir_ + "\\again.log"), false)) << "a full path in LogDir";
  EXPECT_TRUE(Exists(LogFile("again.log")));
}

TEST_F(ServerLogFileTest, SaveOntoAnExistingNameWithoutOverwriteFails) {
  Set("MaxLogFileSize", "2000");
  std::ofstream(LogFile("keep.log")) << "kept";
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  EXPECT_FALSE(log.SaveAs(u"keep.log", false));
  EXPECT_EQ(Bytes(LogFile("keep.log")), "kept");
  EXPECT_NE(Unicode(LogFile("WYX.log")).find("@E Error renaming logfile.  File exists and Overwrite is disabled.\r\n"),
            std::string::npos);
  EXPECT_FALSE(log.SizeChecksEnabled());
  // Each line is 42 units or 84 bytes, so 8400 bytes go in against a limit of 2000.
  for (int i = 0; i < 100; ++i) log.WriteClientLine(Line(std::string(40, 'x')));
  EXPECT_FALSE(Exists(LogFile("WYX_First.log"))) << "no rollover for the rest of the run";
  // A save still works with size checks off, and the log holding the error line replaces the kept
  // file.
  EXPECT_TRUE(log.SaveAs(u"keep.log", true));
  EXPECT_NE(Unicode(LogFile("keep.log")).find("Overwrite is disabled"), std::string::npos);
}

TEST_F(ServerLogFileTest, TargetsOutsideLogDirAreRefused) {
  std::filesystem::create_directory(root_ + "/elsewhere");
  std::ofstream(root_ + "/elsewhere/victim") << "stays";
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  // In order: a climb out of LogDir, a full path elsewhere, a drive letter, a climb behind a
  // folder that does not exist, the live log itself and an empty name.
  const std::u16string targets[] = {u"..\\elsewhere\\victim", plat::Utf8ToU16(root_ + "/elsewhere/victim"),
                                    u"C:\\WYX\\x.log",        u"sub/../../elsewhere/victim",
                                    u"WYX.log",               u""};
  for (const auto& t : targets) {
    // Overwrite is on, so it is the check of the target that has to spare the victim file.
    EXPECT_FALSE(log.SaveAs(t, true)) << plat::U16ToUtf8(t);
  }
  EXPECT_EQ(Bytes(root_ + "/elsewhere/victim"), "stays");
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("@E Error renaming logfile.  '..\\elsewhere\\victim' is not a file in LogDir."), std::string::npos);
  EXPECT_NE(text.find("Log Server Started"), std::string::npos) << "the log went on in the same file";
  // The refusal comes before SaveAndRename, whose failures are what switch the checks off.
  EXPECT_TRUE(log.SizeChecksEnabled());
}

// A line of the server's own that carries a peer's long name is written
// whole, its line end with it: the next line starts a line of its own.
TEST_F(ServerLogFileTest, OwnLinesOfAnyLengthAreWrittenWhole) {
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  // The leading climb gets the name refused for its folder, and the refusal line then carries all
  // 3003 characters.
  const std::string name = "../" + std::string(3000, 'n');
  EXPECT_FALSE(log.SaveAs(plat::Utf8ToU16(name), true));
  log.WriteClientLine(Line("next client line"));
  log.Close();
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("'" + name + "' is not a file in LogDir.\r\nnext client line\r\n"), std::string::npos)
      << text.size() << " characters";
}

// A FIFO in place of WYX.log is refused at once: the server does not wait
// for a reader and never writes to it.
TEST_F(ServerLogFileTest, AFifoInPlaceOfTheLogIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(LogFile("WYX.log").c_str(), 0600), 0);
  CServerLogFile log(LogSettings::Read());
  int reader = -1;
  // Opening a FIFO for writing alone blocks until it has a reader. Should that happen, the last
  // callback opens both ends, which supplies a reader and releases the blocked call, so the test
  // fails instead of hanging.
  EXPECT_FALSE(qeltest::Bounded([&] { return log.Open(); }, "the opening, without a reader of the FIFO",
                                [&] { reader = open(LogFile("WYX.log").c_str(), O_RDWR | O_NONBLOCK); }));
  if (reader >= 0) close(reader);
  struct stat st {};
  ASSERT_EQ(lstat(LogFile("WYX.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// dup returns the lowest free number, so the numbers below it are taken. With the limit set there,
// open descriptors keep working but a new one is refused. The hard limit falls too, so this
// belongs in a child process.
bool SaveWithoutDescriptors(CServerLogFile& log) {
  int lowest = dup(0);
  close(lowest);
  rlimit limit{rlim_t(lowest), rlim_t(lowest)};
  setrlimit(RLIMIT_NOFILE, &limit);
  bool saved = log.SaveAs(u"moved.log", true);
  log.WriteClientLine(u"written after\r\n");
  return saved;
}

// With no descriptor left for the new WYX.log, the save is undone and the
// log goes on in its old file.
TEST_F(ServerLogFileTest, FailedReopenKeepsTheOldFile) {
  CServerLogFile log(LogSettings::Read());
  ASSERT_TRUE(log.Open());
  log.WriteClientLine(Line("written before"));
  // The child takes the lowered limit with it when it ends. Exit code 0 means that the save
  // returned false, and _exit skips destructors, so the child adds no end line.
  EXPECT_EXIT(_exit(SaveWithoutDescriptors(log) ? 1 : 0), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(Exists(LogFile("moved.log")));
  std::string text = Unicode(LogFile("WYX.log"));
  EXPECT_NE(text.find("written before"), std::string::npos);
  EXPECT_NE(text.find("@E Error reopening logfile"), std::string::npos);
  EXPECT_NE(text.find("written after"), std::string::npos);
}

}  // namespace
