/*
 * Splits the list into lines byte by byte, and cuts each into a path and a comment, passing over
 * lines that hold no prompt.
 */
#include "listfile.h"

namespace {

constexpr std::size_t kMaxLine = 255;
constexpr int kCtrlZ = 0x1A;

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool PromptListReader::ReadLine(std::string* text) {
  text->clear();
  int c = std::fgetc(file_);
  if (c == EOF) return false;
  for (; c != EOF; c = std::fgetc(file_)) {
    if (c == '\n' || c == kCtrlZ) break;
    if (c == '\r') {
      std::fgetc(file_);
      break;
    }
    // Characters past the limit are still read, so the rest of a long line is not taken for a new
    // one.
    if (text->size() < kMaxLine) text->push_back(static_cast<char>(c));
  }
  return true;
}

bool PromptListReader::Next(PromptLine* line) {
  std::string text;
  while (ReadLine(&text)) {
    std::size_t start = 0;
    while (start < text.size() && Blank(text[start])) ++start;
    if (start == text.size() || text[start] == '#') continue;
    std::size_t end = start;
    while (end < text.size() && !Blank(text[end])) ++end;
    line->path = text.substr(start, end - start);
    // Skips exactly one separator; further blanks stay in the comment.
    line->comment = end < text.size() ? text.substr(end + 1) : std::string();
    return true;
  }
  return false;
}
