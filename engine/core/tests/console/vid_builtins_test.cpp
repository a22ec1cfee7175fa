// The vid builtins called as the dispatcher calls them, read back from the
// console cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/console_builtins.h"
#include "engine/log.h"

namespace {

struct Arg {
  std::u16string text;
  std::int32_t value;
};

void call(const char* name, const std::vector<Arg>& args) {
  g_call.argc = static_cast<int>(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    g_call.args[i] = args[i].text.c_str();
    g_call.ints[i] = args[i].value;
  }
  bi_handler(builtin_slot(name))();
}

Arg n(int v) {
  std::string s = std::to_string(v);
  return Arg{std::u16string(s.begin(), s.end()), v};
}
Arg t(const char16_t* s) { return Arg{s, 0}; }

class VidBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    VidOnPymStart();
    BiVidOnPymStart();
  }
};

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

TEST_F(VidBuiltins, BoxFillScrollAndClear) {
  call("vid_box", {n(1), n(1), n(4), n(3)});
  EXPECT_EQ(console().row_text(1), std::u16string(u" ") + char16_t(201) + char16_t(205) + char16_t(205) + char16_t(187));
  EXPECT_EQ(console().row_text(2), std::u16string(u" ") + char16_t(186) + u"  " + char16_t(186));
  call("vid_box", {n(22), n(0), n(4), n(3)});   // passes row 23: nothing
  EXPECT_EQ(console().row_text(22), u"");
  call("vid_fill", {n(10), n(0), n(2), n(2), t(u"xyz")});
  EXPECT_EQ(console().row_text(11), u"xx");
  call("vid_scroll_area", {n(10), n(0), n(80), n(2)});
  call("vid_scroll", {n(1)});
  EXPECT_EQ(console().row_text(10), u"xx");
  EXPECT_EQ(console().row_text(11), u"");
  call("vid_write", {t(u"run"), t(u"ning")});
  EXPECT_EQ(console().row_text(0), u"running");
  call("vid_clear", {});
  for (int r = 0; r < kOutputRows; ++r) EXPECT_EQ(console().row_text(r), u"");
}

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
