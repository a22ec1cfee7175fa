// The GlobalCall tables built over the digital boards: which boards get
// them, the signalling channel of an ISDN span, unopened time slots, and the
// boards and sizes that stop the start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "trunk_tables.h"

namespace {

// Hands made-up digital boards to gc_build_tables and checks the tables or the error text that
// come back. The helpers here make the boards, and build() packs the outcome into one value that
// each test examines. What the builder does depends on its arguments and also on the HASD1
// environment variable, which the whole process shares.
DtiBoard board(int type, std::vector<int> slots) {
  DtiBoard d;
  // The handle follows from the type, so a test can tell that a GlobalCall entry took its handle
  // from the right board.
  d.handle = 40 + type;
  d.type = type;
  d.slots = std::move(slots);
  return d;
}

// Yields 101 up to 100 + n, so channel c has line device 100 + c and a shifted slot shows up by
// its value.
std::vector<int> handles(int n) {
  std::vector<int> h;
  for (int i = 1; i <= n; ++i) h.push_back(100 + i);
  return h;
}

struct Built {
  bool ok;
  std::string error;
  TrunkTables tables;
};

Built build(std::vector<DtiBoard> digital, int ieBytes = 0) {
  BoardTables b;
  b.digital = std::move(digital);
  Built r;
  r.ok = gc_build_tables(b, ieBytes, &r.tables, &r.error);
  return r;
}

TEST(GcTables, OnlyCallControlBoardsGetThem) {
  EXPECT_TRUE(build({}).tables.gc.empty());
  Built t1 = build({board(0, handles(24)), board(kDtiDcb, {})});
  EXPECT_TRUE(t1.ok);
  EXPECT_TRUE(t1.tables.gc.empty()) << "no ISDN or GlobalCall board";
  EXPECT_TRUE(t1.tables.gcInfo.empty());

  Built gc = build({board(kDtiGlobalCall, {5, -1, 7}), board(kDtiDcb, {})}, 16);
  ASSERT_TRUE(gc.ok) << gc.error;
  // Boards are numbered from 1: two boards give three entries, and entry 0 is no board. Slots
  // follow the same scheme.
  ASSERT_EQ(gc.tables.gc.size(), 3u);
  const GcBoard& g = gc.tables.gc[1];
  EXPECT_EQ(g.handle, 40 + kDtiGlobalCall);
  EXPECT_EQ(g.channels, 3);
  ASSERT_EQ(g.slots.size(), 4u);
  // The -1 handle of the unopened slot must come out as line device 0, with no IE buffer, while
  // its release flag is still set.
  const long lineDevs[] = {5, 0, 7};
  for (int c = 1; c <= 3; ++c) {
    const GcSlot& s = g.slots[static_cast<std::size_t>(c)];
    EXPECT_EQ(s.board, 1);
    EXPECT_EQ(s.lineDev, lineDevs[c - 1]) << "slot " << c;
    EXPECT_EQ(s.ie.size(), s.lineDev ? 16u : 0u) << "slot " << c;
    EXPECT_TRUE(s.release);
  }
  EXPECT_EQ(gc.tables.gc[2].type, kDtiDcb);
  EXPECT_TRUE(gc.tables.gc[2].slots.empty());
  EXPECT_EQ(gc.tables.gcInfo.size(), 512u);
}

TEST(GcTables, AnIsdnSpanKeepsItsSignallingChannel) {
  const struct {
    const char* hasd;   // HASD1, null for unset
    int channels;
    bool dChannel;
  } cases[] = {{nullptr, 24, true}, {"no", 24, false}, {"YES", 24, true}, {nullptr, 23, false}};
  for (const auto& c : cases) {
    // Has to happen before build(), as the expected signalling channel changes with the variable.
    if (c.hasd) setenv("HASD1", c.hasd, 1);
    else unsetenv("HASD1");
    Built r = build({board(kDtiIsdn, handles(c.channels))});
    ASSERT_TRUE(r.ok) << r.error;
    const GcSlot& last = r.tables.gc[1].slots.back();
    EXPECT_EQ(last.dChannel, c.dChannel) << (c.hasd ? c.hasd : "unset") << ", " << c.channels << " channels";
    // A signalling channel has line device 0 in place of 124; with HASD1 "no" the 24th slot keeps
    // 124.
    EXPECT_EQ(last.lineDev, c.dChannel ? 0 : 100 + c.channels);
  }
  // Tests run later in this process must not inherit the last setting.
  unsetenv("HASD1");
}

// The IE size is refused even with no boards at all. A type 0 board, accepted on its own above, is
// refused beside an ISDN board, and the message counts boards from 1.
TEST(GcTables, RefusedSetUps) {
  const struct {
    std::vector<DtiBoard> boards;
    int ieBytes;
    const char* error;
  } cases[] = {
      {{board(kDtiGlobalCall, handles(2))}, 272, "MAXIE too large"},
      {{}, 272, "MAXIE too large"},
      {{board(kDtiIsdn, handles(2)), board(0, handles(2))}, 0, "Bad type 0 GC board 2"},
      {{board(kDtiMsi, {}), board(kDtiGlobalCall, handles(1)), board(kDtiRouted, {})}, 0, "Bad type 3 GC board 3"},
  };
  for (const auto& c : cases) {
    Built r = build(c.boards, c.ieBytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
  }
  // 271 is the largest IE size accepted, one below the refused 272.
  EXPECT_TRUE(build({board(kDtiGlobalCall, handles(1))}, 271).ok);
}

}  // namespace
