// The kb builtins on keys already queued (no task has to wait).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/console.h"
#include "engine/console_builtins.h"
#include "engine/keyboard.h"
#include "engine/task.h"

namespace {

// Runs a builtin's handler directly, without a program or interpreter. The arguments in g_call
// point into the strings of args, which outlive the call; the result is emptied first, so that one
// left by an earlier call cannot pass for this one's.
std::u16string kb_call(const char* name, const std::vector<std::u16string>& args) {
  g_call.argc = static_cast<int>(args.size());
  g_call.args = g_call.places;
  for (std::size_t i = 0; i < args.size(); ++i)
    g_call.places[i] = BuiltinArg{args[i].c_str(), 0, static_cast<std::uint32_t>(args[i].size()), ArgKind::Text};
  bi_ret_empty();
  bi_handler(builtin_slot(name))();
  return bi_result();
}

// The high byte goes in as the scan code and the low byte as the character: 0x1E61 gives 0x1E and
// 'a'.
void type(std::uint16_t code) {
  kb_keystroke(code, static_cast<std::uint8_t>(code >> 8), static_cast<char16_t>(code & 0xFF), kNumLock);
}

class KbBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    VidOnPymStart();
    BiVidOnPymStart();
    BiKbOnPymStart();
    task_.number = 3;
    g_cur_task = &task_;
  }
  // The task is a member of the fixture, so the global must not point to it after the test.
  void TearDown() override { g_cur_task = nullptr; }
  TaskContext task_;
};

TEST_F(KbBuiltins, QueuedKeysAreReadWithoutWaiting) {
  type(0x1E61);
  type(kKeyHome);
  EXPECT_EQ(kb_call("kb_qsize", {}), u"2");
  EXPECT_EQ(kb_call("kb_getx", {}), u"1e61");     // left queued
  EXPECT_EQ(kb_call("kb_GetCode", {u"#UN"}), u"1e00611");
  EXPECT_EQ(kb_call("kb_get", {}), u"a");
  EXPECT_EQ(kb_call("kb_GetChar", {}), u"");       // Home has no character
  EXPECT_EQ(kb_call("kb_qsize", {}), u"0");
  EXPECT_EQ(kb_call("kb_class", {u"4700", u"e"}), u"1");
  EXPECT_EQ(kb_call("kb_class", {u"4700", u"7"}), u"");
  EXPECT_EQ(kb_call("kb_GetClass", {u"1c000d", u"e"}), u"1");
}

TEST_F(KbBuiltins, EditTakesQueuedKeysAndLeavesTheRest) {
  // Three steps right pass over "abc", 0x2D78 types 'x' (0x78) at the end, and Enter closes the
  // editor. The last key, 0x1E61, is the one still queued afterwards.
  for (std::uint16_t k : {kKeyRight, kKeyRight, kKeyRight, std::uint16_t(0x2D78), kKeyEnter, std::uint16_t(0x1E61)}) type(k);
  EXPECT_EQ(kb_call("kb_edit", {u"5", u"10", u"8", u"2", u"abc"}), u"abcx");
  EXPECT_EQ(console().row_text(5), u"          abcx");
  EXPECT_EQ(console().cell(5, 10).attr, 0x70);
  EXPECT_EQ(kb_call("kb_qsize", {}), u"1");
}

}  // namespace
