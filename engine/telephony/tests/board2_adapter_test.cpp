// The digital, conference and fax adapter pieces that need no board: the
// transition letters, the conference parties' digit table, the talker count
// of a failed call, the fax parameter that needs no call, and the fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dti_letters.h"
#include "du_digital.h"
#include "du_fax.h"

namespace {

// A transition bit is set only when every event bit of its mask is present, so half a mask gives
// nothing.
TEST(DigitalTransitions, BitsNeedTheirWholeEventMask) {
  struct Case {
    std::uint32_t data, bits;
  };
  // 0x1111 holds the whole of 0x0011, 0x0110 and 0x1000 and gives 0x001 | 0x002 | 0x100 = 0x103,
  // while 0x0010 is only a part of the first two and gives 0.
  for (const Case& c : {Case{0x0011, 0x001}, Case{0x0010, 0x000}, Case{0x0110, 0x002}, Case{0x0022, 0x004},
                        Case{0x0033, 0x005}, Case{0x0880, 0x080}, Case{0x1000, 0x100}, Case{0x1111, 0x103},
                        Case{0x0001, 0x000}})
    EXPECT_EQ(dti_transition_bits(c.data), c.bits) << std::hex << c.data;
  EXPECT_EQ(dti_letter(u'a')->mask, 0x0110);
  EXPECT_EQ(dti_letter(u'w')->bit, 0x100);
  // A character without a row gives a null pointer, so a caller has to test the result before
  // reading mask or bit.
  EXPECT_EQ(dti_letter(u'x'), nullptr);
  EXPECT_EQ(dti_letter(u'h'), nullptr);
}

// The party table and the current task are globals, so each test gets a fresh table and its own
// task, and hands both back empty.
class DcbParties : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table never grows: with three entries, a fourth party is dropped.
    board_tables().dcbDigs.assign(3, DcbDig{});
    task_.number = 4;
    task_.state = TaskState::Exec;
    // dcb_wait_digits takes no task; it records the current one, which dcb_clear_wait(&task_) then
    // finds.
    g_cur_task = &task_;
  }
  void TearDown() override {
    board_tables().dcbDigs.clear();
    // task_ ends with the fixture, so the global must not keep pointing to it.
    g_cur_task = nullptr;
  }
  static std::u16string digits(int key) {
    std::u16string d;
    EXPECT_EQ(dcb_get_digits(key, &d), 0);
    return d;
  }
  TaskContext task_;
};

// dcb_watch_party takes board, key and conference. Digits arrive by board and conference, but are
// read and cleared by key.
TEST_F(DcbParties, DigitsOfAWatchedPartyAreKeptUntilCleared) {
  dcb_watch_party(5, 30, 7);
  dcb_watch_party(6, 31, 7);
  EXPECT_EQ(du_dcbdig_find(30), 0);
  EXPECT_EQ(du_dcbdig_find(31), 1);
  EXPECT_EQ(du_dcbdig_find(99), -2);
  dcb_add_digits(5, 7, "12");
  dcb_add_digits(5, 8, "9");   // another conference: not this party
  dcb_add_digits(5, 7, "#");
  EXPECT_EQ(digits(30), u"12#");
  EXPECT_EQ(digits(31), u"");
  EXPECT_EQ(dcb_clear_digits(30), 0);
  EXPECT_EQ(digits(30), u"");
  // The state, not the empty text, gives kDuNoDigits: the cleared entry just above still returned
  // 0 with an empty string.
  board_tables().dcbDigs[0].state = 1;
  std::u16string none;
  EXPECT_EQ(dcb_get_digits(30, &none), kDuNoDigits);
}

// A second wait is refused even for the same task; once the wait is cleared, the party accepts a
// waiter again.
TEST_F(DcbParties, OneWaiterPerPartyAndUnknownKeys) {
  dcb_watch_party(5, 30, 7);
  EXPECT_EQ(dcb_wait_digits(30), 0);
  EXPECT_EQ(dcb_wait_digits(30), kDuAlreadyWaiting);
  EXPECT_EQ(dcb_wait_digits(77), kDuNoDcbKey);
  EXPECT_TRUE(dcb_clear_wait(&task_));
  EXPECT_FALSE(dcb_clear_wait(&task_));
  EXPECT_EQ(dcb_wait_digits(30), 0);
}

TEST_F(DcbParties, ReleasedPartiesKeepTheirKeyAndWatchReusesFreeEntries) {
  dcb_watch_party(5, 30, 7);
  dcb_watch_party(6, 31, 7);
  dcb_watch_party(8, 32, 9);
  dcb_watch_party(10, 33, 9);   // the table is full: nothing happens
  EXPECT_EQ(du_dcbdig_find(33), -2);
  // Entry 1 is in conference 7 too but on board 6, so it stays.
  dcb_unwatch_party(5, 7);       // one party of conference 7
  EXPECT_EQ(board_tables().dcbDigs[0].board, -1);
  EXPECT_EQ(board_tables().dcbDigs[1].board, 6);
  dcb_unwatch_party(-1, 9);      // every party of conference 9
  EXPECT_EQ(board_tables().dcbDigs[2].board, -1);
  EXPECT_EQ(du_dcbdig_find(30), 0);
  // Entries 0 and 2 are both free here, and key 30 goes back to entry 0, so its index does not
  // change.
  dcb_watch_party(5, 30, 11);   // its own released entry again
  EXPECT_EQ(board_tables().dcbDigs[0].value, 11);
}

// Only du_dcbdig_find reports the missing table like an unknown key, with -2; the calls that
// return an error number have kDuNoDcbDig for it.
TEST_F(DcbParties, WithoutTheTableEverythingIsRefused) {
  board_tables().dcbDigs.clear();
  std::u16string d;
  EXPECT_EQ(du_dcbdig_find(30), -2);
  EXPECT_EQ(dcb_wait_digits(30), kDuNoDcbDig);
  EXPECT_EQ(dcb_get_digits(30, &d), kDuNoDcbDig);
  EXPECT_EQ(dcb_clear_digits(30), kDuNoDcbDig);
  EXPECT_FALSE(dcb_clear_wait(&task_));
  EXPECT_EQ(du_dcb_setdigitmsk(1 + 256, 1, 0xFFFF, 0), kDuNoDcbDig);
}

// The count is preset to 7 so that a write by the failed call would show.
TEST(DcbTalkers, CountStaysWhenTheCallFails) {
  std::uint16_t count = 7;
  MS_CDT list[4];
  EXPECT_EQ(du_lrdcb_gettalkers(1 + 256, 1, &count, list), kDuNoBoard);
  EXPECT_EQ(count, 7);
}

// The two channel lookups return the error negated, where setparm and stat return it as it is.
TEST(FaxAdapter, FixedParameterAndMissingChannels) {
  std::uint8_t buffer[33] = {};
  long value = 0;
  EXPECT_EQ(du_fx_getparm(1, 67, buffer), 1);
  EXPECT_EQ(du_fx_setparm(1, 16, buffer), kDuNoFaxChannel);
  EXPECT_EQ(du_fx_stat(1, 1, &value), kDuNoFaxChannel);
  EXPECT_EQ(du_fx_voice_channel(1), -kDuNoFaxChannel);
  EXPECT_EQ(du_fx_channel_of_voice(0), -kDuNoFaxChannel);
}

// Letters combine in any order, and an unknown one is ignored: "uBi" gives weight 700 with italic
// and underline, "x" the plain font.
TEST(FaxFonts, StyleLettersInAnyCase) {
  struct Case {
    const char* style;
    int weight;
    bool italic, underline;
  };
  for (const Case& c : {Case{"", 400, false, false}, Case{"b", 700, false, false}, Case{"IU", 400, true, true},
                        Case{"uBi", 700, true, true}, Case{"x", 400, false, false}}) {
    int font = 0;
    ASSERT_EQ(du_make_font("Courier", 12, c.style, 255, &font), 0);
    const FaxFont* f = du_font(font);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->weight, c.weight) << c.style;
    EXPECT_EQ(f->italic, c.italic) << c.style;
    EXPECT_EQ(f->underline, c.underline) << c.style;
    EXPECT_EQ(du_free_font(font), 0);
    // The handle is dead after the first free, so a second one must report an error.
    EXPECT_NE(du_free_font(font), 0);
  }
}

TEST(StationAdapter, MissingStationsHaveNoHookState) {
  EXPECT_EQ(du_ms_hookstate(1, 1), -1);
  EXPECT_EQ(du_ms_genringex((1 << 8) | 1, 2, 3), kDuNoBoard);
}

}  // namespace
