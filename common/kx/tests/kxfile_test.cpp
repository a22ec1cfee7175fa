/*
 * Checks CKxFile from both sides: programs are written to disk with Create, section calls and
 * Close, then opened again and compared, while damaged images go straight from memory into
 * OpenImage. The writer takes sections in file order, so the order of calls in these tests matters
 * as much as their arguments. The disk tests share a fixture that gives each test its own
 * directory, which also lets them check which files a failed or abandoned write leaves behind.
 * Expected offsets and sizes are worked out from the section sizes, so a change to the file layout
 * shows up here as a wrong number.
 */
#include "kx/instruction.h"
#include "kx/kxfile.h"
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Each test gets a new fixture object and with it a fresh directory, so tests may reuse file names
// and may count every file they find in dir_.
class KxFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kxfile_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // Reads the whole file in binary mode. A file that cannot be opened gives an empty vector, which
  // the size assertions of the callers then catch.
  static std::vector<std::uint8_t> Load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

// push "ab"; line 7; jump -3 (to the line mark); endf; endfile
const std::vector<std::uint8_t> kCode = {1, 'a', 0, 'b', 0, 0, 0, 49, 7, 0, 0, 0,
                                         27, 0xFB, 0xFF, 37, 51};

// Fills the GUID with consecutive bytes, so that each position is recognisable after reading:
// GuidOf(1) holds 1 to 16 and GuidOf(40) holds 40 to 55.
kx::Guid GuidOf(std::uint8_t first) {
  kx::Guid g{};
  for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<std::uint8_t>(first + i);
  return g;
}

// Writes a program that uses every section.
void WriteFull(CKxFile& kx, const std::string& path) {
  // A failing ASSERT returns from this helper only; the calling test carries on and fails later at
  // its own checks.
  ASSERT_TRUE(kx.Create(path)) << kx.GetLastErrorText();
  kx::KxHeader h;
  h.stackDepth = 100;
  h.stackStringSize = 4000;
  h.dataSize = 22 + 2 * 2 * 71;
  h.arrayElemsLow = 71;
  h.onSignal = 15;
  h.longestString = 127;
  // The reader must report 2 variables, from the two AddVar calls below, and not this 99.
  h.nrVars = 99;  // maintained by the Add methods, ignored here
  ASSERT_TRUE(kx.SetHeaderFields(h));
  ASSERT_TRUE(kx.AddVar(10));
  ASSERT_TRUE(kx.AddVar(300));
  ASSERT_TRUE(kx.AddArray(1, 0, 70));
  // The code goes in as two blocks, split after the 7-byte push, to show that successive blocks
  // are joined into one code section.
  ASSERT_TRUE(kx.AppendCodeBlock(kCode.data(), 7));
  ASSERT_TRUE(kx.AppendCodeBlock(kCode.data() + 7, kCode.size() - 7));
  ASSERT_TRUE(kx.AddLib(kx::MakeLibEntry(u"plugone", u"1.2.3")));
  // This must come before the symbol entries that follow: without a current directory they are
  // refused.
  ASSERT_TRUE(kx.SetCurrDir(u"/home/prog"));
  ASSERT_TRUE(kx.AddVarInfo(u"count", 0, 10, 0));
  ASSERT_TRUE(kx.AddVarInfo(u"name", 1, 300, 1));
  ASSERT_TRUE(kx.AddArrayInfo(u"table", 0, 1, 0, 70, 0));
  ASSERT_TRUE(kx.AddFuncInfo(u"program", 0, 0, 0, 0, 1));
  ASSERT_TRUE(kx.AddFuncInfo(u"onsignal", 1, 15, 0, 0, 9));
  ASSERT_TRUE(kx.AddFileInfo(u"main.ks", 0));
  // The name has 20 characters and does not fit the object entry. The reader must get back its
  // first 13 characters and two dots, 15 in all.
  ASSERT_TRUE(kx.AddObject(kx::MakeObject(u"AVeryLongObjectName1", GuidOf(1), true, GuidOf(40))));
  ASSERT_TRUE(kx.AddObject(kx::MakeObject(u"obj", GuidOf(2), false, kx::Guid{})));
  ASSERT_TRUE(kx.AddEvent(0, 2, 0x10, 15));
  ASSERT_TRUE(kx.Close()) << kx.GetLastErrorText();
}

TEST_F(KxFileTest, RoundTripOfEverySection) {
  CKxFile w;
  WriteFull(w, Path("full.kx"));
  EXPECT_FALSE(w.IsOpen());
  auto bytes = Load(Path("full.kx"));
  // The symbol table follows header, variables, array, code and library: 48 + 4 + 5 + 17 + 48 =
  // 122. A variable takes 2 bytes, an array 5 and a library 48.
  const std::size_t sym = 48 + 4 + 5 + kCode.size() + 48;
  // Characters of each string with its NUL, in the order written and two bytes per character:
  // "/home/prog" counts 11, "count" 6, and so on to 53, which makes 106 bytes.
  const std::size_t strBytes = 2 * (11 + 6 + 5 + 6 + 8 + 9 + 8);
  // A 48-byte header, the strings, then entries of 10 bytes per variable, 14 per array, 18 per
  // function and 6 per source file: 48 + 106 + 20 + 14 + 36 + 6 = 230.
  const std::size_t symSize = 48 + strBytes + 2 * 10 + 14 + 2 * 18 + 6;
  // The object table adds a 12-byte header, two objects of 66 bytes and one event of 12, so the
  // whole file has 122 + 230 + 156 = 508 bytes.
  ASSERT_EQ(bytes.size(), sym + symSize + 12 + 2 * 66 + 12);

  CKxFile r;
  ASSERT_TRUE(r.Open(Path("full.kx"))) << r.GetLastErrorText();
  EXPECT_EQ(r.GetRawDataSize(), bytes.size());
  const kx::KxHeader h = r.GetHeader();
  EXPECT_EQ(h.magic, 0x0144);
  EXPECT_EQ(h.version, 0x0200);
  EXPECT_EQ(h.stackDepth, 100);
  EXPECT_EQ(h.stackStringSize, 4000u);
  EXPECT_EQ(h.dataSize, 22u + 2 * 2 * 71);
  EXPECT_EQ(h.arrayElemsLow, 71);
  EXPECT_EQ(h.onSignal, 15u);
  EXPECT_EQ(h.longestString, 127u);
  EXPECT_EQ(h.nrVars, 2);
  EXPECT_EQ(h.nrArrays, 1);
  EXPECT_EQ(h.nrLibs, 1);
  EXPECT_EQ(h.symTabOffset, sym);
  EXPECT_EQ(h.objTabOffset, sym + symSize);
  ASSERT_EQ(r.VarCount(), 2);
  EXPECT_EQ(r.VarSize(0), 10);
  EXPECT_EQ(r.VarSize(1), 300);
  // An index past the last variable yields size 0 instead of failing.
  EXPECT_EQ(r.VarSize(2), 0);
  ASSERT_TRUE(r.ArrayDesc(0));
  EXPECT_EQ(r.ArrayDesc(0)->elemSize, 1);
  EXPECT_EQ(r.ArrayDesc(0)->lower, 0);
  EXPECT_EQ(r.ArrayDesc(0)->upper, 70);
  EXPECT_FALSE(r.ArrayDesc(1));
  ASSERT_EQ(r.CodeSize(), kCode.size());
  EXPECT_EQ(std::memcmp(r.Code(), kCode.data(), kCode.size()), 0);
  EXPECT_EQ(r.LibName(0), u"plugone");
  EXPECT_EQ(r.LibVersion(0), u"1.2.3");

  const auto s = r.SymTab();
  ASSERT_TRUE(s);
  // The table positions are offsets from the start of the file, not from the start of the symbol
  // table, and the tables follow one another without gaps.
  EXPECT_EQ(s->posStrTable, sym + 48);
  EXPECT_EQ(s->cbStrTable, strBytes);
  EXPECT_EQ(s->posVarTable, sym + 48 + strBytes);
  EXPECT_EQ(s->posArrayTable, s->posVarTable + 20);
  EXPECT_EQ(s->posFuncTable, s->posArrayTable + 14);
  EXPECT_EQ(s->posSrcFileTable, s->posFuncTable + 36);
  EXPECT_EQ(r.GetCurrDir(), u"/home/prog");
  EXPECT_EQ(r.SymbolName(r.VarInfo(1)->name), u"name");
  EXPECT_EQ(r.VarInfo(1)->size, 300);
  EXPECT_EQ(r.VarInfo(1)->func, 1);
  EXPECT_EQ(r.SymbolName(r.ArrayInfo(0)->name), u"table");
  EXPECT_EQ(r.ArrayInfo(0)->upper, 70);
  EXPECT_EQ(r.SymbolName(r.FuncInfo(1)->name), u"onsignal");
  EXPECT_EQ(r.FuncInfo(1)->offset, 15u);
  EXPECT_EQ(r.FuncInfo(1)->line, 9u);
  EXPECT_EQ(r.SymbolName(r.FileInfo(0)->name), u"main.ks");
  EXPECT_FALSE(r.FileInfo(1));

  ASSERT_EQ(r.ObjectCount(), 2);
  EXPECT_EQ(r.ObjectName(0), u"AVeryLongObje..");
  EXPECT_EQ(r.ObjectName(1), u"obj");
  EXPECT_EQ(r.Object(0)->clsid[0], 1);
  EXPECT_EQ(r.Object(0)->hasEvents, 1);
  // GuidOf(40) ends in 40 + 15 = 55, so this checks that the last byte of the entry's second GUID
  // is in place.
  EXPECT_EQ(r.Object(0)->eventIid[15], 55);
  ASSERT_EQ(r.EventCount(), 1);
  EXPECT_EQ(r.Event(0)->object, 0);
  EXPECT_EQ(r.Event(0)->args, 2);
  EXPECT_EQ(r.Event(0)->dispid, 0x10u);
  EXPECT_EQ(r.Event(0)->offset, 15u);
}

TEST_F(KxFileTest, MinimalProgramIsHeaderPlusCode) {
  CKxFile w;
  ASSERT_TRUE(w.Create(Path("min.kx")));
  const std::uint8_t code[] = {37, 51};
  ASSERT_TRUE(w.AppendCodeBlock(code, 2));
  ASSERT_TRUE(w.Close());
  auto bytes = Load(Path("min.kx"));
  ASSERT_EQ(bytes.size(), 50u);
  // Offsets 31 and 35 of the header hold the positions of the symbol table and the object table.
  // Zero means that the table is absent, which the reader reports below as empty results.
  EXPECT_EQ(kx::ReadU32(bytes.data() + 31), 0u);
  EXPECT_EQ(kx::ReadU32(bytes.data() + 35), 0u);
  CKxFile r;
  ASSERT_TRUE(r.Open(Path("min.kx"))) << r.GetLastErrorText();
  EXPECT_FALSE(r.SymTab());
  EXPECT_FALSE(r.ObjTab());
  EXPECT_FALSE(r.Event(0));
  EXPECT_FALSE(r.VarInfo(0));
}

TEST_F(KxFileTest, GrowsPastOneMegabyte) {
  CKxFile w;
  ASSERT_TRUE(w.Create(Path("big.kx")));
  // Five blocks of 0x40000 bytes make 1310720 bytes, more than the 1048576 of one megabyte, so the
  // image has to grow while code is being appended.
  std::vector<std::uint8_t> block(0x40000, 34);  // pop
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.AppendCodeBlock(block.data(), block.size()));
  // Variables lie before the code in the file, so none can be added once code has been written.
  // The refusal must not spoil the writer: the calls after it still succeed and Close produces a
  // readable program.
  ASSERT_TRUE(w.AddVar(5) == false);  // sections in file order only
  EXPECT_STREQ(w.GetLastErrorText(), "AddVar: Write Error");
  ASSERT_TRUE(w.SetCurrDir(u"."));
  ASSERT_TRUE(w.AddFuncInfo(u"program", 0, 0, 0, 0, 1));
  ASSERT_TRUE(w.Close());
  CKxFile r;
  ASSERT_TRUE(r.Open(Path("big.kx"))) << r.GetLastErrorText();
  EXPECT_EQ(r.CodeSize(), 5u * 0x40000);
  EXPECT_EQ(r.SymbolName(r.FuncInfo(0)->name), u"program");
}

TEST_F(KxFileTest, WriterRefusals) {
  CKxFile w;
  // No file has been created yet, so there is nothing to add to.
  EXPECT_FALSE(w.AddVar(1));
  EXPECT_STREQ(w.GetLastErrorText(), "AddVar: Write Error");
  ASSERT_TRUE(w.Create(Path("a.kx")));
  // The refused second Create must leave the first file open and must not create b.kx; the check
  // for an empty directory further down would find it.
  EXPECT_FALSE(w.Create(Path("b.kx")));
  EXPECT_STREQ(w.GetLastErrorText(), "Create: File already open");
  EXPECT_FALSE(w.AddVarInfo(u"x", 0, 1, 0));
  EXPECT_STREQ(w.GetLastErrorText(), "AddVarInfo: no CurrDir");
  // No object has been added at this point, so there is no object for the event to belong to.
  EXPECT_FALSE(w.AddEvent(0, 0, 0, 0));
  EXPECT_STREQ(w.GetLastErrorText(), "AddEvent: Write Error");
  ASSERT_TRUE(w.SetCurrDir(u"."));
  EXPECT_FALSE(w.SetCurrDir(u"."));
  EXPECT_STREQ(w.GetLastErrorText(), "SetCurrDir: more than one CurrDir");
  ASSERT_TRUE(w.AddFileInfo(u"f.ks", 0));
  // Function entries precede source-file entries in the symbol table, so the first file entry
  // closes the function table.
  EXPECT_FALSE(w.AddFuncInfo(u"program", 0, 0, 0, 0, 1));
  EXPECT_STREQ(w.GetLastErrorText(), "AddFuncInfo: Write Error");
  // Reset gives up the program without writing the target, and the same object can be used for
  // another Create afterwards.
  w.Reset();
  EXPECT_FALSE(fs::exists(Path("a.kx")));
  EXPECT_TRUE(fs::is_empty(dir_));  // the temporary file went away too

  EXPECT_FALSE(w.Create(Path("nodir/x.kx")));
  EXPECT_EQ(std::string(w.GetLastErrorText()), "Create: Cannot create file " + Path("nodir/x.kx"));
  EXPECT_FALSE(w.IsOpen());
}

TEST_F(KxFileTest, FailedCloseKeepsThePreviousProgram) {
  {
    std::ofstream(Path("keep.kx")) << "old";
  }
  CKxFile w;
  ASSERT_TRUE(w.Create(Path("keep.kx")));
  // Replace the target by a non-empty directory: the final rename must fail.
  fs::remove(Path("keep.kx"));
  fs::create_directory(Path("keep.kx"));
  // The file inside makes the directory non-empty, so it cannot simply be replaced.
  std::ofstream(Path("keep.kx/inner")) << "x";
  EXPECT_FALSE(w.Close());
  // Both counts are 48, the bare header, so the data was written in full and it is the step after
  // it that failed.
  EXPECT_STREQ(w.GetLastErrorText(),
               "Close: Write Failed bOK=0x00000000 dwBytesWritten=48 m_ulRawDataSize=48");
  EXPECT_FALSE(w.IsOpen());
  std::size_t files = 0;
  // The iterator does not descend into keep.kx, so the file inside it is not counted; each regular
  // file directly in dir_ adds 1.
  for (auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 0u);  // no stray temporary file
}

// The program being written waits beside its target in a temporary of the
// temporaries' shape that only its owner can read; in place it has the
// old program's mode.
TEST_F(KxFileTest, TheProgramIsWrittenPrivatelyAndKeepsTheOldMode) {
  const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  std::ofstream(Path("p.kx")) << "old";
  // The mode is set explicitly because the one given at creation depends on the umask of the
  // process.
  fs::permissions(Path("p.kx"), shared);
  CKxFile w;
  ASSERT_TRUE(w.Create(Path("p.kx")));
  std::vector<fs::path> temporaries;
  for (auto& e : fs::directory_iterator(dir_))
    if (plat::IsTemporaryName(e.path().filename().string())) temporaries.push_back(e.path());
  // Asserted before the element is used below: with no temporary found, temporaries[0] would be
  // out of bounds.
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_EQ(fs::status(temporaries[0]).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(w.Close()) << w.GetLastErrorText();
  EXPECT_EQ(fs::status(Path("p.kx")).permissions(), shared);
  EXPECT_FALSE(fs::exists(temporaries[0]));
}

// The smallest image that opens: a 48-byte header with magic, version and a code size of 1 at
// offset 8, then a single endfile. All counts and table offsets stay zero, so the sections need
// exactly 49 bytes.
std::vector<std::uint8_t> Minimal() {
  std::vector<std::uint8_t> img(48, 0);
  kx::WriteU16(img.data(), 0x0144);
  kx::WriteU16(img.data() + 2, 0x0200);
  kx::WriteU32(img.data() + 8, 1);
  img.push_back(51);
  return img;
}

TEST(KxFileOpen, CorruptImagesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* error;
  };
  // Each case damages one aspect of a fresh image and expects the exact message, which also fixes
  // the order of the checks: magic, version, size, then the tables. The needed size follows from
  // the header: 3 variables give 48 + 6 + 1 = 55, and a code size of 0xFFFFFFFF gives 4294967343,
  // so the sum must not wrap at 32 bits.
  const std::vector<Case> cases = {
      {"empty", [](auto& v) { v.clear(); }, "Open: Bad magic number, p.kx is not in .KX format"},
      {"magic", [](auto& v) { v[0] = 0x45; }, "Open: Bad magic number, p.kx is not in .KX format"},
      {"version 0x0201", [](auto& v) { v[2] = 1; }, "Open: Bad version, p.kx is not in .KX format"},
      {"version 0x00ff", [](auto& v) { v[2] = 0xFF; v[3] = 0; },
       "Open: Bad version, p.kx is not in .KX format"},
      {"truncated header", [](auto& v) { v.resize(40); },
       "Open: Bad file size, p.kx has 40 bytes, its sections need 48"},
      {"truncated code", [](auto& v) { v.pop_back(); },
       "Open: Bad file size, p.kx has 48 bytes, its sections need 49"},
      {"trailing bytes", [](auto& v) { v.push_back(0); },
       "Open: Bad file size, p.kx has 50 bytes, its sections need 49"},
      {"variable count", [](auto& v) { kx::WriteU16(v.data() + 18, 3); },
       "Open: Bad file size, p.kx has 49 bytes, its sections need 55"},
      {"huge code size", [](auto& v) { kx::WriteU32(v.data() + 8, 0xFFFFFFFF); },
       "Open: Bad file size, p.kx has 49 bytes, its sections need 4294967343"},
      {"symbol table beyond the end", [](auto& v) { kx::WriteU32(v.data() + 31, 49); },
       "Open: Bad file size, p.kx has 49 bytes, its sections need 97"},
      {"symbol magic",
       [](auto& v) {
         // Places the symbol table right after the code and enlarges the image to 49 + 48 = 97
         // bytes, so that the size check passes and the zero magic is what gets noticed.
         kx::WriteU32(v.data() + 31, 49);
         v.resize(97, 0);
       },
       "Open: Bad Symbol Table (Bad Magic)"},
      {"symbol counts",
       [](auto& v) {
         kx::WriteU32(v.data() + 31, 49);
         v.resize(97, 0);
         kx::WriteU16(v.data() + 49, 0x5359);
         // The count at offset 20 of the symbol header now claims one variable, while the KX
         // header has none.
         kx::WriteU16(v.data() + 49 + 20, 1);
       },
       "Open: Bad Symbol Table (Inconsistent with KX header)"},
      {"object magic",
       [](auto& v) {
         kx::WriteU32(v.data() + 35, 49);
         v.resize(61, 0);
       },
       "Open: Bad Object Table (Bad Magic)"},
      {"object header size",
       [](auto& v) {
         kx::WriteU32(v.data() + 35, 49);
         v.resize(61, 0);
         kx::WriteU16(v.data() + 49, 0x0B0B);
         kx::WriteU16(v.data() + 51, 14);
       },
       "Open: Bad Object Table (Invalid Size)"},
      {"object count past the end",
       [](auto& v) {
         kx::WriteU32(v.data() + 35, 49);
         v.resize(61, 0);
         // Magic, header size, object size, event size, object count and event count. One object
         // of 66 bytes would end at 49 + 12 + 66 = 127, but the image stops at 61.
         const std::uint16_t t[] = {0x0B0B, 12, 66, 12, 1, 0};
         for (int i = 0; i < 6; ++i) kx::WriteU16(v.data() + 49 + 2 * i, t[i]);
       },
       "Open: Bad file size, p.kx has 61 bytes, its sections need 127"},
  };
  for (const auto& c : cases) {
    auto img = Minimal();
    c.spoil(img);
    CKxFile r;
    EXPECT_FALSE(r.OpenImage(img, "p.kx")) << c.what;
    EXPECT_STREQ(r.GetLastErrorText(), c.error) << c.what;
    EXPECT_FALSE(r.IsOpen());
    EXPECT_EQ(r.Code(), nullptr);
  }
  CKxFile r;
  ASSERT_TRUE(r.OpenImage(Minimal(), "p.kx"));
  // An object that already holds a program must be closed before it can open another one, even an
  // identical image.
  EXPECT_FALSE(r.OpenImage(Minimal(), "p.kx"));
  EXPECT_STREQ(r.GetLastErrorText(), "Open: File already open");
}

TEST(KxFileOpen, MissingFile) {
  CKxFile r;
  EXPECT_FALSE(r.Open("/nonexistent/dir/p.kx"));
  EXPECT_STREQ(r.GetLastErrorText(), "Open: Cannot open file");
}

}  // namespace
