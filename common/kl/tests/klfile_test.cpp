/*
 * Checks the library reader against files built in memory, so no sample library is needed.
 * makeLibrary lays out header, index rows and masked texts in either layout; the fixture writes
 * the bytes to a temporary folder and hands the open stream to Load. The tests cover reading and
 * unmasking, cutting to a small buffer, damaged files, and calls on a closed object or with a bad
 * index, where the exact error texts are compared.
 */
#include "kl/klfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string name;
  std::string text;
};

void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A library in the current layout (old = false) or the 8-bit one; texts are
// stored obfuscated with the password.
std::string makeLibrary(const std::vector<Entry>& entries, const std::u16string& password,
                        bool old) {
  std::string out;
  put16(out, old ? kl::kMagicOld : kl::kMagic);
  put16(out, static_cast<unsigned>(entries.size()));
  char16_t key[16], masked[16] = {};
  for (int i = 0; i < 16; ++i) {
    // The older keys, 0x40 to 0x4F, fit in one byte. The current ones start at 0x3100, so a reader
    // that dropped the high byte would get the password wrong.
    key[i] = static_cast<char16_t>(old ? 0x40 + i : 0x3100 + 3 * i);
    // Past the password's end, and at index 15 in any case, p is 0 and the masked unit equals the
    // key unit. Unmasking gives 0 there, which ends the password; an empty one ends at once.
    char16_t p = i < static_cast<int>(password.size()) && i < 15 ? password[i] : 0;
    masked[i] = static_cast<char16_t>(p ^ key[i]);
  }
  for (int i = 0; i < 16; ++i) old ? out.push_back(static_cast<char>(key[i])) : put16(out, key[i]);
  for (int i = 0; i < 16; ++i)
    old ? out.push_back(static_cast<char>(masked[i])) : put16(out, masked[i]);
  // Pads the older header from 36 bytes to 68; the current one already has that size.
  out.resize(kl::kHeaderSize, '\0');
  std::size_t entrySize = old ? kl::kEntrySizeOld : kl::kEntrySize;
  // Texts start after the last index row: two entries in the older layout give 68 + 2 * 46 = 160.
  // The loop then moves the offset on by each text's length.
  std::uint32_t offset = static_cast<std::uint32_t>(out.size() + entrySize * entries.size());
  std::string texts;
  for (const Entry& e : entries) {
    std::string row;
    if (old) {
      row = e.name;
      row.resize(32, '\0');
    } else {
      for (char c : e.name) put16(row, static_cast<unsigned char>(c));
      row.resize(514, '\0');
    }
    put32(row, offset);
    put16(row, static_cast<unsigned>(e.text.size()));
    // Fills the row up to its fixed size, from 38 bytes to 46 or from 520 to 528, so that the next
    // row starts where the reader expects it.
    row.resize(entrySize, '\0');
    out += row;
    std::string stored = e.text;
    kl::Obfuscate(reinterpret_cast<std::uint8_t*>(stored.data()), stored.size(), password);
    texts += stored;
    offset += static_cast<std::uint32_t>(stored.size());
  }
  return out + texts;
}

class KlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/klfile_test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream returned is not closed here; Load takes it over.
  std::FILE* write(const std::string& bytes) {
    std::string path = (dir_ / "lib.kl").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return std::fopen(path.c_str(), "rb");
  }

  fs::path dir_;
};

TEST_F(KlFileTest, ReadsBothLayoutsAndRevealsTexts) {
  const std::vector<Entry> entries = {{"first", "func first()\r\nendfunc\r\n"},
                                      {"Second", "func Second(a)\r\n  return a;\r\nendfunc\r\n"}};
  for (bool old : {false, true}) {
    for (const std::u16string& password : {std::u16string(), std::u16string(u"pw9")}) {
      SCOPED_TRACE(old ? "old layout" : "current layout");
      CKlFile kl;
      ASSERT_TRUE(kl.Load(write(makeLibrary(entries, password, old)))) << kl.GetLastErrorText();
      EXPECT_EQ(kl.WasOldLayout(), old);
      EXPECT_EQ(kl.Password(), password);
      ASSERT_EQ(kl.GetCount(), 2);
      EXPECT_EQ(kl.GetEntry(1)->name, u"Second");
      EXPECT_EQ(kl.GetEntrySize(1), static_cast<int>(entries[1].text.size()));
      std::size_t size = 0;
      // Asks for the size first, which counts the two zero bytes, then reads into a buffer of just
      // that size.
      ASSERT_TRUE(kl.ReadEntry(1, nullptr, 0, &size));
      EXPECT_EQ(size, entries[1].text.size() + 2);
      std::vector<std::uint8_t> buf(size);
      ASSERT_TRUE(kl.ReadEntry(1, buf.data(), buf.size(), &size));
      // The second call has set size to the text's length alone, so the closing zeros are not
      // masked and can be checked below.
      kl::Obfuscate(buf.data(), size, kl.Password());
      EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(size)), entries[1].text);
      EXPECT_EQ(buf[size], 0);
      EXPECT_EQ(buf[size + 1], 0);
    }
  }
}

TEST_F(KlFileTest, ReadEntryCutsToCapacity) {
  CKlFile kl;
  ASSERT_TRUE(kl.Load(write(makeLibrary({{"f", "abcdef"}}, u"", false))));
  // Five bytes leave room for three of the text's six after the two zero bytes.
  char buf[5];
  std::size_t size = 0;
  ASSERT_TRUE(kl.ReadEntry(0, buf, sizeof buf, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST_F(KlFileTest, RefusesBadFilesWithItsTexts) {
  struct Case {
    std::string bytes;
    const char* error;
  };
  std::string good = makeLibrary({{"f", "x"}}, u"", false);
  // 60 bytes fall short of the 68-byte header; replacing the first two bytes spoils the magic; 100
  // bytes after the header are less than one 528-byte row.
  const Case cases[] = {
      {good.substr(0, 60), "Error in reading the KL header.\n"},
      {"\x01\x02" + good.substr(2), "Error: There is no KL Signature.\n"},
      {good.substr(0, kl::kHeaderSize + 100), "Error: Read KL Index fails.\n"},
  };
  for (const Case& c : cases) {
    CKlFile kl;
    EXPECT_FALSE(kl.Load(write(c.bytes)));
    EXPECT_EQ(kl.GetLastErrorText(), c.error);
    EXPECT_FALSE(kl.IsOpen());
  }
}

TEST_F(KlFileTest, ClosedObjectAndBadIndexReport) {
  CKlFile kl;
  EXPECT_EQ(kl.GetCount(), -1);
  EXPECT_EQ(kl.GetLastErrorText(), "Error: File is not open.\n");
  EXPECT_EQ(kl.GetEntry(0), nullptr);
  EXPECT_EQ(kl.GetLastErrorText(), "Error: Library is not open, cannot get library name.");
  ASSERT_TRUE(kl.Load(write(makeLibrary({{"f", "x"}}, u"", false))));
  // The library has one entry, so 0 is the only valid index.
  EXPECT_EQ(kl.GetEntrySize(4), -1);
  EXPECT_EQ(kl.GetLastErrorText(), "Error: Invalid KL Index 4.\n");
  char buf[4];
  // A null buffer is refused here because the capacity is not 0; with 0 it would be a plain size
  // query.
  EXPECT_FALSE(kl.ReadEntry(0, nullptr, 4, nullptr));
  EXPECT_EQ(kl.GetLastErrorText(), "Error: Bad Write Buffer.\n");
  kl.Close();
  EXPECT_FALSE(kl.ReadEntry(0, buf, 4, nullptr));
  EXPECT_EQ(kl.GetLastErrorText(), "Error: File is not open for current operation.\n");
}

}  // namespace
