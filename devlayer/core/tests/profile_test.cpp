// The profile tree, its store and its two files.
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <algorithm>
#include <sstream>
#include <cstring>
#include <vector>
#include "layer_env.h"
#include "velim/enum_names.h"
#include "testing/waits.h"

extern char** environ;

namespace {

// Marks a number, such as a technology or device number, as a path element. Ids such as
// REGID_DevName go into a path as they are.
int32_t N(int n) { return ProfileNumber(n); }

// A file that can't be opened reads as an empty string, so a comparison with expected contents
// fails instead of throwing.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the function returns. Earlier contents are replaced.
void WriteBytes(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Writes each value as four bytes, lowest first, whatever the host's byte order: 5 becomes 05 00
// 00 00. The unsigned cast keeps the shifts well defined for negative values such as -1.
std::string LE(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

// A 72-byte record: depth, the path padded with zeros, type, value.
std::string Record(std::vector<int32_t> path, int32_t type, int32_t value) {
  // The depth has to be taken before the path is padded to 15 elements. {4, 1002, 7} is written as
  // 3, the three elements and twelve zeros; with type and value that makes 18 numbers of 4 bytes.
  std::string out = LE({static_cast<int32_t>(path.size())});
  path.resize(15, 0);
  for (int32_t e : path) out += LE({e});
  return out + LE({type, value});
}

// A status of -1 covers a program that couldn't be started as well as one that didn't exit
// normally.
struct RunResult {
  int status = -1;
  std::string out;
};

// Runs a program argv-style and collects its standard output.
RunResult RunProgram(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child, standard output becomes the write end of the pipe, and the read end is closed
  // because the child has no use for it.
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The name is looked up in PATH, so a plain "python3" works.
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent has to close its own write end before reading. While it stays open, read would wait
  // for more data even after the child has ended.
  close(fds[1]);
  RunResult r;
  qeltest::Child child(rc == 0 ? pid : -1);
  // A program that neither ends nor closes its output is killed, which ends both.
  qeltest::Bounded(
      [&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
      },
      "the output of " + args.front(), [&] { child.Kill(); });
  close(fds[0]);
  if (rc != 0) return r;
  // The output is read to its end before waiting. The other way round, a child with more output
  // than the pipe holds would block on writing while the parent waited for it to end.
  const std::optional<int> status = child.Wait("the end of " + args.front());
  r.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  return r;
}

// QEL_TEST_SOURCE_DIR must be set, as the result of getenv goes straight into a string.
std::string ReaderScript() {
  return std::string(std::getenv("QEL_TEST_SOURCE_DIR")) + "/tests/tools/profile_reader.py";
}

// Global because the walk's callback receives the profile, the path and the depth but no pointer
// to data of the caller. It isn't locked, so walks that use Collect belong on one thread.
std::vector<std::vector<int>> g_walk;

void Collect(CProfile&, int* const path, int depth) { g_walk.emplace_back(path, path + depth); }

// Reads the entry it is handed, as a walk's callback may.
void Collect2(CProfile& profile, int* const path, int depth) {
  REGTYPE type;
  // The last path element is the id of the value and those before it are its directory. For {4,
  // N(1002), 5, N(3), 9} this changes to the first four elements and asks for the type of 9, all
  // while the walk is still running.
  EXPECT_TRUE(profile.Cd(path, depth - 1));
  EXPECT_TRUE(profile.GetType(path[depth - 1], &type));
}

class Profile : public LayerEnv {
 protected:
  std::string Bin() const { return ProfileDir() + "/Profile.bin"; }
  std::string Str() const { return ProfileDir() + "/Profile.str"; }

  // Writes both files by hand, then attaches a fresh store to them.
  void InstallFiles(const std::string& bin, const std::string& str) {
    // The store is dropped last, so that the next use of a profile reads these files and not what
    // an earlier step left in memory.
    fs::create_directories(ProfileDir());
    WriteBytes(Bin(), bin);
    WriteBytes(Str(), str);
    DestroyProfileStore();
  }

  // Returns the paths in the order of the walk. The same list stays in g_walk until the next walk
  // clears it.
  std::vector<std::vector<int>> Walk(CProfile& p, bool currentDir = false) {
    g_walk.clear();
    EXPECT_TRUE(currentDir ? p.TraverseCurrentDir(&Collect, false) : p.Traverse(&Collect));
    return g_walk;
  }
};

TEST_F(Profile, MissingSettingFailsOncePerObject) {
  // The INI file names a client but has no entry for the profile path, so the store can't find out
  // where its files are.
  WriteIni("[VelimClients]\nvelimclient_errs.dll\n");
  CProfile p;
  EXPECT_FALSE(p.CdRoot());
  EXPECT_EQ(LastError(), 67000);
  EXPECT_NE(LastText().find("The Profile path entry was not found in the 'Velim.INI' file."),
            std::string::npos);
  int v = 0;
  // The call fails again, but this object has already reported the cause, so the count stays at 1.
  // A new object reports it once more.
  EXPECT_FALSE(p.GetInt(REGID_TechCount, &v));
  EXPECT_EQ(Errors(), 1);
  CProfile q;
  EXPECT_FALSE(q.SetInt(REGID_TechCount, 1));
  EXPECT_EQ(Errors(), 2);
}

TEST_F(Profile, CurrentDirectoryLimits) {
  CProfile p;
  // Fourteen levels fill the current directory. The fifteenth is refused and leaves the depth at
  // 14, which still allows a value's id as the fifteenth path element.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(p.CdDown(N(i)));
  EXPECT_FALSE(p.CdDown(N(14)));
  EXPECT_EQ(LastError(), 67018);
  EXPECT_EQ(LastText(), "Velim Resource Manager error:15 excedes Profile depth max of 14");
  int depth = -1, first = -1;
  // A size of 0 just asks for the depth: first keeps its -1.
  EXPECT_TRUE(p.GetCd(&first, 0, &depth));
  EXPECT_EQ(depth, 14);
  EXPECT_EQ(first, -1);
  EXPECT_TRUE(p.SetInt(REGID_DevCount, 5));   // 15 elements
  int v = 0;
  EXPECT_TRUE(p.GetInt(REGID_DevCount, &v));
  EXPECT_EQ(v, 5);

  EXPECT_TRUE(p.CdRoot());
  EXPECT_FALSE(p.CdUp());
  EXPECT_EQ(LastError(), 67019);
  const int fifteen[15] = {};
  EXPECT_TRUE(p.Cd(REGID_Techs, N(1002)));
  EXPECT_FALSE(p.Cd(fifteen, 15));
  EXPECT_EQ(LastError(), 67020);
  int cd[14] = {};
  EXPECT_TRUE(p.GetCd(cd, 14, &depth));   // unchanged by the failed Cd
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(cd[1], N(1002));
}

TEST_F(Profile, MissingValuesReadAsDefaults) {
  CProfile p;
  ASSERT_TRUE(p.Create());
  // The variables start with values other than the defaults, so a getter that returned true
  // without writing would be noticed.
  int i = 9;
  bool b = true;
  char buf[8] = "xyz";
  int needed = 0;
  bool exists = true;
  EXPECT_TRUE(p.GetInt(REGID_TechCount, &i));
  EXPECT_TRUE(p.GetBool(REGID_UnlistenIsSupported, &b));
  EXPECT_TRUE(p.GetStr(REGID_ScanDateTime, buf, sizeof buf, &needed));
  EXPECT_TRUE(p.IdExists(REGID_TechCount, &exists));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(b);
  EXPECT_STREQ(buf, "");
  // An empty string still needs one byte for its terminator.
  EXPECT_EQ(needed, 1);
  EXPECT_FALSE(exists);
  EXPECT_EQ(Errors(), 0);
  REGTYPE t;
  // GetType has no default to offer, so unlike the value getters it fails for a missing id.
  EXPECT_FALSE(p.GetType(REGID_TechCount, &t));
  EXPECT_EQ(LastError(), 292024);
}

TEST_F(Profile, StringsAreCutToTheBuffer) {
  CProfile p;
  ASSERT_TRUE(p.SetStr(REGID_Description, "abcdef"));
  // The text is cut to size - 1 characters, so 4 gives "abc". The needed size is 7 in each case,
  // which lets a caller see that text was lost.
  const struct { int size; const char* text; } kCases[] = {{4, "abc"}, {7, "abcdef"}, {100, "abcdef"}, {1, ""}};
  for (const auto& c : kCases) {
    char buf[100];
    int needed = 0;
    EXPECT_TRUE(p.GetStr(REGID_Description, buf, c.size, &needed));
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(needed, 7);
  }
  char untouched[4] = "zz";
  int needed = 0;
  // A size of 0 leaves no room for a terminator, so the buffer isn't touched and just the needed
  // size comes back.
  EXPECT_TRUE(p.GetStr(REGID_Description, untouched, 0, &needed));
  EXPECT_STREQ(untouched, "zz");
  EXPECT_EQ(needed, 7);
}

TEST_F(Profile, TypeMismatchesAreReported) {
  CProfile p;
  ASSERT_TRUE(p.SetInt(REGID_DevCount, 3));
  ASSERT_TRUE(p.SetBool(REGID_UnlistenIsSupported, true));
  ASSERT_TRUE(p.SetStr(REGID_DevName, "dxxxB1C1"));
  bool b;
  int i;
  char s[8];
  int needed;
  // A stored value isn't converted: reading an Int as Bool, a Str as Int or a Bool as Str fails
  // with a number that belongs to the expected type.
  EXPECT_FALSE(p.GetBool(REGID_DevCount, &b));
  EXPECT_EQ(LastError(), 292029);
  EXPECT_EQ(LastText(), "Velim Resource Manager error:Profile value type should be Bool, but was REGTYPE_Int instead.");
  EXPECT_FALSE(p.GetInt(REGID_DevName, &i));
  EXPECT_EQ(LastError(), 292028);
  EXPECT_FALSE(p.GetStr(REGID_UnlistenIsSupported, s, sizeof s, &needed));
  EXPECT_EQ(LastError(), 292030);
}

TEST_F(Profile, OverwritingChangesTypeAndKeepsOldStrings) {
  CProfile p;
  ASSERT_TRUE(p.SetStr(REGID_Description, "first"));
  ASSERT_TRUE(p.SetStr(REGID_Description, "second"));   // same string slot
  ASSERT_TRUE(p.SetStr(REGID_DevName, "name"));
  ASSERT_TRUE(p.SetInt(REGID_Description, 42));        // Str -> Int
  ASSERT_TRUE(p.SetStr(REGID_Description, "third"));   // Int -> Str, a new slot
  REGTYPE t;
  ASSERT_TRUE(p.GetType(REGID_Description, &t));
  EXPECT_EQ(t, REGTYPE_Str);
  ASSERT_TRUE(p.Save());
  // The string file holds a count, then a length and the characters for each slot, without
  // terminators. "second" took over the slot of "first", "name" got the next one. Changing the
  // entry to Int gave up its slot without removing the text, so "third" became a third string and
  // "second" is still saved.
  EXPECT_EQ(ReadBytes(Str()), LE({3, 6}) + "second" + LE({4}) + "name" + LE({5}) + "third");
}

TEST_F(Profile, OverlongStringIsRefused) {
  CProfile p;
  // 4095 characters is the longest string accepted. One more is refused before an entry is made,
  // so the id doesn't exist afterwards.
  const std::string max(4095, 'x');
  EXPECT_TRUE(p.SetStr(REGID_Description, max.c_str()));
  EXPECT_FALSE(p.SetStr(REGID_DevName, (max + "y").c_str()));
  EXPECT_EQ(LastError(), 292018);
  bool exists = true;
  EXPECT_TRUE(p.IdExists(REGID_DevName, &exists));
  EXPECT_FALSE(exists);
}

TEST_F(Profile, EmptyProfileSavesTwoZeroCounts) {
  CProfile p;
  ASSERT_TRUE(p.Create());
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(ReadBytes(Bin()), LE({0}));
  EXPECT_EQ(ReadBytes(Str()), LE({0}));
  EXPECT_EQ(Errors(), 0);
}

// Small profile written out and listed by the independent reader.
TEST_F(Profile, FilesHoldEntriesInEntryOrder) {
  CTechProfile p;
  // The values are set in a mixed order on purpose, as the expected list below has another one:
  // the root's entries come first, then those of the technologies, then those of the devices, with
  // rising ids inside each group.
  ASSERT_TRUE(p.SetDevStr(TECHTYPE_R4AgTrunk, 3, REGID_Description, "line 3"));
  ASSERT_TRUE(p.SetDevStr(TECHTYPE_R4AgTrunk, 3, REGID_DevName, "dxxxB1C3"));
  ASSERT_TRUE(p.SetTechInt(TECHTYPE_R4AgTrunk, REGID_DevCount, 4));
  ASSERT_TRUE(p.SetDevBool(TECHTYPE_R4AgTrunk, 0, REGID_UnlistenIsSupported, true));
  ASSERT_TRUE(p.SetTechInt(TECHTYPE_SimTrunk, REGID_ResType, RESTYPE_Trunk));
  ASSERT_TRUE(p.CdRoot());
  ASSERT_TRUE(p.SetStr(REGID_ScanDateTime, "12/13/2026 14:00:00"));
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 2));
  ASSERT_TRUE(p.Save());
  const std::string t1001 = std::to_string(N(1001)), t1002 = std::to_string(N(1002));
  const std::string expected =
      "8\tInt\t2\n"
      "14\tStr\t12/13/2026 14:00:00\n"
      "4," + t1001 + ",6\tInt\t1\n"
      "4," + t1002 + ",7\tInt\t4\n"
      "4," + t1002 + ",5," + std::to_string(N(0)) + ",902\tBool\t1\n"
      "4," + t1002 + ",5," + std::to_string(N(3)) + ",1\tStr\tdxxxB1C3\n"
      "4," + t1002 + ",5," + std::to_string(N(3)) + ",9\tStr\tline 3\n";
  const RunResult r = RunProgram({"python3", ReaderScript(), ProfileDir()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  g_walk.clear();
  EXPECT_EQ(Walk(p).size(), 7u);
}

TEST_F(Profile, BoolKeepsOnlyItsFirstByte) {
  // The stored value 0x0101 has the bytes 01 01 00 00. Just the first one is taken over, so the
  // entry reads as true and is saved again as a plain 1.
  InstallFiles(LE({1}) + Record({REGID_UnlistenIsSupported}, REGTYPE_Bool, 0x0101), LE({0}));
  CProfile p;
  bool b = false;
  EXPECT_TRUE(p.GetBool(REGID_UnlistenIsSupported, &b));
  EXPECT_TRUE(b);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(ReadBytes(Bin()), LE({1}) + Record({REGID_UnlistenIsSupported}, REGTYPE_Bool, 1));
}

TEST_F(Profile, UnknownRecordTypesLoadAsUndefined) {
  // Type 9 isn't a known type. The entry survives as Undefined, but its value 1234 is dropped, and
  // saving writes 0 for both type and value.
  InstallFiles(LE({1}) + Record({REGID_DevCount}, 9, 1234), LE({0}));
  CProfile p;
  REGTYPE t = REGTYPE_Int;
  ASSERT_TRUE(p.GetType(REGID_DevCount, &t));
  EXPECT_EQ(t, REGTYPE_Undefined);
  ASSERT_TRUE(p.Save());
  EXPECT_EQ(ReadBytes(Bin()), LE({1}) + Record({REGID_DevCount}, 0, 0));
}

// A profile that cannot be read whole is reported and not used.
TEST_F(Profile, DamagedFilesAreReportedAndNotUsed) {
  // The sound pair of files: an Int of 7 and a Str whose value 0 is the index of "now" in the
  // string file. The cases below damage one of the two.
  const std::string goodBin = LE({2}) + Record({REGID_TechCount}, REGTYPE_Int, 7) +
                              Record({REGID_ScanDateTime}, REGTYPE_Str, 0);
  const std::string goodStr = LE({1, 3}) + "now";
  // The numbers list the expected reports in order, usually the detailed cause followed by the
  // file that failed. Just their count and the last one are checked. The cut at 4 + 72 + 30 bytes
  // leaves the count, one whole record and part of the second. The depth of sixteen is followed by
  // 68 bytes to fill the 72-byte record, so that nothing but the depth is wrong.
  const struct { const char* what; std::string bin, str; std::vector<int> numbers; } kCases[] = {
      {"truncated entries", goodBin.substr(0, 4 + 72 + 30), goodStr, {67025, 67010}},
      {"missing count", std::string(), goodStr, {67025, 67010}},
      {"duplicate", LE({2}) + Record({REGID_TechCount}, 1, 1) + Record({REGID_TechCount}, 1, 2), goodStr,
       {292017, 67010}},
      {"duplicate with bit 31 in the parent",
       LE({2}) + Record({4, N(1002), 7}, 1, 1) + Record({4, 1002, 7}, 1, 2), goodStr, {292017, 67010}},
      {"depth zero", LE({1}) + Record({}, 1, 1), goodStr, {67010}},
      {"depth sixteen", LE({1}) + LE({16}) + std::string(68, '\0'), goodStr, {67010}},
      {"string too long", goodBin, LE({1, 4096}) + std::string(4096, 'x'), {292018, 67011}},
      {"negative string length", goodBin, LE({1, -1}), {292019, 67011}},
      {"truncated string", goodBin, LE({1, 3}) + "no", {67025, 67011}},
      {"string index beyond the strings", goodBin, LE({0}), {292006}},
  };
  for (const auto& c : kCases) {
    InstallFiles(c.bin, c.str);
    // The error count grows over the whole test, so it is cleared for each case.
    probe_->errors = 0;
    std::vector<int> numbers;
    CProfile p;
    int count = -1;
    // The read itself succeeds with the default 0, although several of the damaged files still
    // hold a readable 7 for this id.
    EXPECT_TRUE(p.GetInt(REGID_TechCount, &count)) << c.what;
    EXPECT_EQ(count, 0) << c.what;   // nothing of the damaged profile is used
    EXPECT_EQ(Walk(p).size(), 0u) << c.what;
    EXPECT_EQ(Errors(), static_cast<int>(c.numbers.size())) << c.what;
    EXPECT_EQ(LastError(), c.numbers.back()) << c.what;
  }
}

TEST_F(Profile, MissingFilesAreReported) {
  CProfile p;
  // Missing files are reported when the store is first used, yet the call succeeds and the profile
  // can be worked with.
  ASSERT_TRUE(p.CdRoot());
  EXPECT_EQ(LastError(), 67008);
  EXPECT_NE(LastText().find("Win32:CFileStream::OpenWin32Handle, CreateFile(\""), std::string::npos);
}

TEST_F(Profile, FailedReloadKeepsTheProfileInMemory) {
  CProfile p;
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 3));
  ASSERT_TRUE(p.Save());
  // The count promises five records, but none follow.
  WriteBytes(Bin(), LE({5}));   // damaged on disk
  EXPECT_FALSE(p.Load());
  int v = 0;
  // Load must not give up the old tree until the files have been read whole, or the 3 would be
  // gone here.
  EXPECT_TRUE(p.GetInt(REGID_TechCount, &v));
  EXPECT_EQ(v, 3);
}

TEST_F(Profile, SaveReplacesTheFilesWhole) {
  CProfile p;
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 1));
  ASSERT_TRUE(p.Save());
  ASSERT_TRUE(p.SetStr(REGID_ScanDateTime, "later"));
  ASSERT_TRUE(p.Save());
  std::vector<std::string> names;
  // Exactly these two names may be left, so a leftover temporary file would fail the comparison.
  // They are sorted because the directory is listed in no particular order.
  for (const auto& e : fs::directory_iterator(ProfileDir())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Profile.bin", "Profile.str"}));
  EXPECT_EQ(ReadBytes(Str()), LE({1, 5}) + "later");
  // Create empties the tree in memory and also removes the saved files, so the value can't come
  // back with a later load.
  ASSERT_TRUE(p.Create());
  EXPECT_FALSE(fs::exists(Bin()));
  EXPECT_FALSE(fs::exists(Str()));
  int v = 5;
  EXPECT_TRUE(p.GetInt(REGID_TechCount, &v));
  EXPECT_EQ(v, 0);
}

// A save that cannot replace both files leaves the old ones whole.
TEST_F(Profile, FailedSaveLeavesThePreviousFiles) {
  CProfile p;
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 1));
  ASSERT_TRUE(p.Save());
  const std::string oldBin = ReadBytes(Bin());
  fs::remove(Str());
  fs::create_directory(Str());   // cannot be replaced by a file
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 2));
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(LastError(), 67015);
  // The entry file could have been replaced, since just the string file is blocked. It must still
  // hold the 1, as a new Profile.bin beside an old Profile.str would not match.
  EXPECT_EQ(ReadBytes(Bin()), oldBin);
  int files = 0;
  // Profile.str is a directory now, so Profile.bin is the one regular file expected.
  for (const auto& e : fs::directory_iterator(ProfileDir())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);   // no temporary file left

  // Now the profile directory itself can't be used, which has an error number of its own.
  fs::remove_all(ProfileDir());
  WriteBytes(ProfileDir(), "a file where the directory belongs");
  EXPECT_FALSE(p.Save());
  EXPECT_EQ(LastError(), 67014);
}

TEST_F(Profile, ObjectsShareTheStore) {
  CProfile a, b;
  ASSERT_TRUE(a.SetInt(REGID_TechCount, 11));
  int v = 0;
  EXPECT_TRUE(b.GetInt(REGID_TechCount, &v));
  EXPECT_EQ(v, 11);
  // b reads the value straight from the shared tree: nothing reaches the disk before Save, and
  // either object may save what the other has set.
  EXPECT_FALSE(fs::exists(Bin()));
  ASSERT_TRUE(b.Save());
  EXPECT_TRUE(fs::exists(Bin()));
}

TEST_F(Profile, UseAfterTheStoreIsFreedLoadsTheFilesAgain) {
  CProfile p;
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 4));
  ASSERT_TRUE(p.Save());
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 5));   // never saved
  DestroyProfileStore();
  int v = 0;
  // The object p outlives the store it used. Its next call attaches to a new store loaded from the
  // files, so the saved 4 returns and the 5 is lost.
  EXPECT_TRUE(p.GetInt(REGID_TechCount, &v));
  EXPECT_EQ(v, 4);
}

// Objects on several threads write and walk the one store at once.
TEST_F(Profile, ThreadsShareTheStoreSafely) {
  // Creates an empty profile before the threads start, so that they find a store in place and no
  // missing files are reported.
  ASSERT_TRUE(CProfile().Create());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Each thread has its own object, as the current directory belongs to the object, and writes
      // to its own device t, so the final values can be predicted.
      CTechProfile p;
      for (int i = 0; i < 200; ++i) {
        p.SetDevStr(TECHTYPE_SimMedia, t, REGID_Description, ("d" + std::to_string(i)).c_str());
        p.SetDevInt(TECHTYPE_SimMedia, t, static_cast<REGID>(REGID_DriverVersionMajor + i % 6), i);
        // Collect2 is used because Collect would have all threads write to the unlocked g_walk.
        if (i % 50 == 0) p.Traverse(&Collect2);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  CTechProfile p;
  char buf[8];
  int needed = 0;
  for (int t = 0; t < 4; ++t) {
    EXPECT_TRUE(p.GetDevStr(TECHTYPE_SimMedia, t, REGID_Description, buf, sizeof buf, &needed));
    EXPECT_STREQ(buf, "d199");
  }
  // i % 6 spreads the numbers over six ids, which with the description makes seven entries for
  // each of the four devices. A lost or doubled entry would change the total of 28.
  EXPECT_EQ(Walk(p).size(), 4u * 7u);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(Profile, WalksRestoreTheCurrentDirectory) {
  CTechProfile p;
  ASSERT_TRUE(p.SetDevInt(TECHTYPE_R4DxMedia, 0, REGID_BoardIndex, 1));
  ASSERT_TRUE(p.SetDevInt(TECHTYPE_R4DxMedia, 1, REGID_BoardIndex, 1));
  ASSERT_TRUE(p.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, 2));
  ASSERT_TRUE(p.SetTechInt(TECHTYPE_R4FxFax, REGID_DevCount, 0));
  ASSERT_TRUE(p.CdRoot());
  ASSERT_TRUE(p.SetInt(REGID_TechCount, 2));
  ASSERT_TRUE(p.CdDev(TECHTYPE_R4DxMedia, 1));
  // The full walk has to put the current directory back to device 1, or the next line would list
  // something else.
  EXPECT_EQ(Walk(p).size(), 5u);
  // A walk of the current directory stays below it but still hands over paths counted from the
  // root.
  EXPECT_EQ(Walk(p, true), (std::vector<std::vector<int>>{{4, N(2002), 5, N(1), REGID_BoardIndex}}));
  ASSERT_TRUE(p.CdTech(TECHTYPE_R4DxMedia));
  // The technology's own DevCount and the BoardIndex of its two devices.
  EXPECT_EQ(Walk(p, true).size(), 3u);
}

TEST_F(Profile, TechProfilePathsAndAppendedLists) {
  CTechProfile p;
  ASSERT_TRUE(p.SetDevStr(TECHTYPE_R4AgTrunk, 3, REGID_DevName, "dxxxB1C4"));
  // Setting the same parameter again appends a list entry instead of replacing the last one. The
  // three calls store 10, 11 and 12, and the string makes the count 4.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(p.SetDevAutoOpenInt(TECHTYPE_R4AgTrunk, 3, REGID_RingsBeforeAnswer, 10 + i));
  ASSERT_TRUE(p.SetDevAutoOpenStr(TECHTYPE_R4AgTrunk, 3, REGID_R4DxSetParm, "x"));
  ASSERT_TRUE(p.SetDevMulticastGroup(TECHTYPE_R4AgTrunk, 3, "group", "hotswap"));
  int cd[14], depth = 0;
  ASSERT_TRUE(p.GetCd(cd, 14, &depth));
  // After adding to the lists the current directory is that of the device, not that of the list
  // entry just written.
  EXPECT_EQ(std::vector<int>(cd, cd + depth), (std::vector<int>{4, N(1002), 5, N(3)}));
  int count = 0, type = 0, value = 0;
  EXPECT_TRUE(p.GetDevInt(TECHTYPE_R4AgTrunk, 3, REGID_AutoOpenParamCount, &count));
  EXPECT_EQ(count, 4);
  // Entry 2 is the third one appended, hence the value 12.
  ASSERT_TRUE(p.Cd(4, N(1002), 5, N(3), REGID_AutoOpenParams, N(2)));
  EXPECT_TRUE(p.GetInt(REGID_AutoOpenParamIntValue, &value));
  EXPECT_TRUE(p.GetInt(REGID_AutoOpenParamDataType, &type));
  EXPECT_EQ(value, 12);
  EXPECT_EQ(type, REGTYPE_Int);
  ASSERT_TRUE(p.Cd(4, N(1002), 5, N(3), REGID_MulticastGroups, N(0)));
  char buf[16];
  int needed = 0;
  EXPECT_TRUE(p.GetStr(REGID_MulticastGroupInterest, buf, sizeof buf, &needed));
  EXPECT_STREQ(buf, "hotswap");
  g_walk.clear();
  Walk(p);
  // The last element, 1, is the id of the device name.
  EXPECT_NE(std::find(g_walk.begin(), g_walk.end(), std::vector<int>{4, N(1002), 5, N(3), 1}), g_walk.end());
}

TEST_F(Profile, ValueFunctionsCheckTheBufferSize) {
  CProfile p;
  ASSERT_TRUE(p.SetStr(REGID_ScanDateTime, "12/13/2026 14:00:00"));
  ASSERT_TRUE(p.Cd(REGID_Tones, N(2)));
  ASSERT_TRUE(p.SetStr(REGID_ToneName, "busy"));
  ASSERT_TRUE(p.SetBool(REGID_ToneIsBuffered, true));
  ASSERT_TRUE(p.SetInt(REGID_ToneFreq1, 480));
  char buf[32];
  int needed = 0;
  // The text has 19 characters and needs 20 bytes with its terminator. These functions want the
  // needed size to be below the buffer size, so 20 is refused and 21 accepted. "busy" needs 5 and
  // in the same way passes with 6.
  EXPECT_FALSE(GetProfileRootStr(REGID_ScanDateTime, buf, 20, &needed));
  EXPECT_EQ(LastError(), 207003);
  EXPECT_EQ(LastText(), "Velim Resource Manager error:The value for ScanDateTime in the Velim Profile is "
                        "too large. Less than 20 bytes are expected.");
  EXPECT_TRUE(GetProfileRootStr(REGID_ScanDateTime, buf, 21, &needed));
  EXPECT_EQ(needed, 20);
  EXPECT_FALSE(GetProfileListStr(REGID_Tones, 2, REGID_ToneName, buf, 5, &needed));
  EXPECT_EQ(LastError(), 207004);
  EXPECT_TRUE(GetProfileListStr(REGID_Tones, 2, REGID_ToneName, buf, 6, &needed));
  EXPECT_STREQ(buf, "busy");
  bool b = false;
  int v = 0;
  EXPECT_TRUE(GetProfileListBool(REGID_Tones, 2, REGID_ToneIsBuffered, &b));
  EXPECT_TRUE(GetProfileListInt(REGID_Tones, 2, REGID_ToneFreq1, &v));
  EXPECT_TRUE(b);
  EXPECT_EQ(v, 480);
  EXPECT_TRUE(GetProfileRootInt(REGID_TechCount, &v));
  EXPECT_EQ(v, 0);
}

// 1,000 entries through the tree, saved, then read back by a fresh process
// and by the independent reader.
TEST_F(Profile, ThousandEntriesSurviveAFreshProcess) {
  const TECHTYPE kTechs[] = {TECHTYPE_R4AgTrunk, TECHTYPE_R4DxMedia, TECHTYPE_R4FxFax,
                             TECHTYPE_SimTrunk, TECHTYPE_R4DcbConf};
  const REGID kIds[] = {REGID_DevName, REGID_Description, REGID_BoardIndex, REGID_SubDevIndex,
                        REGID_ListenType, REGID_ListenBusType, REGID_UnlistenIsSupported,
                        REGID_ScBusTransmitSlot, REGID_R4DxSetParm, REGID_R4CnfConfOpenTimeout};
  std::vector<std::string> expected;
  CTechProfile p;
  ASSERT_TRUE(p.Create());
  for (int i = 0; i < 1000; ++i) {
    // The three indexes together give each i its own path: 5 technologies times 20 devices make
    // 100 combinations, and i / 100 moves on to the next id. For i = 237 that is technology 2,
    // device 47 % 20 = 7 and id 2 of the tables.
    const TECHTYPE tech = kTechs[i % 5];
    const int dev = (i / 5) % 20;
    const REGID id = kIds[i / 100];
    std::string path = "4," + std::to_string(N(tech)) + ",5," + std::to_string(N(dev)) + "," +
                       std::to_string(id);
    if (i % 3 == 0) {
      // Runs from -3000000 at i = 0 to 4911081 at i = 999, so both signs go through the files.
      ASSERT_TRUE(p.SetDevInt(tech, dev, id, i * 7919 - 3000000));
      expected.push_back(path + "\tInt\t" + std::to_string(i * 7919 - 3000000));
    } else if (i % 3 == 1) {
      ASSERT_TRUE(p.SetDevBool(tech, dev, id, i % 2 == 0));
      expected.push_back(path + "\tBool\t" + (i % 2 == 0 ? "1" : "0"));
    } else {
      // The third and sixth entries try the limits of a string: the empty one and the longest one
      // accepted.
      const std::string text = i == 2 ? "" : i == 5 ? std::string(4095, 'z') : "text " + std::to_string(i);
      ASSERT_TRUE(p.SetDevStr(tech, dev, id, text.c_str()));
      expected.push_back(path + "\tStr\t" + text);
    }
  }
  ASSERT_TRUE(p.Save());
  // Sorted as text, which isn't the order of the entries in the file. The contents are therefore
  // compared as sorted lines, while the order is checked by comparing the two programs' output.
  std::sort(expected.begin(), expected.end());

  // The helper is a separate process and can't see the tree in this one's memory, so what it
  // prints must come from the saved files.
  const RunResult dump = RunProgram({std::string(std::getenv("QEL_TEST_HELPERS")) + "/velim_helper_profile_dump"});
  EXPECT_EQ(dump.status, 0);
  const RunResult reader = RunProgram({"python3", ReaderScript(), ProfileDir()});
  EXPECT_EQ(reader.status, 0);
  EXPECT_EQ(dump.out, reader.out);   // same entries in the same order
  std::vector<std::string> lines;
  std::istringstream in(reader.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
