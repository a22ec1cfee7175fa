// The editor's messages: error boxes through the platform's message-box hook,
// and the system's text for a failed call.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace profedit {

inline constexpr const char kCaption[] = "Configure Profile";

// "\nError #%d(0x%x) '%s'." for the error number, or an empty text when the
// system has no message for it.
std::string SystemErrorText(DWORD error);
// The same for the thread's last error.
std::string LastErrorText();
// An error box; always false so callers can return it.
bool ShowError(const std::string& text);
// A Yes/No question; true for Yes.
bool AskYesNo(const std::string& text);
// printf into a string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace profedit
