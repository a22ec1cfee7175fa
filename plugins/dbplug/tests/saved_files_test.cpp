// Field values and recordsets saved to files that scripts name: found as the
// engine's builtins find files, whole or not at all; and the cancel of an
// edit through the export that has no table row.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "calls_fixture.h"
#include "testing/file_size_limit.h"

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
  struct Case {
    const char* what;
    std::u16string file;
    rlim_t sizeLimit;   // 0: none
    bool locked;        // another holder has locked a region of the file
  } cases[] = {
      {"a full disk", u"/dev/full", 0, false},
      {"a missing folder", ScriptName("nosuch/x.txt"), 0, false},
      {"the file-size limit inside the text", ScriptName("kept.txt"), 14, false},
      {"the file-size limit at the file's end", ScriptName("kept.txt"), 10, false},
      {"a region locked by another holder", ScriptName("kept.txt"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t lines = LogLines().size();
    std::string result;
    if (c.sizeLimit) {
      qeltest::FileSizeLimit limit(c.sizeLimit);
      result = Call(task, "ASSaveField", {c.file, u"t"});
    } else if (c.locked) {
      int fd = ::open(kept.c_str(), O_RDWR | O_CLOEXEC);
      struct flock l{};
      l.l_type = F_WRLCK;
      l.l_whence = SEEK_SET;
      l.l_start = 2;
      l.l_len = 3;
      ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
      result = Call(task, "ASSaveField", {c.file, u"t"});
      ::close(fd);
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
