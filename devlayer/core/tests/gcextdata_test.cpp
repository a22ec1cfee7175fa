// Extension-data store limits and the termination digit mask.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "test_support.h"
#include "velim/busutil.h"
#include "gcextdata.h"

namespace {

// Checks the store for extension data blocks and the conversion of termination digits to a bit
// mask, mainly through tables of cases. Both suites are aliases of one fixture, whose recording
// client keeps the last reported error number. Blocks are queued under a category and a second
// number, and the same pair must be given to save, count, retrieve and delete them. The store
// tables build a new store for each row, so limits and queues do not carry over.
class Reports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { probe = velimtest::InstallTestClient(); }
  void SetUp() override { ASSERT_NE(probe, nullptr); }
  // Gives 0 when the last report matches the source and code; any other value is the distance from
  // the expected number.
  int LastError(const char* source, int code) { return probe->lastNumber - FileToHelpIndex(source, code); }
  static ClientProbe* probe;
};
ClientProbe* Reports::probe = nullptr;

// A parameter block: 16-bit size, then 'size' bytes of 'fill'.
std::vector<unsigned char> ParmBlk(uint16_t size, unsigned char fill) {
  // Fills 2 + size bytes, then writes the size over the first two in native byte order. ParmBlk(4,
  // 1) is six bytes: the size 4 and four bytes of 1.
  std::vector<unsigned char> b(2 + size, fill);
  std::memcpy(b.data(), &size, 2);
  return b;
}

// Skips the 16-bit size, so the block needs at least one data byte.
unsigned char FirstDataByte(const void* block) { return static_cast<const unsigned char*>(block)[2]; }

using ExtData = Reports;

TEST_F(ExtData, QueueKeepsTheNewestAndCountsTheLost) {
  struct Case {
    int limit, saves;
    std::vector<int> keptFills, keptLost;
  };
  // With limit 3 and 5 saves, blocks 1 and 2 drop out and 3, 4 and 5 remain. The loss of 2 is
  // reported with the first block retrieved, then 0 with the others.
  const Case cases[] = {{1, 3, {3}, {2}}, {3, 5, {3, 4, 5}, {2, 0, 0}}, {4, 2, {1, 2}, {0, 0}}};
  for (const Case& c : cases) {
    CGcExtensionData store;
    ASSERT_TRUE(store.SetMaxBlocksToKeep(c.limit));
    // The parameter block is a temporary that dies after each save, so the later reads work only
    // if the store keeps its own copy.
    for (int i = 1; i <= c.saves; ++i)
      ASSERT_TRUE(store.SaveInfoBlock(1, 0x20, ParmBlk(4, static_cast<unsigned char>(i)).data(), 0));
    int count = 0;
    ASSERT_TRUE(store.GetBlockCount(1, 0x20, &count));
    ASSERT_EQ(count, static_cast<int>(c.keptFills.size())) << "limit " << c.limit;
    for (size_t k = 0; k < c.keptFills.size(); ++k) {
      void* data = nullptr;
      int lost = -1;
      ASSERT_TRUE(store.RetrieveInfoBlock(1, 0x20, &lost, &data));
      EXPECT_EQ(FirstDataByte(data), c.keptFills[k]) << "limit " << c.limit << " block " << k;
      EXPECT_EQ(lost, c.keptLost[k]);
      void* again = nullptr;
      ASSERT_TRUE(store.RetrieveInfoBlock(1, 0x20, &lost, &again));
      EXPECT_EQ(again, data) << "retrieving leaves the block stored";
      // Deleting takes the oldest block away, so the next turn retrieves its successor.
      ASSERT_TRUE(store.DeleteInfoBlock(1, 0x20));
    }
    // The query still succeeds on an emptied queue; it fails only for a key that was never saved.
    ASSERT_TRUE(store.GetBlockCount(1, 0x20, &count));
    EXPECT_EQ(count, 0);
  }
}

TEST_F(ExtData, LimitTable) {
  struct Case {
    int start, request;
    bool ok;
    int code;
  };
  // A limit of 256 is accepted, while 257 and -1 are out of range with code 1. Lowering the limit,
  // as from 4 to 2 or from 1 to 0, gives code 2; repeating it is allowed.
  const Case cases[] = {{1, 256, true, 0}, {1, 257, false, 1}, {1, -1, false, 1},
                        {4, 2, false, 2},  {4, 4, true, 0},    {1, 0, false, 2}};
  for (const Case& c : cases) {
    CGcExtensionData store;
    ASSERT_TRUE(store.SetMaxBlocksToKeep(c.start));
    EXPECT_EQ(store.SetMaxBlocksToKeep(c.request), c.ok) << c.start << " -> " << c.request;
    if (!c.ok) {
      EXPECT_EQ(LastError("gcextensiondata", c.code), 0) << c.start << " -> " << c.request;
    }
  }
}

TEST_F(ExtData, SaveArgumentTable) {
  // Larger than the biggest size in the table, 1024, so no row names more bytes than the buffer
  // has.
  std::vector<unsigned char> raw(1100, 7);
  struct Case {
    int category, size;
    bool ok;
    int code;
  };
  // Category 3 takes raw bytes and needs a size from 1 to 1023. Category 7 is saved with size 0,
  // as its block carries its own size. Categories 0 and 8 are refused with code 20.
  const Case cases[] = {{3, 0, false, 21},   {3, 1024, false, 21}, {3, 1, true, 0}, {3, 1023, true, 0},
                        {0, 10, false, 20},  {8, 10, false, 20},   {7, 0, true, 0}};
  for (const Case& c : cases) {
    CGcExtensionData store;
    std::vector<unsigned char> parm = ParmBlk(0, 0);
    const void* block = c.category == 3 ? raw.data() : parm.data();
    EXPECT_EQ(store.SaveInfoBlock(c.category, 1, block, c.size), c.ok) << c.category << "/" << c.size;
    int count = -1;
    // A refused save must not create a queue: the query fails and sets count to 0, replacing the
    // -1.
    EXPECT_EQ(store.GetBlockCount(c.category, 1, &count), c.ok);
    EXPECT_EQ(count, c.ok ? 1 : 0);
    if (!c.ok) {
      EXPECT_EQ(LastError("gcextensiondata", c.code), 0) << c.category << "/" << c.size;
    }
  }
  CGcExtensionData store;
  EXPECT_FALSE(store.SaveInfoBlock(1, 1, nullptr, 0));
}

TEST_F(ExtData, MissingKeysAndEmptyQueues) {
  CGcExtensionData store;
  int count = 5, lost = 0;
  // Starts non-null to show that a failed retrieval clears the pointer.
  void* data = &count;
  int errors = probe->errors;
  EXPECT_FALSE(store.GetBlockCount(2, 9, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(probe->errors, errors) << "no report for an unknown key";
  EXPECT_FALSE(store.RetrieveInfoBlock(2, 9, &lost, &data));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(LastError("gcextensiondata", 9), 0);
  EXPECT_FALSE(store.DeleteInfoBlock(2, 9));
  EXPECT_EQ(LastError("gcextensiondata", 12), 0);
  // Saving and deleting one block leaves a known key with an empty queue, which changes the codes:
  // 10 instead of 9 for retrieving, 14 instead of 12 for deleting.
  ASSERT_TRUE(store.SaveInfoBlock(2, 9, ParmBlk(1, 1).data(), 0));
  ASSERT_TRUE(store.DeleteInfoBlock(2, 9));
  EXPECT_FALSE(store.RetrieveInfoBlock(2, 9, &lost, &data));
  EXPECT_EQ(LastError("gcextensiondata", 10), 0);
  EXPECT_FALSE(store.DeleteInfoBlock(2, 9));
  EXPECT_EQ(LastError("gcextensiondata", 14), 0);
}

using TermDigits = Reports;

TEST_F(TermDigits, MaskTable) {
  struct Case {
    const char* digits;
    bool ok;
    unsigned short mask;
  };
  // Digits 1 to 9 tested here set the bit of their own number, '0' sets bit 10, '*' bit 11 and '#'
  // bit 12, so "12#" gives 0x1006. A bad character ends the scan but keeps the bits so far: "1 2"
  // leaves 0x0002.
  const Case cases[] = {{"12#", true, 0x1006},  {"abcd", true, 0xE001}, {"1X", true, 0x0002},
                        {"1 2", false, 0x0002}, {"", true, 0},          {"0*", true, 0x0C00},
                        {"9\x7f", false, 0x0200}, {"5\xe9", false, 0x0020}, {"\t", false, 0}};
  for (const Case& c : cases) {
    // Starts with all bits set, so even an empty or refused string must have its mask written from
    // scratch.
    unsigned short mask = 0xFFFF;
    EXPECT_EQ(TermDigitsToMask(c.digits, &mask), c.ok) << '"' << c.digits << '"';
    EXPECT_EQ(mask, c.mask) << '"' << c.digits << '"';
    if (!c.ok) {
      EXPECT_EQ(LastError("tpthelper", 12), 0) << '"' << c.digits << '"';
    }
  }
  unsigned short mask = 0;
  // The message quotes the refused character, here a space, which explains the two spaces before
  // the comma.
  EXPECT_FALSE(TermDigitsToMask("1 2", &mask));
  EXPECT_NE(std::strstr(probe->lastText, "Invalid term digit  , term digits=\"1 2\""), nullptr) << probe->lastText;
}

}  // namespace
