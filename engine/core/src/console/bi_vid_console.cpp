// The vid_* builtins: a per-task cursor and attribute on the console, and the
// attribute table; pymlog writes to the log and, by its tag, to the console.
#include <cstring>
#include <string>
#include <vector>

#include "bi_args.h"
#include "engine/console.h"
#include "engine/console_builtins.h"
#include "engine/host_ui.h"
#include "engine/log.h"
#include "engine/start.h"
#include "engine/thread_stats.h"
#include "settings/settings.h"
#include "vid_task_state.h"

namespace {

// Carries out the vid_* builtins on the one shared console, drawing with the attribute of the
// current task and, for vid_print and vid_put_nch, at that task's cursor. vid_write and pymlog
// instead append lines at the console's own output position. A task keeps its attribute in the
// high byte of a word, which attr_of takes out and attr_word puts in. The task states must be
// allocated before these builtins run; the console itself is set up by VidOnPymStart and given
// back by VidOnPymStop.
std::uint8_t attr_of(const VidTaskRef& t) { return static_cast<std::uint8_t>(t.attr >> 8); }
std::uint16_t attr_word(unsigned attribute) { return static_cast<std::uint16_t>((attribute & 0xFF) << 8); }

std::u16string joined_args() {
  std::u16string s;
  for (int i = 0; i < g_call.argc; ++i) s += bi_arg(i);
  return s;
}

void vid_write() { console().write_line(joined_args(), attr_of(vid_current_task())); }

void vid_print() {
  VidTaskRef t = vid_current_task();
  for (int i = 0; i < g_call.argc; ++i) {
    std::u16string_view text = bi_arg(i);
    console().put(t.row, t.col, text, attr_of(t));
    // Text that runs past the row's end wraps the column only; the task's row stays as it is.
    t.col = static_cast<std::uint8_t>((static_cast<std::size_t>(t.col) + text.size()) % kConsoleCols);
  }
}

// Only the low bytes of the position count.
void vid_cur_pos() {
  // The mask makes 257 count as 1, and a missing argument (-1) as 255.
  int row = bi_int(0, -1) & 0xFF, col = bi_int(1, -1) & 0xFF;
  if (row >= kOutputRows || col >= kConsoleCols) return;
  VidTaskRef t = vid_current_task();
  t.row = static_cast<std::uint8_t>(row);
  t.col = static_cast<std::uint8_t>(col);
  console().set_cursor(row, col);
}

void vid_set_attr() {
  VidTaskRef t = vid_current_task();
  if (g_call.argc >= 2) {
    // The first argument fills the low four bits and the second the high four: 7 and 1 give 0x17,
    // stored as 0x1700.
    t.attr = attr_word(static_cast<unsigned>((bi_int(0, 0) & 0x0F) | ((bi_int(1, 0) & 0x0F) << 4)));
    return;
  }
  // As an unsigned number a negative or missing code becomes very large, so the one comparison
  // below refuses it too.
  auto code = static_cast<std::uint32_t>(bi_int(0, -1));
  if (code < kAttrCodes) t.attr = attr_word(vid_attr_code(code));
}

void vid_attr_def() {
  if (bi_has(1)) vid_attr_define(static_cast<std::uint32_t>(bi_int(0, -1)), static_cast<std::uint8_t>(bi_int(1, 0)));
}

void vid_clear() {
  VidTaskRef t = vid_current_task();
  console().fill(0, 0, kConsoleCols, kOutputRows, u' ', attr_of(t));
  t.row = t.col = 0;
}

// The area vid_scroll moves. It is shared by the tasks, and starts as all output rows at each
// engine start.
struct Area {
  int row = 0, col = 0, width = kConsoleCols, height = kOutputRows;
} g_area;

void vid_scroll_area() {
  Area a{bi_int(0, -1), bi_int(1, -1), bi_int(2, 0), bi_int(3, 0)};
  if (a.row < 0 || a.col < 0 || a.width <= 0 || a.height <= 0) return;
  // Checked against all console rows, not just the output rows as in rect_ok. A refused area
  // leaves the former one in force.
  if (a.row + a.height > kConsoleRows || a.col + a.width > kConsoleCols) return;
  g_area = a;
}

void vid_scroll() {
  int lines = bi_int(0, 0);
  // scroll() limits the count to the area's height, so 26 lines wipe any area of up to 26 rows.
  if (lines == 0) lines = 26;
  console().scroll(g_area.row, g_area.col, g_area.width, g_area.height, lines, attr_of(vid_current_task()));
}

// Does not look at the sign of width and height; the callers test that themselves.
bool rect_ok(int row, int col, int width, int height) {
  return row >= 0 && col >= 0 && row + height <= kOutputRows && col + width <= kConsoleCols;
}

void vid_box() {
  int row = bi_int(0, -1), col = bi_int(1, -1), w = bi_int(2, 0), h = bi_int(3, 0);
  // Below two by two the corners would fall on each other. At exactly two the edges have length 0,
  // which fill() ignores, and the corners alone are drawn.
  if (w < 2 || h < 2 || !rect_ok(row, col, w, h)) return;
  std::uint8_t a = attr_of(vid_current_task());
  ConsoleBuffer& c = console();
  c.fill(row, col + 1, w - 2, 1, char16_t(205), a);
  c.fill(row + h - 1, col + 1, w - 2, 1, char16_t(205), a);
  c.fill(row + 1, col, 1, h - 2, char16_t(186), a);
  c.fill(row + 1, col + w - 1, 1, h - 2, char16_t(186), a);
  c.fill(row, col, 1, 1, char16_t(201), a);
  c.fill(row, col + w - 1, 1, 1, char16_t(187), a);
  c.fill(row + h - 1, col, 1, 1, char16_t(200), a);
  c.fill(row + h - 1, col + w - 1, 1, 1, char16_t(188), a);
}

void vid_fill() {
  int row = bi_int(0, -1), col = bi_int(1, -1), w = bi_int(2, 0), h = bi_int(3, 0);
  const char16_t* ch = bi_arg(4);
  if (w <= 0 || h <= 0 || !*ch || !rect_ok(row, col, w, h)) return;
  console().fill(row, col, w, h, ch[0], attr_of(vid_current_task()));
}

void vid_put_nch() {
  const char16_t* ch = bi_arg(0);
  int count = bi_int(1, 0);
  // The count is limited before a string of that length is built.
  if (!*ch || count <= 0 || count > kConsoleCells) return;
  VidTaskRef t = vid_current_task();
  console().put(t.row, t.col, std::u16string(static_cast<std::size_t>(count), ch[0]), attr_of(t));
  t.col = static_cast<std::uint8_t>((t.col + count) % kConsoleCols);
}

void pymlog() {
  std::u16string line = joined_args();
  log_write((line + u"\n").c_str());
  std::u16string_view first = bi_arg(0);
  // "@L" keeps a line in the log alone, "@E" also counts an error and shows the line, and for
  // other lines the setting decides.
  if (first.substr(0, 2) == u"@L") return;
  if (first.substr(0, 2) == u"@E") {
    error_count_add();
    return console().write_line(line, kAttrError);
  }
  if (setting_bool(setting_row::Trace_OutputToPymBox)) console().write_line(line, kAttrNormal);
}

}  // namespace

// The attribute codes are not touched: their definitions last the process.
bool BiVidOnPymStart() {
  // Allocated before the builtins are registered, because they work on these states.
  if (!vid_tasks_allocate(setting_int(setting_row::Task_MaxCount))) return out_of_memory();
  g_area = Area{};
  bi_register({
      {Builtin::vid_write, vid_write}, {Builtin::vid_print, vid_print},
      {Builtin::vid_cur_pos, vid_cur_pos}, {Builtin::vid_set_attr, vid_set_attr},
      {Builtin::vid_attr_def, vid_attr_def}, {Builtin::vid_clear, vid_clear},
      {Builtin::vid_scroll_area, vid_scroll_area}, {Builtin::vid_scroll, vid_scroll},
      {Builtin::vid_box, vid_box}, {Builtin::vid_fill, vid_fill},
      {Builtin::vid_put_nch, vid_put_nch}, {Builtin::pymlog, pymlog},
  });
  return true;
}

void BiVidOnPymStop() { vid_tasks_free(); }

bool VidOnPymStart() {
  // The cells are renewed first, so that the host UI starts on a blank console.
  console().allocate();
  note_engine_thread();
  apply_engine_priorities();
  return host_ui_start();
}

void VidOnPymStop() { console().release(); }
