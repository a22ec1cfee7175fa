// The vid builtins called as the dispatcher calls them, read back from the
// console cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/console_builtins.h"
#include "engine/log.h"
#include "engine/task.h"
#include "settings/settings.h"

namespace {

// One builtin argument in both forms, text and number. It owns the text, because call() hands the
// handler only a pointer into it.
struct Arg {
  std::u16string text;
  std::int32_t value;
};

void call(const char* name, const std::vector<Arg>& args) {
  g_call.argc = static_cast<int>(args.size());
  g_call.args = g_call.places;
  for (std::size_t i = 0; i < args.size(); ++i)
    g_call.places[i] = BuiltinArg{args[i].text.c_str(), args[i].value, static_cast<std::uint32_t>(args[i].text.size()),
                                  ArgKind::Reading};
  bi_handler(builtin_slot(name))();
}

// A number comes with its digits as text: 14 gives u"14" and 14. Widening char by char works
// because digits and the minus sign are ASCII.
Arg n(int v) {
  std::string s = std::to_string(v);
  return Arg{std::u16string(s.begin(), s.end()), v};
}
Arg t(const char16_t* s) { return Arg{s, 0}; }

class VidBuiltins : public ::testing::Test {
 protected:
  // Both start steps run before every test, so each begins from the state they set up. No task is
  // made current here, unlike in VidTaskState.
  void SetUp() override {
    VidOnPymStart();
    BiVidOnPymStart();
  }
};

// Foreground 14 on background 1 gives 1 * 16 + 14 = 0x1E. The seven characters of "Name:ab" fill
// columns 3 to 9, so the three dashes take 10 to 12 and the "!" lands on column 13.
TEST_F(VidBuiltins, PrintAtTheCursorInTheTaskAttribute) {
  call("vid_cur_pos", {n(2), n(3)});
  call("vid_set_attr", {n(14), n(1)});
  call("vid_print", {t(u"Name:"), t(u"ab")});
  EXPECT_EQ(console().row_text(2), u"   Name:ab");
  EXPECT_EQ(console().cell(2, 3).attr, 0x1E);
  call("vid_cur_pos", {n(24), n(0)});   // outside the cursor rows: ignored
  call("vid_set_attr", {n(2)});         // attribute-table entry 2: reverse
  call("vid_put_nch", {t(u"-"), n(3)});
  EXPECT_EQ(console().row_text(2), u"   Name:ab---");
  EXPECT_EQ(console().cell(2, 10).attr, 0x70);
  call("vid_attr_def", {n(5), n(0x2A)});
  call("vid_set_attr", {n(5)});
  call("vid_print", {t(u"!")});
  EXPECT_EQ(console().cell(2, 13).attr, 0x2A);
}

// The box arguments are row, column, width and height: width 4 from column 1 gives a corner, two
// bars and a corner. The numbers 201, 205, 187 and 186 are the double-line characters of code page
// 437, kept in the cells as they are.
TEST_F(VidBuiltins, BoxFillScrollAndClear) {
  call("vid_box", {n(1), n(1), n(4), n(3)});
  EXPECT_EQ(console().row_text(1), std::u16string(u" ") + char16_t(201) + char16_t(205) + char16_t(205) + char16_t(187));
  EXPECT_EQ(console().row_text(2), std::u16string(u" ") + char16_t(186) + u"  " + char16_t(186));
  call("vid_box", {n(22), n(0), n(4), n(3)});   // passes row 23: nothing
  EXPECT_EQ(console().row_text(22), u"");
  // Only the first character of the text is used, so "xyz" fills the two by two area with x.
  call("vid_fill", {n(10), n(0), n(2), n(2), t(u"xyz")});
  EXPECT_EQ(console().row_text(11), u"xx");
  call("vid_scroll_area", {n(10), n(0), n(80), n(2)});
  // Scrolling the area of rows 10 and 11 up by one moves row 11 into row 10 and blanks row 11.
  call("vid_scroll", {n(1)});
  EXPECT_EQ(console().row_text(10), u"xx");
  EXPECT_EQ(console().row_text(11), u"");
  call("vid_write", {t(u"run"), t(u"ning")});
  EXPECT_EQ(console().row_text(0), u"running");
  call("vid_clear", {});
  for (int r = 0; r < kOutputRows; ++r) EXPECT_EQ(console().row_text(r), u"");
}

// The prefix is looked for in the joined line: "@E" and " failed" arrive as two arguments and
// still make one error line. That line reaches the console although trace output is off, and it
// alone raises the count.
TEST_F(VidBuiltins, PymlogShowsErrorLinesOnTheConsoleAndCountsThem) {
  int errors = error_count();
  call("pymlog", {t(u"plain "), t(u"line")});
  call("pymlog", {t(u"@Lonly "), t(u"log")});
  EXPECT_EQ(console().row_text(0), u"");   // console output of traces is off
  call("pymlog", {t(u"@E"), t(u" failed")});
  EXPECT_EQ(error_count(), errors + 1);
  EXPECT_EQ(console().row_text(0), u"@E failed");
  EXPECT_EQ(console().cell(0, 0).attr, kAttrError);
}

}  // namespace

namespace {

// Two tasks in their own slots; the arrays are sized by the task slots.
class VidTaskState : public ::testing::Test {
 protected:
  // The numbers 3 and 7 pick the slots that vid_task_attr_word(3) and vid_task_attr_word(7) read
  // in the tests.
  void SetUp() override {
    VidOnPymStart();
    BiVidOnPymStart();
    a_.number = 3;
    b_.number = 7;
    g_cur_task = &a_;
  }
  // g_cur_task points at a member of this fixture, so it is cleared before the fixture is
  // destroyed.
  void TearDown() override {
    g_cur_task = nullptr;
    BiVidOnPymStop();
  }
  TaskContext a_, b_;
};

// Codes 0 to 3 have attributes from the start and 4 and 31 read as zero. From 32 on a code is
// outside the table and gives the normal 0x07.
TEST_F(VidTaskState, AttributeCodesAtLoadAndOutOfRange) {
  struct Case {
    std::uint32_t code;
    std::uint8_t attribute;
  };
  for (const Case& c : {Case{0, 0x07}, Case{1, 0x0F}, Case{2, 0x70}, Case{3, 0x87}, Case{4, 0x00}, Case{31, 0x00},
                        Case{32, 0x07}, Case{0xFFFFFFFFu, 0x07}})
    EXPECT_EQ(vid_attr_code(c.code), c.attribute) << "code " << c.code;
}

// The word holds the attribute in its high byte, so 0x07 reads as 0x0700. The table of codes is
// shared: code 6, defined while a_ is current, gives 0x1E to b_ too, while each task keeps its own
// word.
TEST_F(VidTaskState, DefinedCodeGivesTheAttributeWordInEveryTask) {
  EXPECT_EQ(vid_task_attr_word(3), 0x0700);
  call("vid_attr_def", {n(6), n(0x11E)});   // the low byte counts
  call("vid_set_attr", {n(6)});
  EXPECT_EQ(vid_task_attr_word(3), 0x1E00);
  g_cur_task = &b_;
  EXPECT_EQ(vid_attr_code(6), 0x1E);
  call("vid_set_attr", {n(6)});
  EXPECT_EQ(vid_task_attr_word(7), 0x1E00);
  call("vid_attr_def", {n(32), n(0x55)});
  call("vid_set_attr", {n(32)});             // beyond the table: unchanged
  EXPECT_EQ(vid_task_attr_word(7), 0x1E00);
  EXPECT_EQ(vid_attr_code(32), 0x07);
  // 0x12 keeps only its low nibble 2, so the attribute is 2 * 16 + 4 = 0x24.
  call("vid_set_attr", {n(4), n(0x12)});     // foreground, background: low nibbles
  EXPECT_EQ(vid_task_attr_word(7), 0x2400);
}

// b_ moves and prints between a_'s settings and a_'s print, so a cursor or attribute shared by the
// two would put the "a" in the wrong cell or colour.
TEST_F(VidTaskState, EachTaskKeepsItsOwnCursorAndAttribute) {
  call("vid_cur_pos", {n(4), n(5)});
  call("vid_set_attr", {n(14), n(1)});
  g_cur_task = &b_;
  call("vid_cur_pos", {n(256 + 10), n(2)});  // only the low byte of the row counts
  call("vid_print", {t(u"b")});
  g_cur_task = &a_;
  call("vid_print", {t(u"a")});
  EXPECT_EQ(console().cell(4, 5).ch, u'a');
  EXPECT_EQ(console().cell(4, 5).attr, 0x1E);
  EXPECT_EQ(console().cell(10, 2).ch, u'b');
  EXPECT_EQ(console().cell(10, 2).attr, 0x07);
}

// With no current task the call must not fall back to slot 0, which keeps its 0x0700.
TEST_F(VidTaskState, NoCurrentTaskLeavesTheSlotsAlone) {
  g_cur_task = nullptr;
  call("vid_set_attr", {n(2), n(3)});
  EXPECT_EQ(vid_task_attr_word(0), 0x0700);
}

TEST_F(VidTaskState, TaskNumbersAbove32767HaveTheirOwnSlots) {
  int before = setting_int(setting_row::Task_MaxCount);
  setting_set_int(setting_row::Task_MaxCount, 65533);
  // The arrays get their size at start, so the new task count takes effect only after a stop and a
  // start. The slots are then 0 to 65532, and 65533 reads as 0. Number 40000 would turn negative
  // in a signed 16-bit index.
  BiVidOnPymStop();
  ASSERT_TRUE(BiVidOnPymStart());
  EXPECT_EQ(vid_task_attr_word(65532), 0x0700);
  EXPECT_EQ(vid_task_attr_word(65533), 0);
  TaskContext high;
  high.number = 40000;
  g_cur_task = &high;
  call("vid_set_attr", {n(14), n(1)});
  EXPECT_EQ(vid_task_attr_word(40000), 0x1E00);
  // The settings belong to the whole process, so the old count is put back for the tests that
  // follow.
  setting_set_int(setting_row::Task_MaxCount, before);
}

// After a stop there are no slots, and the word reads 0 instead of the 0x0700 of a started module.
// The second stop finds nothing left to free.
TEST(VidTaskStateStop, StopWithoutStartFreesNothing) {
  BiVidOnPymStop();
  BiVidOnPymStop();
  EXPECT_EQ(vid_task_attr_word(0), 0);
}

}  // namespace
