// The console clock.
#include "engine/console_clock.h"

#include <cstdio>

#include "engine/console.h"
#include "engine/log.h"
#include "settings/settings.h"

// Puts the local time at a fixed place on the console at each tick. When the setting is off it
// puts 21 blanks there, the length of the full clock text (4 + 8 + 1 + 8), which wipes an earlier
// time.
std::u16string clock_text(const StampTime& t, bool show) {
  if (!show) return std::u16string(21, u' ');
  char buf[32];
  std::snprintf(buf, sizeof buf, "QEL %02d/%02d/%02d %02d:%02d:%02d", t.year % 100, t.month, t.day, t.hour,
                t.minute, t.second);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

void console_clock_tick() {
  std::u16string text = clock_text(stamp_local_time(), setting_bool(setting_row::PymBox_ShowTime));
  console().put(kClockRow, kClockCol, text, kClockAttr);
}
