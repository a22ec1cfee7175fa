/*
 * Extracts the ASCII word under a position in an editor line and searches text without regard to
 * case.
 */
#include "wbhelpers/identifier.h"

#include "platform/text.h"

namespace wb {
namespace {

bool IsWordChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

}  // namespace

bool GetIdentifierAt(std::u16string_view line, std::size_t pos, std::u16string& out) {
  if (pos >= line.size() || !IsWordChar(line[pos])) return false;
  // The word is the half-open range [begin, end). In "x = foo_1;" position 6 widens to 4 and 9,
  // giving "foo_1".
  std::size_t begin = pos, end = pos;
  while (begin > 0 && IsWordChar(line[begin - 1])) --begin;
  while (end < line.size() && IsWordChar(line[end])) ++end;
  // "12ab" is refused at every position, with 'out' left unchanged.
  if (line[begin] >= u'0' && line[begin] <= u'9') return false;
  out.assign(line.substr(begin, end - begin));
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  return plat::Lower(text).find(plat::Lower(part)) != std::string::npos;
}

}  // namespace wb
