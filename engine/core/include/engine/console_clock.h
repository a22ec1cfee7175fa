// The clock in the console's bottom row, refreshed every second.
#pragma once
#include <string>

struct StampTime;

constexpr int kClockRow = 24, kClockCol = 57;
constexpr unsigned char kClockAttr = 2;

// "QEL yy/mm/dd hh:mm:ss", or 21 blanks when the time is not shown.
std::u16string clock_text(const StampTime& t, bool show);
// Writes the clock for now, as [PymBox] ShowTime says.
void console_clock_tick();
