// The configurator's three outputs, all in the current directory: the console
// (standard output, copied into a temporary transcript), profcli.log (trace,
// warnings, scan progress, then the transcript) and profcli.txt (listing).
// Each formatted write holds at most 1023 characters.
#pragma once
#include <string>

// Characters in one formatted write, its terminator included.
constexpr int kWriteSize = 1024;

int ConsoleOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int LogOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int ListOut(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Unformatted and uncut: a listed value may be longer than one write.
void ListText(const std::string& text);

// Opens what can be opened; a file that cannot is reported and skipped.
void OpenOutputs(bool truncateLog, bool truncateListing);
// After a successful save: the transcript is copied into profcli.log.
void CloseOutputs();

// While on (the default), error reports go to the console; else to the log.
void SetErrorsToConsole(bool on);
bool ErrorsToConsole();
