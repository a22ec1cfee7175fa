// Engine log QEL.log: stamped lines, buffering, rollover, one lock for the
// engine thread and the console thread. Formats are printf with UTF-8 texts.
#pragma once
#include <string>

bool LogOnPymStart();
void LogOnPymStop();
bool log_open();
void log_close();
bool log_is_open();
void log_write(const char16_t* text);
void log_write_utf8(const std::string& text);
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_puts_flush(const char16_t* text);
void log_flush();
void log_flush_all();
// The engine has nothing to run: the buffer reaches the file unless it was
// written a moment ago.
void log_flush_idle();
void log_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A write of the settings file that failed since the last call: logged as an
// error, "Failed to write to <file>: <cause>", and that text returned; empty
// when every write held.
std::string log_settings_write_failure();
bool log_set_stamp(bool on);
int log_save_as(const std::u16string& path, bool deleteFirst);
std::string log_file_path();
// Errors written (log errors and failed builtins).
int error_count();
void error_count_add();
// Time helpers of the stamp and the date builtins.
struct StampTime {
  int year, month, day, hour, minute, second, hundredths;
};
StampTime stamp_local_time();
long bios_ticks();
