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
#include "engine/thread_stats.h"
#include "settings/settings.h"

namespace {

struct VidTask {
  int row = 0, col = 0;
  std::uint8_t attr = kAttrNormal;
};

constexpr int kAttrEntries = 32;
std::uint8_t g_attrs[kAttrEntries];
std::vector<VidTask> g_vid;

VidTask& me() {
  std::size_t n = g_cur_task ? static_cast<std::size_t>(g_cur_task->number) : 0;
  if (g_vid.size() <= n) g_vid.resize(n + 1);
  return g_vid[n];
}

std::u16string joined_args() {
  std::u16string s;
  for (int i = 0; i < g_call.argc; ++i) s += g_call.args[i];
  return s;
}

void vid_write() { console().write_line(joined_args(), me().attr); }

void vid_print() {
  VidTask& t = me();
  for (int i = 0; i < g_call.argc; ++i) {
    std::u16string_view text = g_call.args[i];
    console().put(t.row, t.col, text, t.attr);
    t.col = static_cast<int>((static_cast<std::size_t>(t.col) + text.size()) % kConsoleCols);
  }
}

void vid_cur_pos() {
  int row = bi_int(0, -1), col = bi_int(1, -1);
  if (row < 0 || row >= kOutputRows || col < 0 || col >= kConsoleCols) return;
  me().row = row;
  me().col = col;
  console().set_cursor(row, col);
}

void vid_set_attr() {
  if (g_call.argc >= 2) {
    me().attr = static_cast<std::uint8_t>((bi_int(0, 0) & 0x0F) | ((bi_int(1, 0) & 0x0F) << 4));
    return;
  }
  int e = bi_int(0, -1);
  if (e >= 0 && e < kAttrEntries) me().attr = g_attrs[e];
}

void vid_attr_def() {
  int e = bi_int(0, -1);
  if (e >= 0 && e < kAttrEntries && bi_has(1)) g_attrs[e] = static_cast<std::uint8_t>(bi_int(1, 0));
}

void vid_clear() {
  console().fill(0, 0, kConsoleCols, kOutputRows, u' ', me().attr);
  me().row = me().col = 0;
}

struct Area {
  int row = 0, col = 0, width = kConsoleCols, height = kOutputRows;
} g_area;

void vid_scroll_area() {
  Area a{bi_int(0, -1), bi_int(1, -1), bi_int(2, 0), bi_int(3, 0)};
  if (a.row < 0 || a.col < 0 || a.width <= 0 || a.height <= 0) return;
  if (a.row + a.height > kConsoleRows || a.col + a.width > kConsoleCols) return;
  g_area = a;
}

void vid_scroll() {
  int lines = bi_int(0, 0);
  if (lines == 0) lines = 26;
  console().scroll(g_area.row, g_area.col, g_area.width, g_area.height, lines, me().attr);
}

bool rect_ok(int row, int col, int width, int height) {
  return row >= 0 && col >= 0 && row + height <= kOutputRows && col + width <= kConsoleCols;
}

void vid_box() {
  int row = bi_int(0, -1), col = bi_int(1, -1), w = bi_int(2, 0), h = bi_int(3, 0);
  if (w < 2 || h < 2 || !rect_ok(row, col, w, h)) return;
  std::uint8_t a = me().attr;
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
  console().fill(row, col, w, h, ch[0], me().attr);
}

void vid_put_nch() {
  const char16_t* ch = bi_arg(0);
  int count = bi_int(1, 0);
  if (!*ch || count <= 0 || count > kConsoleCells) return;
  VidTask& t = me();
  console().put(t.row, t.col, std::u16string(static_cast<std::size_t>(count), ch[0]), t.attr);
  t.col = (t.col + count) % kConsoleCols;
}

void pymlog() {
  std::u16string line = joined_args();
  log_write((line + u"\n").c_str());
  std::u16string_view first = bi_arg(0);
  if (first.substr(0, 2) == u"@L") return;
  if (first.substr(0, 2) == u"@E") {
    error_count_add();
    return console().write_line(line, kAttrError);
  }
  if (setting_bool(setting_row::Trace_OutputToPymBox)) console().write_line(line, kAttrNormal);
}

}  // namespace

std::uint8_t vid_attr_entry(int entry) { return entry >= 0 && entry < kAttrEntries ? g_attrs[entry] : kAttrNormal; }

bool BiVidOnPymStart() {
  static const std::uint8_t kInitial[4] = {0x07, 0x0F, 0x70, 0x87};
  std::memset(g_attrs, 0, sizeof g_attrs);
  std::memcpy(g_attrs, kInitial, sizeof kInitial);
  g_vid.assign(1, VidTask{});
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

void BiVidOnPymStop() { g_vid.clear(); }

bool VidOnPymStart() {
  console().allocate();
  note_engine_thread();
  apply_engine_priorities();
  return host_ui_start();
}

void VidOnPymStop() { console().release(); }
