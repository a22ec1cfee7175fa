// Field values and recordsets saved to files that scripts name: found as the
// engine's builtins find files, whole or not at all; and the cancel of an
// edit through the export that has no table row.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "calls_fixture.h"
#include "script_files.h"
#include "testing/file_size_limit.h"
#include "testing/waits.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The bytes of a text as the plug-in writes it: UTF-16, low byte first.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char ch : ascii) out += std::string{ch, '\0'};
  return out;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

class DbplugSavedFiles : public DbplugCalls {
 protected:
  // The task's current recordset over rows "first" and "second" of table v,
  // on the first row, open for editing.
  void OpenRows(int task) {
    ASSERT_EQ(Call(task, "ABOpPrv", {u"c", Db("s.db"), u"0"}), "0");
    ASSERT_EQ(Call(task, "ABExec", {u"CREATE TABLE v (id INTEGER PRIMARY KEY, t TEXT)"}), "0");
    ASSERT_EQ(Call(task, "ABExec", {u"INSERT INTO v VALUES (1, 'first'), (2, 'second')"}), "0");
    ASSERT_EQ(Call(task, "ASPrv", {u"rs", u"SELECT id, t FROM v ORDER BY id", u"3", u"3"}), "0");
  }
  // A script's name for a file under the test's folder, with '\' between
  // the components.
  std::u16string ScriptName(const std::string& relative) {
    std::string name = relative;
    std::replace(name.begin(), name.end(), '/', '\\');
    return U(dir_->dir + "\\" + name);
  }
};

TEST_F(DbplugSavedFiles, FieldsAreAppendedToTheFileTheScriptNames) {
  const int task = 600;
  OpenRows(task);
  fs::create_directory(dir_->path("Out"));
  Spit(dir_->path("Out/Field.TXT"), "head");
  EXPECT_EQ(Call(task, "ASSaveField", {ScriptName("out/field.txt"), u"t"}), "0");
  ASSERT_EQ(Call(task, "ASMvNxt"), "0");
  EXPECT_EQ(Call(task, "ASSaveField", {ScriptName("OUT/FIELD.txt"), u"1"}), "0");
  EXPECT_EQ(Slurp(dir_->path("Out/Field.TXT")), "head" + Utf16("first") + Utf16("second"));
  EXPECT_EQ(Call(task, "ASSaveField", {ScriptName("out/New.txt"), u"id"}), "0");
  EXPECT_EQ(Slurp(dir_->path("Out/New.txt")), Utf16("2"));
  EXPECT_EQ(Entries(dir_->path("Out")), (std::set<std::string>{"Field.TXT", "New.txt"}));
  EXPECT_EQ(Call(task, "ASSaveField", {ScriptName("out/field.txt"), u"nosuch"}), "-25");
  EXPECT_EQ(Slurp(dir_->path("Out/Field.TXT")), "head" + Utf16("first") + Utf16("second"));
  Call(task, "AClsAll");
}

TEST_F(DbplugSavedFiles, AFieldThatCannotBeWrittenWholeFailsAndLeavesTheFileAsItWas) {
  const int task = 601;
  OpenRows(task);
  const std::string kept = dir_->path("kept.txt");
  Spit(kept, "0123456789");
  const std::string fifo = dir_->path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::u16string file;
    rlim_t sizeLimit;   // 0: none
  } cases[] = {
      {"a device", u"/dev/full", 0},
      {"a FIFO nobody reads", ScriptName("fifo"), 0},
      {"a folder", ScriptName(""), 0},
      {"a missing folder", ScriptName("nosuch/x.txt"), 0},
      {"the file-size limit inside the text", ScriptName("kept.txt"), 14},
      {"the file-size limit at the file's end", ScriptName("kept.txt"), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t lines = LogLines().size();
    std::string result;
    if (c.sizeLimit) {
      qeltest::FileSizeLimit limit(c.sizeLimit);
      result = Call(task, "ASSaveField", {c.file, u"t"});
    } else {
      result = Call(task, "ASSaveField", {c.file, u"t"});
    }
    EXPECT_EQ(result, "-25");
    std::vector<std::string> log = LogLines();
    EXPECT_TRUE(std::any_of(log.begin() + static_cast<long>(lines), log.end(), [](const std::string& l) {
      return l.find("SaveField") != std::string::npos && l.find("could not be written") != std::string::npos;
    }));
    EXPECT_EQ(Slurp(kept), "0123456789");
  }
  EXPECT_FALSE(fs::exists(dir_->path("nosuch")));
  Call(task, "AClsAll");
}

// Another holder's lock on the file (a region a script locked, another
// appender) is waited for: the append goes on once it is let go, and fails
// with the lock's error, writing nothing, only when it is held past the wait.
TEST_F(DbplugSavedFiles, AnAppendWaitsForAnotherHoldersLockForABoundedTime) {
  const std::string kept = dir_->path("kept.txt");
  Spit(kept, "0123456789");
  const int holder = ::open(kept.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  struct flock region{};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_start = 2;
  region.l_len = 3;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &region), 0);
  std::atomic<int> waits = 0;
  const auto wait = std::chrono::milliseconds(300);
  const auto began = std::chrono::steady_clock::now();
  const auto unlock = [&] {
    region.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &region), 0);
  };
  // An append that never gave up would wait for ever: the lock is let go
  // once the test has failed, so that it returns.
  const auto [appended, error] = qeltest::Bounded(
      [&] {
        errno = 0;
        const bool ok = dbp::AppendWhole(kept, "held", wait, [&] { ++waits; });
        return std::pair(ok, errno);
      },
      "the append's end at its wait of 300 ms for a lock that is held", unlock, wait + qeltest::kWaitBound);
  EXPECT_FALSE(appended);
  EXPECT_EQ(error, EAGAIN);
  EXPECT_GE(std::chrono::steady_clock::now() - began, wait) << "it gave up before its time";
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Slurp(kept), "0123456789");

  waits = 0;
  region.l_type = F_WRLCK;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &region), 0);
  EXPECT_TRUE(dbp::AppendWhole(kept, "free", dbp::kAppendLockWait, [&] {
    ++waits;
    unlock();
  }));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(Slurp(kept), "0123456789free");
  ::close(holder);
}

// Appenders that take turns on one file, each on a description of its own
// (as two processes are), lose nothing and mix no record into another.
TEST_F(DbplugSavedFiles, ManyAppendersToOneFileLoseNothingAndInterleaveNoRecord) {
  const std::string file = dir_->path("many.txt");
  constexpr int kWriters = 4, kRecords = 50;
  constexpr std::size_t kSize = 8000;
  std::vector<std::thread> writers;
  std::vector<int> failed(kWriters, 0);
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRecords; ++r) {
        std::string record(kSize, static_cast<char>('A' + w));
        std::snprintf(record.data(), 8, "%c%05d", 'A' + w, r);
        record[6] = '|';
        if (!dbp::AppendWhole(file, record)) ++failed[static_cast<std::size_t>(w)];
      }
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failed, std::vector<int>(kWriters, 0));
  const std::string all = Slurp(file);
  ASSERT_EQ(all.size(), kWriters * kRecords * kSize);
  std::set<std::string> seen;
  for (std::size_t at = 0; at < all.size(); at += kSize) {
    const std::string record = all.substr(at, kSize);
    const char tag = record[0];
    EXPECT_EQ(record.find_first_not_of(tag, 7), std::string::npos) << "a record mixed with another at " << at;
    seen.insert(record.substr(0, 6));
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRecords)) << "a record is missing or twice";
}

TEST_F(DbplugSavedFiles, ASavedRecordsetReplacesTheFileWholeOrNotAtAll) {
  const int task = 602;
  OpenRows(task);
  fs::create_directory(dir_->path("Out"));
  const std::string saved = dir_->path("Out/Saved.xml");
  Spit(saved, "old");
  {
    qeltest::FileSizeLimit limit(20);
    EXPECT_EQ(Call(task, "ASSave", {ScriptName("out/saved.XML"), u"1"}), "-25");
  }
  EXPECT_EQ(Slurp(saved), "old");
  EXPECT_EQ(Entries(dir_->path("Out")), std::set<std::string>{"Saved.xml"}) << "no temporary is left behind";
  EXPECT_EQ(Call(task, "ASSave", {ScriptName("out/saved.XML"), u"1"}), "0");
  std::string xml = Slurp(saved);
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  EXPECT_NE(xml.find("<v>second</v>"), std::string::npos);
  EXPECT_EQ(Entries(dir_->path("Out")), std::set<std::string>{"Saved.xml"});
  Call(task, "AClsAll");
}

TEST_F(DbplugSavedFiles, CancelUpdateDropsTheEditAsCancelDoes) {
  const int task = 603;
  OpenRows(task);
  ASSERT_EQ(Call(task, "ASPut", {u"t", u"changed"}), "0");
  ASSERT_EQ(Call(task, "ASGet", {u"t"}), "changed");
  ASSERT_EQ(Call(task, "ATrace", {u"1"}), "0");
  std::size_t lines = LogLines().size();
  EXPECT_EQ(Call(task, "ASCancelUpdate"), "0");
  ASSERT_EQ(Call(task, "ATrace", {u"0"}), "0");
  EXPECT_EQ(Call(task, "ASGet", {u"t"}), "first");
  EXPECT_EQ(Call(task, "ASUpd"), "0");
  EXPECT_EQ(Call(task, "ASReq"), "0");
  EXPECT_EQ(Call(task, "ASGet", {u"t"}), "first") << "nothing was written";
  // Its own call line, then that of ASCancel, then the recordset's cancel.
  std::vector<std::string> log = LogLines();
  std::vector<std::string> trace(log.begin() + static_cast<long>(lines), log.end());
  auto at = [&](const std::string& part) {
    return std::find_if(trace.begin(), trace.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
           trace.begin();
  };
  auto own = at("' ASCancelUpdate()"), cancel = at("' ASCancel()"), done = at(".CancelUpdate");
  EXPECT_LT(own, cancel);
  EXPECT_LT(cancel, done);
  EXPECT_LT(done, static_cast<long>(trace.size()));
  EXPECT_EQ(Call(task, "ASCancelUpdate"), "0") << "with no edit pending";
  Call(task, "AClsAll");
}
