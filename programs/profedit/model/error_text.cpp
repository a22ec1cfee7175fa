/*
 * Builds the editor's message texts and shows them in boxes under one caption. SystemErrorText
 * starts with a line break, so callers can append it to their own sentence, and it adds nothing
 * when the system has no text.
 */
#include "error_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/debug.h"
#include "platform/error.h"

namespace profedit {
namespace {

constexpr std::size_t kMaxSystemText = 4095;

// Line ends out, trailing blanks and full stops cut.
std::string CleanSystemText(std::string text) {
  // "Access denied.\r\n" becomes "Access denied": the line feed turns into a blank, which is then
  // cut along with the full stop.
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.size() > kMaxSystemText) out.resize(kMaxSystemText);
  return out;
}

}  // namespace

std::string SystemErrorText(DWORD error) {
  const std::string text = CleanSystemText(plat::WinErrorText(error));
  if (text.empty()) return "";
  return Printf("\nError #%d(0x%x) '%s'.", int(error), unsigned(error), text.c_str());
}

std::string LastErrorText() { return SystemErrorText(GetLastError()); }

bool ShowError(const std::string& text) {
  MessageBox(0, text.c_str(), kCaption, MB_OK | MB_ICONERROR);
  return false;
}

bool AskYesNo(const std::string& text) {
  return MessageBox(0, text.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // A va_list serves one pass only, and two are needed: one to measure, one to write.
  va_list copy;
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(size > 0 ? std::size_t(size) : 0, '\0');
  // The extra byte is for the terminator, which falls on the string's own. A failed or empty
  // format returns an empty string.
  if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

}  // namespace profedit
