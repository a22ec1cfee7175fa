// Errors and warnings of the provider go to the host's OrvelErr and
// OrvelWarning as "  error:" or "  warning:" followed by the message, with
// the file and line of the failing statement; progress lines go to the log
// writer when the debug level is above 0.
#pragma once

void ShimReport(bool error, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void ShimProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define SHIM_ERROR(...) ShimReport(true, __FILE__, __LINE__, __VA_ARGS__)
#define SHIM_WARNING(...) ShimReport(false, __FILE__, __LINE__, __VA_ARGS__)
