// The display library's pieces that need no window: colours, clock text,
// title macros, key mapping, thread figures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <Qt>

#include "console_palette.h"
#include "engine/console_clock.h"
#include "engine/log.h"
#include "key_map.h"
#include "system_dialogs.h"
#include "engine/thread_stats.h"
#include "title_macros.h"

namespace {

// Checks functions that turn plain values into colours, texts, key codes and status lines, mostly
// from tables of inputs and expected results. No engine is started; only the thread figures touch
// the system, by reading the times of the calling thread. Wide text is narrowed one unit at a time
// for readable failure messages, which is right for ASCII only.
std::string s8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(ConsolePalette, AttributeBytesPickForegroundAndBackground) {
  ConsolePalette p({192, 192, 192}, {0, 0, 40});
  // The low half of the byte picks the foreground, the high half the background. The constructor's
  // colours stand in for foreground 7 and background 0 only: 0x70 still gives black on grey {160,
  // 160, 160}. In 0x86 the top bit selects background 8, {80, 80, 80}.
  struct Case {
    std::uint8_t attr;
    Rgb fg, bg;
  } const cases[] = {
      {0x07, {192, 192, 192}, {0, 0, 40}}, {0x0E, {255, 255, 80}, {0, 0, 40}},
      {0x4F, {255, 255, 255}, {160, 0, 0}}, {0x70, {0, 0, 0}, {160, 160, 160}},
      {0x02, {0, 160, 0}, {0, 0, 40}},     {0x86, {160, 80, 0}, {80, 80, 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p.foreground(c.attr), c.fg) << int(c.attr);
    EXPECT_EQ(p.background(c.attr), c.bg) << int(c.attr);
  }
}

TEST(ConsoleClock, TextOrBlanks) {
  // Each part has a different number, so a swapped day and month would show. The text has 4 + 8 +
  // 1 + 8 = 21 characters.
  StampTime t{2026, 3, 4, 5, 6, 7, 0};
  EXPECT_EQ(s8(clock_text(t, true)), "QEL 26/03/04 05:06:07");
  EXPECT_EQ(clock_text(t, true).size(), 21u);
  // Switched off, the clock gives as many blanks as the text is long, enough to cover an old one.
  EXPECT_EQ(clock_text(t, false), std::u16string(21, u' '));
}

TEST(TitleMacros, FirstOccurrenceOfEachMacroIsReplaced) {
  // The path splits into an empty drive, /srv/ivr/ with its closing slash, app, and .pym with its
  // dot.
  struct Case {
    std::u16string tmpl, want;
  } const cases[] = {
      {u"QEL Control Panel - %drive%%path%%name%%ext%", u"QEL Control Panel - /srv/ivr/app.pym"},
      {u"%name% and %name%", u"app and %name%"},
      {u"[%file%]", u"[/srv/ivr/app.pym]"},
      {u"%ext%%path%", u".pym/srv/ivr/"},
      {u"plain", u"plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(s8(expand_title_macros(c.tmpl, u"/srv/ivr/app.pym")), s8(c.want));
  // This path has 407 characters. The result is held to the template's 6 plus 260, which makes
  // 266.
  std::u16string longPath = u"/" + std::u16string(400, u'd') + u"/x.pym";
  EXPECT_EQ(expand_title_macros(u"%file%", longPath).size(), 6u + 260u);
}

TEST(KeyMap, QtKeysBecomeVirtualKeys) {
  // A shifted character gives the key it is typed with: '!' becomes '1' and '}' becomes 0xDD. Keys
  // without a counterpart give 0.
  struct Case {
    int key;
    unsigned vk;
  } const cases[] = {
      {Qt::Key_A, 'A'},         {Qt::Key_Z, 'Z'},         {Qt::Key_5, '5'},         {Qt::Key_Exclam, '1'},
      {Qt::Key_Return, 0x0D},   {Qt::Key_Escape, 0x1B},   {Qt::Key_Left, 0x25},     {Qt::Key_F10, 0x79},
      {Qt::Key_Control, 0x11},  {Qt::Key_Pause, 0x13},    {Qt::Key_Cancel, 0x03},   {Qt::Key_Colon, 0xBA},
      {Qt::Key_BraceRight, 0xDD}, {Qt::Key_unknown, 0},  {Qt::Key_Meta, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(virtual_key(c.key, 0).vk, c.vk) << c.key;
  EXPECT_EQ(virtual_key(Qt::Key_A, 38).keyData >> 16, 30);   // X11 code of A is its PC scan code + 8
}

TEST(ThreadStats, FiguresAndNames) {
  // 250 of 1000 ms are 25 %. More CPU time than elapsed time is capped at 100 %, and no elapsed
  // time gives 0 % where a division would fail.
  EXPECT_EQ(format_cpu(250, 1000), "250 ms 25 %");
  EXPECT_EQ(format_cpu(1500, 1000), "1500 ms 100 %");
  EXPECT_EQ(format_cpu(0, 0), "0 ms 0 %");
  // Each of the seven priorities must have a nice value of its own, or the way back would not
  // return it.
  for (int prio : {-15, -2, -1, 0, 1, 2, 15}) EXPECT_EQ(thread_priority_of_nice(nice_of_thread_priority(prio)), prio);
  EXPECT_EQ(thread_priority_name(2), "Highest");
  // A number without a name is shown as eight hexadecimal digits.
  EXPECT_EQ(thread_priority_name(7), "0x00000007");
  EXPECT_EQ(priority_class_name(class_of_nice(0)), "Normal");
  EXPECT_EQ(priority_class_name(5), "0x00000005");
  ThreadTimes t = thread_times(static_cast<unsigned long>(gettid()));
  ASSERT_TRUE(t.ok);
  EXPECT_GT(t.startMs, 0);
  EXPECT_EQ(format_creation_time(t.startMs).size(), std::string("12/31/26 23:59:59.99").size());
}

TEST(TesterStatus, RunningThenTheCallThenNoResponse) {
  // Movement wins over the name of the call. Without movement the name is shown, and an empty name
  // means no response.
  struct Case {
    bool moved;
    const char* calling;
    const char* shown;
  } const cases[] = {
      {true, "kb_get", "Running"},
      {false, "kb_get", "Calling kb_get"},
      {false, "wi_later", "Calling wi_later"},
      {false, "", "(No response)"},
  };
  for (const Case& c : cases) EXPECT_EQ(scheduler_status(c.moved, c.calling).toStdString(), c.shown) << c.calling;
}

}  // namespace
