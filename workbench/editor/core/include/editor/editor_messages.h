// Message boxes of the editor, through the platform's message-box hook (tests
// record them; the windowed programs show Qt dialogs), and the texts of its
// failures.
#pragma once
#include <string>

namespace editor {

// The caption of the editor's boxes (the program's name; empty until set).
void SetMessageCaption(const std::string& caption);
// Shows 'text' with the MB_* type bits; returns the button pressed (IDOK ...).
int ShowMessage(const std::string& text, unsigned type);

// Commands that report failures.
enum CSourceCommand : int {
  kCmdEdit = 0,  // typing, deleting, indenting, dropping
  kCmdCut = 4,
  kCmdPaste = 5,
  kCmdCopy = 6,
  kCmdPrint = 7,
};
// Failures of the view itself.
enum CSourceViewError : int {
  kViewErrNone = 0,
  kViewErrNoSelection = 1,
  kViewErrClipboard = 2,
  kViewErrClipboardMemory = 3,
  kViewErrMargins = 4,
};

// The one message for a failed command, document error and view error;
// 'lastError' is the system's last error for clipboard failures. The 8-bit
// build ('narrow') words two of them differently.
std::string ErrorText(int command, int docError, int viewError, int maxLineLen, unsigned lastError, bool narrow);

// The start of the not-found message; the search text and "'" follow.
inline constexpr const char* kNotFoundText = "Cannot find the string '";

}  // namespace editor
