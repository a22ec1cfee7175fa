// PART.PAR decoding, program names to partitions, search paths and the
// host-lock password hash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "partition.h"
#include "platform/ini.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds PART.PAR images byte by byte, parses them with partition_parse and looks program names up
// in the result with partition_find. put16 appends each word low byte first, and part_file uses it
// for the header, the partition records and the name offsets. The search path tests call the
// lookup functions directly, then run a whole engine on the same kind of list. The password test
// works in this process, and each of its steps builds on the one before.
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A partition claims nameCount consecutive entries of the shared name table, starting at
// firstName. With {4000, 2, 0, 2} and {8000, 1, 2, 1} the first takes names 0 and 1, the second
// name 2.
struct PartSpec {
  unsigned codeBytes, tasks, firstName, nameCount;
};

// A PART.PAR image: the partitions, then the names in table order.
Bytes part_file(const std::vector<PartSpec>& parts, const std::vector<std::string>& names, unsigned total,
                unsigned magic = 0x5050) {
  Bytes b;
  put16(b, magic);
  put16(b, static_cast<unsigned>(parts.size()));
  put16(b, static_cast<unsigned>(names.size()));
  put16(b, total);
  put16(b, 0);
  put16(b, 0);
  for (const PartSpec& p : parts) {
    // Seven words and one byte make a record of 15 bytes, after a header of 12. The test that
    // damages a name offset computes its position from these sizes, so a change here must be
    // carried there.
    for (unsigned v : {200u, 300u, 100u, p.codeBytes, p.nameCount, p.tasks, p.firstName}) put16(b, v);
    b.push_back(0);
  }
  // Offsets count from the start of the string area and include each terminating zero: "ivr",
  // "Menu" and "*" get 0, 4 and 9.
  unsigned offset = 0;
  for (const std::string& n : names) {
    put16(b, offset);
    offset += static_cast<unsigned>(n.size() + 1);
  }
  for (const std::string& n : names) {
    b.insert(b.end(), n.begin(), n.end());
    b.push_back(0);
  }
  return b;
}

}  // namespace

TEST(Partitions, FilesAreCheckedAsTheyAreRead) {
  Bytes good = part_file({{4000, 2, 0, 2}, {8000, 1, 2, 1}}, {"ivr", "Menu", "*"}, 3);
  // The two records end at byte 42, where the first name offset lies. FF 7F reads as 0x7FFF, far
  // beyond the 11 bytes of strings.
  Bytes badOffset = good;
  badOffset[12 + 2 * 15] = 0xFF;
  badOffset[12 + 2 * 15 + 1] = 0x7F;
  Bytes longName = part_file({{4000, 1, 0, 1}}, {std::string(300, 'x')}, 1);
  struct Case {
    const char* what;
    Bytes file;
    int maxTasks;
    const char* error;
  } cases[] = {
      {"a good file", good, 10, ""},
      {"a short header", Bytes(good.begin(), good.begin() + 8), 10, "OS error 38 reading PART.PAR header"},
      {"a wrong magic", part_file({}, {}, 0, 0x4242), 10, "Invalid PART.PAR file (magic)"},
      {"128 partitions", part_file(std::vector<PartSpec>(128, {1, 0, 0, 0}), {}, 0), 10,
       "PART.PAR: Too many partitions"},
      {"more task slots than tasks", good, 2, "PART.PAR requests too many task slots"},
      {"a name outside the string area", badOffset, 10, "PART.PAR invalid (name index=0)"},
      {"a name over 260 characters", longName, 10, "PART.PAR invalid (strlen)"},
  };
  for (const Case& c : cases) {
    PartitionImage image;
    std::string error;
    bool ok = partition_parse(c.file, c.maxTasks, &image, &error);
    // An empty error text marks the case that must parse.
    EXPECT_EQ(ok, *c.error == 0) << c.what;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

TEST(Partitions, NamesFindTheirPartitionInUpperCaseAndStarTakesTheRest) {
  PartitionImage image;
  std::string error;
  ASSERT_TRUE(partition_parse(part_file({{4000, 2, 0, 2}, {8000, 1, 2, 1}}, {"ivr", "Menu", "*"}, 3), 10, &image,
                              &error))
      << error;
  struct Case {
    const char16_t* program;
    int partition;
  } cases[] = {{u"IVR", 0}, {u"menu", 0}, {u"OTHER", 1}, {u"ivr2", 1}};
  // "menu" finds the stored "Menu", so case does not count, while "ivr2" falls to the star because
  // a longer name does not match "ivr".
  for (const Case& c : cases) EXPECT_EQ(partition_find(image, c.program), c.partition);
  PartitionImage without;
  ASSERT_TRUE(partition_parse(part_file({{4000, 1, 0, 1}}, {"ivr"}, 1), 10, &without, &error));
  EXPECT_EQ(partition_find(without, u"OTHER"), kNoPartition);
}

// The result is 1 for a found file and -2 otherwise. An empty entry or a missing directory does
// not end the search, and a name that carries its own directory is found although the list leads
// nowhere.
TEST(SearchPaths, RelativeNamesAreTriedInEachDirectoryInOrder) {
  RunDir d;
  for (const char* dir : {"one", "two"}) std::filesystem::create_directory(d.path(dir));
  d.write("one/a.kx", "1");
  d.write("two/a.kx", "2");
  d.write("two/b.kx", "2");
  std::string one = d.path("one"), two = d.path("two"), none = d.path("none");
  struct Case {
    std::string list, name;
    int result;
    std::string found;
  } cases[] = {
      {one + ";;" + two, "b.kx", 1, two + "/b.kx"},
      {one + ";" + two, "a.kx", 1, one + "/a.kx"},
      {none + ";" + two, "a.kx", 1, two + "/a.kx"},
      {one + ";" + two, "B.KX", 1, two + "/b.kx"},
      {one, "c.kx", -2, ""},
      {none, two + "/b.kx", 1, two + "/b.kx"},
      {one, std::string(300, 'n'), -2, ""},
  };
  for (const Case& c : cases) {
    std::string found;
    EXPECT_EQ(search_path_find(c.list, c.name, &found), c.result) << c.list << " " << c.name;
    if (c.result == 1) {
      EXPECT_EQ(found, c.found);
    }
  }
  // An empty list means the current directory, whereas empty entries beside real ones are dropped.
  EXPECT_EQ(search_dirs(""), std::vector<std::string>{"."});
  EXPECT_EQ(search_dirs("a;;b;"), (std::vector<std::string>{"a", "b"}));
}

TEST(SearchPaths, ProgramsAreFoundAlongTheKXSearchPath) {
  RunDir d;
  std::filesystem::create_directory(d.path("progs"));
  d.write("build.pym", "");
  std::filesystem::rename(d.compile("hello", "program pymlog(\"hello ran\"); endprogram\n", "build.pym"),
                          d.path("progs/hello.kx"));
  struct Case {
    std::string program, searchPath;
    bool found;
  } cases[] = {
      {"hello", "absent;;progs", true},
      {"HELLO.KX", "progs", true},
      {"hello", "absent", false},
      {"hello", "", false},
      {"./progs/hello.kx", "absent", true},
  };
  for (const Case& c : cases) {
    d.write("app.pym", "[AutoStart]\nKXProgram1=" + c.program + "\n[GUI]\nStopIfNoTasks=1\n[SearchPaths]\nKX=" +
                           c.searchPath + "\n");
    // Each case must be judged by its own run, so lines of the previous one may not remain.
    std::filesystem::remove(d.path("QEL.log"));
    EXPECT_EQ(d.run(testhost_path(), {"app.pym"}), c.found ? 0 : 1) << c.program << " in " << c.searchPath;
    std::string log = d.log();
    EXPECT_EQ(log.find("hello ran") != std::string::npos, c.found) << log;
    EXPECT_EQ(log.find("665 Program file not found") != std::string::npos, !c.found) << log;
  }
}

TEST(HostLock, ThePasswordIsKeptAsASaltedHash) {
  RunDir d;
  // The password functions run in this process, so the folder is set in its own environment, not
  // in that of a started engine.
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  EXPECT_FALSE(password_is_set());
  EXPECT_TRUE(password_verify(""));
  ASSERT_TRUE(password_store("s3cret"));
  std::string first = plat::IniGet(d.win + "/XBUGFIX.INI", "CodePage", "USEnglish");
  EXPECT_EQ(first.find("s3cret"), std::string::npos);
  EXPECT_EQ(plat::IniGet(d.win + "/XBUGFIX.INI", "CodePage", "CharSet"), "2F3");
  EXPECT_EQ(plat::IniGet(d.win + "/XBUGFIX.INI", "CodePage", "PipelineDelay"), "2");
  struct Case {
    const char* given;
    bool right;
  } cases[] = {{"s3cret", true}, {"S3CRET", false}, {"s3cre", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(password_verify(c.given), c.right) << c.given;
  // Storing the same password again must give a different text, which shows that the salt is not
  // derived from the password.
  ASSERT_TRUE(password_store("s3cret"));
  EXPECT_NE(plat::IniGet(d.win + "/XBUGFIX.INI", "CodePage", "USEnglish"), first) << "salted";
  ASSERT_TRUE(password_store(""));
  EXPECT_FALSE(password_is_set());
}
