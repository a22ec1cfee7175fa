// Version-1 programs: hand-built images converted in memory by Open.
#include "kx/instruction.h"
#include "kx/kxfile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Assembles images byte by byte. Words and double words are stored low byte first, and each method
// returns the object so that a whole record can be chained in file order.
class Bytes {
 public:
  Bytes& b(std::uint8_t v) { v_.push_back(v); return *this; }
  Bytes& w(std::uint16_t v) { return b(v & 0xFF).b(v >> 8); }
  Bytes& d(std::uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  // field is the full width, so it must leave room for the NUL where one is expected: narrow("ab",
  // 3) gives 'a', 'b', 0. Longer text is cut at the field width without a NUL.
  Bytes& narrow(const char* s, std::size_t field) {  // NUL-padded 8-bit text
    for (std::size_t i = 0; i < field; ++i) b(i < std::strlen(s) ? s[i] : 0);
    return *this;
  }
  Bytes& wide(const char* s) {
    for (; *s; ++s) w(static_cast<std::uint8_t>(*s));
    return w(0);
  }
  Bytes& append(const std::vector<std::uint8_t>& o) {
    v_.insert(v_.end(), o.begin(), o.end());
    return *this;
  }
  std::size_t size() const { return v_.size(); }
  std::vector<std::uint8_t> v_;
};

// The trailing numbers are byte offsets. Jump distances are counted from the operand: the jfalse
// at 7 has its operand at 8, hence 59 - 8. The iswitch distances are counted from the start of its
// table at 22. Farcall, jumptab and jlabel hold absolute offsets.
std::vector<std::uint8_t> V1Code() {
  Bytes c;
  c.b(49).w(5)                      // 0 line 5
      .b(1).narrow("ab", 3)         // 3 push "ab"
      .b(29).w(59 - 8)              // 7 jfalse @59
      .b(48).narrow("x", 2)         // 10 pushfile "x"
      .b(7).b(0).d(64)              // 13 farcall 0, @64
      .b(67).w(0);                  // 19 iswitch, table at 22
  for (int i = 0; i < 17; ++i) c.w(i == 2 ? 56 - 22 : i == 16 ? 64 - 22 : 0);
  c.b(27).w(static_cast<std::uint16_t>(0 - 57))  // 56 jump @0
      .b(50).b(0x2C).b(0x01).narrow("y", 2)  // 59 popfile bytes 2C 01, "y"
      .b(3).b(0)                    // 64 pusharg 0
      .b(33)                        // 66 retv
      .b(75).w(1).d(3)              // 67 jumptab 1: @3
      .b(65).d(59)                  // 74 jlabel @59
      .b(51);                       // 79 endfile
  return c.v_;
}

// The same program after conversion, 91 bytes instead of 80. Line numbers grow from 2 to 4 bytes
// and text doubles, so later instructions move: 3 becomes 5, 56 becomes 63, 59 becomes 66 and 64
// becomes 75. Every distance and absolute target has to follow.
std::vector<std::uint8_t> V2Code() {
  Bytes c;
  c.b(49).d(5)
      .b(1).wide("ab")
      .b(29).w(66 - 13)
      .b(48).wide("x")
      .b(7).b(0).d(75)
      .b(67).w(0);
  // Only entries 2 and 16 lead somewhere. The entries that are 0 must stay 0 and not be adjusted
  // like a distance.
  for (int i = 0; i < 17; ++i) c.w(i == 2 ? 63 - 29 : i == 16 ? 75 - 29 : 0);
  c.b(27).w(static_cast<std::uint16_t>(0 - 64))
      .b(50).b(0x2C).b(0).b(0).b(0x01).wide("y")  // the bytes placed {x, 0, 0, y}
      .b(3).b(0)
      .b(33)
      .b(75).w(1).d(5)
      .b(65).d(66)
      .b(51);
  return c.v_;
}

std::vector<std::uint8_t> V1Image(std::uint16_t version) {
  const auto code = V1Code();
  // Version 1 uses 1 byte per variable, 4 per array and 24 per library, so the symbol table starts
  // at 48 + 1 + 4 + 80 + 24 = 157.
  const std::uint32_t sym = 48 + 1 + 4 + static_cast<std::uint32_t>(code.size()) + 24;
  Bytes f;
  f.w(0x0144).w(version).d(30).d(static_cast<std::uint32_t>(code.size())).d(1000).w(10)
      .w(1).w(1).w(300).d(64).w(1).b(0).d(sym).d(267).w(0).d(0).b(0).b(0).b(0);
  f.b(7);                                   // variable size
  f.b(3).b(1).w(300);                       // array: element size, bounds
  f.append(code);
  f.narrow("plug", 10).narrow("1.0", 14);   // library entry
  // Confirms that the records written so far really end where the header says the symbol table
  // begins. EXPECT is used because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(f.size(), sym);
  f.w(0x5359).w(48).d(sym + 48).d(14).d(0).d(sym + 62).w(1).w(10).d(sym + 72).w(1).w(14)
      .d(sym + 86).w(1).w(18).w(1).w(6).d(sym + 104);
  // Fourteen bytes of 8-bit text. The strings start at 0, 3, 5, 7 and 9, and the last four starts
  // are the name positions in the entries below; conversion has to double them.
  f.narrow("/d", 3).narrow("v", 2).narrow("a", 2).narrow("f", 2).narrow("m.ks", 5);
  f.d(3).w(0).w(7).w(0);                    // variable entry
  f.d(5).w(0).w(3).w(1).w(300).w(0);        // array entry
  f.d(7).w(1).d(64).w(1).w(0).d(9);         // function entry
  f.d(9).w(0);                              // source-file entry
  EXPECT_EQ(f.size(), 267u);
  // Version 1 objects have 50 bytes because the name takes 16; with 16-bit characters the name
  // takes 32 and the object 66.
  f.w(0x0B0B).w(12).w(50).w(12).w(1).w(1);
  f.narrow("obj", 16);
  for (int i = 1; i <= 16; ++i) f.b(static_cast<std::uint8_t>(i));
  f.w(1);
  for (int i = 0; i < 16; ++i) f.b(0xA0);
  f.w(0).w(1).d(0x55).d(64);                // event
  return f.v_;
}

TEST(KxTranslate, VersionOneImageIsConvertedOnOpen) {
  for (std::uint16_t version : {0x0100, 0x0101}) {
    CKxFile r;
    ASSERT_TRUE(r.OpenImage(V1Image(version), "old.kx")) << r.GetLastErrorText();
    // 48 + 2 + 5 + 91 + 48 = 194 bytes up to the symbol table, 124 for the symbol table and 90 for
    // the object table make 408.
    EXPECT_EQ(r.GetRawDataSize(), 408u);
    const kx::KxHeader h = r.GetHeader();
    EXPECT_EQ(h.version, 0x0200);
    // The data size and the string stack size are doubled, from 30 to 60 and from 1000 to 2000,
    // while the stack depth stays at 10.
    EXPECT_EQ(h.dataSize, 60u);
    EXPECT_EQ(h.stackStringSize, 2000u);
    EXPECT_EQ(h.stackDepth, 10);
    EXPECT_EQ(h.longestString, 127u);
    // The signal handler's offset moves with the code from 64 to 75, and so do the function and
    // event offsets checked below.
    EXPECT_EQ(h.onSignal, 75u);
    EXPECT_EQ(h.symTabOffset, 194u);
    EXPECT_EQ(h.objTabOffset, 318u);
    EXPECT_EQ(r.VarSize(0), 7);
    ASSERT_TRUE(r.ArrayDesc(0));
    EXPECT_EQ(r.ArrayDesc(0)->elemSize, 3);
    EXPECT_EQ(r.ArrayDesc(0)->lower, 1);
    EXPECT_EQ(r.ArrayDesc(0)->upper, 300);
    const auto want = V2Code();
    ASSERT_EQ(r.CodeSize(), want.size());
    EXPECT_EQ(std::vector<std::uint8_t>(r.Code(), r.Code() + r.CodeSize()), want);
    EXPECT_EQ(r.LibName(0), u"plug");
    EXPECT_EQ(r.LibVersion(0), u"1.0");
    auto s = r.SymTab();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->cbStrTable, 28u);
    EXPECT_EQ(s->posVarTable, 270u);
    EXPECT_EQ(s->posSrcFileTable, 312u);
    EXPECT_EQ(r.GetCurrDir(), u"/d");
    EXPECT_EQ(r.SymbolName(r.VarInfo(0)->name), u"v");
    EXPECT_EQ(r.SymbolName(r.ArrayInfo(0)->name), u"a");
    EXPECT_EQ(r.ArrayInfo(0)->upper, 300);
    EXPECT_EQ(r.SymbolName(r.FuncInfo(0)->name), u"f");
    EXPECT_EQ(r.FuncInfo(0)->offset, 75u);
    EXPECT_EQ(r.FuncInfo(0)->line, 9u);
    EXPECT_EQ(r.SymbolName(r.FileInfo(0)->name), u"m.ks");
    EXPECT_EQ(r.ObjTab()->objectSize, 66);
    EXPECT_EQ(r.ObjectName(0), u"obj");
    EXPECT_EQ(r.Object(0)->clsid[15], 16);
    EXPECT_EQ(r.Object(0)->hasEvents, 1);
    EXPECT_EQ(r.Object(0)->eventIid[0], 0xA0);
    EXPECT_EQ(r.Event(0)->dispid, 0x55u);
    EXPECT_EQ(r.Event(0)->offset, 75u);
  }
}

TEST(KxTranslate, BrokenVersionOneImagesAreRefused) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* error;
  };
  // Start of the code in the version 1 image: header, one variable and one array, 53 bytes in all.
  // Offset 66 from there is the one-byte retv.
  const std::size_t code = 48 + 1 + 4;
  const std::vector<Case> cases = {
      {"invalid opcode", [&](auto& v) { v[code + 66] = 4; }, "TranslateV1toV2: Invalid OpCode 0x04"},
      {"truncated", [](auto& v) { v.pop_back(); },
       "TranslateV1toV2: Self-check 5 failed: 5 0x00000155 0x00000154"},
      {"symbol table elsewhere", [](auto& v) { kx::WriteU32(v.data() + 31, 150); },
       "TranslateV1toV2: Self-check 3 failed: 3 0x00000096 0x0000009d"},
      {"code past the end", [](auto& v) { kx::WriteU32(v.data() + 8, 5000); },
       "TranslateV1toV2: Self-check 2 failed: 0x000013bd 0x00000155 5000"},
      {"text cut by the code end", [&](auto& v) {
         // Five bytes cover the line mark, the push opcode and the 'a'. The image is cut there
         // too, and the table offsets and the library count are cleared, so that the size checks
         // agree and the failure comes from walking the code.
         kx::WriteU32(v.data() + 8, 5);  // ends inside push "ab"
         v.resize(code + 5);
         kx::WriteU32(v.data() + 31, 0);
         kx::WriteU32(v.data() + 35, 0);
         kx::WriteU16(v.data() + 28, 0);
       }, "TranslateV1toV2: Invalid OpCode 0x01"},
  };
  for (const auto& c : cases) {
    auto img = V1Image(0x0100);
    c.spoil(img);
    CKxFile r;
    EXPECT_FALSE(r.OpenImage(img, "old.kx")) << c.what;
    EXPECT_STREQ(r.GetLastErrorText(), c.error) << c.what;
  }
  std::vector<std::uint8_t> img = V1Image(0x0100);
  std::string error;
  // The low byte is the minor version, so this is 1.2, while 1.0 and 1.1 are converted. The
  // translator is called directly here, and it reports through the string passed in.
  kx::WriteU16(img.data() + 2, 0x0102);
  EXPECT_FALSE(kx::TranslateV1toV2(img, error));
  EXPECT_EQ(error, "TranslateV1ToV2: incompatible version 1.2");
}

}  // namespace
