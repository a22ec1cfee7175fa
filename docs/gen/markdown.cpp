/*
 * Turns plain text into code spans, table cells and heading anchors for the page writers.
 */
#include "markdown.h"

#include <cctype>

namespace docgen {

std::string Code(std::string_view text) {
  std::size_t run = 0, longest = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  // One backtick more than the longest run inside: "a``b" gets a fence of three.
  const std::string fence(longest + 1, '`');
  // Blanks keep a backtick at either end apart from the fence.
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  return fence + (pad ? " " : "") + std::string(text) + (pad ? " " : "") + fence;
}

std::string Cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

// "Built-In Functions" becomes "built-in-functions"; other punctuation is dropped.
std::string Anchor(std::string_view heading) {
  std::string out;
  for (char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') out += static_cast<char>(std::tolower(u));
    else if (c == ' ') out += '-';
  }
  return out;
}

}  // namespace docgen
