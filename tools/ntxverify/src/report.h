// Findings go to standard output and to NTXVERIFY.ERR in the current
// folder, created (replacing an old one) on first use; page dumps go to the
// file only.
#pragma once
#include <cstdint>

namespace ntxverify {

void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_file_only(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool report_close();   // false when the report file did not take every line

}  // namespace ntxverify
