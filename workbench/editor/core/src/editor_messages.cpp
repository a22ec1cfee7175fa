/*
 * Shows message boxes under one caption shared by the whole process, and words the errors of a
 * failed editor command. A document error decides the text first; otherwise the command's code
 * selects clipboard, printing or general wording.
 */
#include "editor/editor_messages.h"

#include "editor/source_doc.h"
#include "platform/debug.h"
#include "platform/error.h"
#include "platform/text.h"

namespace editor {

namespace {

// A local static is built on first use, so the caption exists however early it is set.
std::string& Caption() {
  static std::string caption;
  return caption;
}

}  // namespace

void SetMessageCaption(const std::string& caption) { Caption() = caption; }

int ShowMessage(const std::string& text, unsigned type) {
  return ::MessageBox(0, text.c_str(), Caption().c_str(), type);
}

std::string ErrorText(int command, int docError, int viewError, int maxLineLen, unsigned lastError, bool narrow) {
  if (docError == kErrLineTooLong)
    return narrow ? "Command failed. Maximum line length exceeded."
                  : plat::Format("Command failed. Maximum line length of %d exceeded.", maxLineLen);
  if (docError == kErrReadOnly) return "Command failed. Document is read-only.";
  const std::string failed =
      plat::Format("Command failed. Doc error %x (%d). View error %x (%d).", docError, docError, viewError, viewError);
  // This relies on the numeric order of the command codes: whatever lies from kCmdCut to kCmdCopy
  // is reported as a clipboard command.
  if (command < kCmdCut) return failed;
  if (command <= kCmdCopy) {
    if (viewError == kViewErrClipboardMemory) return "Clipboard memory error.";
    if (narrow) return plat::Format("Clipboard error: %s", plat::WinErrorText(lastError).c_str());
    return plat::Format("Clipboard error: %x (%d).", lastError, lastError);
  }
  if (command != kCmdPrint) return failed;
  if (viewError == kViewErrMargins) return "Invalid printing margins.";
  return plat::Format("Printing error: %x (%d).", viewError, viewError);
}

}  // namespace editor
