// Search: forward or backward from a position, line by line, with or without
// regard to case and as a whole word. It does not wrap.
#include <algorithm>

#include "editor/source_doc.h"
#include "editor/text_units.h"

namespace editor {

namespace {

template <class Char>
bool SameUnit(Char a, Char b, bool matchCase) {
  return a == b || (!matchCase && FoldUnit(a) == FoldUnit(b));
}

template <class Char>
bool MatchesAt(std::basic_string_view<Char> line, std::size_t pos, const CSourceFindParams<Char>& params) {
  const auto& pattern = params.pattern;
  if (pos + pattern.size() > line.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (!SameUnit(line[pos + i], pattern[i], params.matchCase)) return false;
  if (!params.wholeWord) return true;
  const std::size_t after = pos + pattern.size();
  return (pos == 0 || !IsWordUnit(line[pos - 1])) && (after == line.size() || !IsWordUnit(line[after]));
}

}  // namespace

template <class Char>
bool CSourceDoc<Char>::Find(const CSourceFindParams<Char>& params, CSourcePos* found) const {
  if (params.pattern.empty()) return false;
  const int count = GetLineCount();
  const int startLine = std::clamp(params.startLine, 0, count - 1);
  const int step = params.backward ? -1 : 1;
  for (int line = startLine; line >= 0 && line < count; line += step) {
    const View text = LineText(line);
    const int len = int(text.size());
    const int from = line == startLine ? std::clamp(params.startCol, 0, len) : (params.backward ? len : 0);
    // Candidates from the search point on, the point itself included.
    const int last = len - int(params.pattern.size());
    for (int pos = params.backward ? std::min(from, last) : from; pos >= 0 && pos <= last; pos += step) {
      if (MatchesAt(text, std::size_t(pos), params)) {
        *found = {pos, line};
        return true;
      }
    }
  }
  return false;
}

template bool CSourceDoc<char16_t>::Find(const CSourceFindParams<char16_t>&, CSourcePos*) const;
template bool CSourceDoc<char>::Find(const CSourceFindParams<char>&, CSourcePos*) const;

}  // namespace editor
