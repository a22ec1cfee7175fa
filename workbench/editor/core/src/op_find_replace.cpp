// Replace-all as one operation: each line that holds matches is rebuilt once
// and written back, and undo writes back the lines as they were. A line that
// would grow past the limit refuses the whole replacement before anything
// changes.
#include <algorithm>

#include "editor/source_ops.h"
#include "editor/text_units.h"

namespace editor {

template <class Char>
CFindAndReplaceOp<Char>::CFindAndReplaceOp(int col1, int line1, int col2, int line2, View search, View replace)
    : m_search(search), m_replace(replace), m_limit{col2, line2} {
  m_params.startCol = col1;
  m_params.startLine = line1;
}

namespace {

template <class Char>
bool Same(Char a, Char b, bool matchCase) {
  return a == b || (!matchCase && FoldUnit(a) == FoldUnit(b));
}

// The replacement's line lengths: its first piece, its longest middle piece,
// its last piece, and its number of line breaks.
struct PieceLengths {
  std::size_t first = 0, middle = 0, last = 0, breaks = 0;
};

// "ab", "cde" and "f" parted by line breaks give first 2, middle 3, last 1 and breaks 2. Text
// without a break has first and last both equal to its whole length.
template <class Char>
PieceLengths MeasurePieces(std::basic_string_view<Char> text) {
  PieceLengths m;
  CLinePieces<Char> pieces(text);
  std::basic_string_view<Char> piece;
  bool broken = false;
  for (std::size_t i = 0; pieces.Next(piece, broken); ++i) {
    if (i == 0) m.first = piece.size();
    if (!broken) m.last = piece.size();
    if (i > 0 && broken) m.middle = std::max(m.middle, piece.size());
    if (broken) ++m.breaks;
  }
  return m;
}

}  // namespace

// Rebuilds one line from column 'from' on; false when a replacement would
// make a line too long. 'stop' is set when the limit was reached.
template <class Char>
bool CFindAndReplaceOp<Char>::ScanLine(Doc* doc, int line, int from, std::vector<LineEdit>& edits, bool& stop) {
  const View text = doc->LineText(line);
  const View search = m_search;
  const std::size_t len = text.size(), patLen = search.size();
  const std::size_t limit = std::size_t(doc->m_nMaxLineLen);
  const PieceLengths repl = MeasurePieces(View(m_replace));
  String out;
  std::size_t outLineStart = 0;  // where the rebuilt text's current line starts
  // Text before 'copied' is already in 'out' or was replaced; text from 'copied' to 'p' was
  // searched but not yet copied.
  std::size_t p = std::size_t(from), copied = 0;
  int caretLine = 0;
  std::size_t caretCol = 0;
  bool any = false;
  // Do refuses an empty search text, so search[0] exists here and each match moves 'p' forward.
  while (p + patLen <= len) {
    // A negative m_limit.col means there is no end limit. Only the start of a match is compared
    // with the limit.
    if (m_limit.col >= 0 && line == m_limit.line && p >= std::size_t(m_limit.col)) {
      stop = true;
      break;
    }
    bool match = Same(text[p], search[0], m_params.matchCase);
    for (std::size_t i = 1; match && i < patLen; ++i) match = Same(text[p + i], search[i], m_params.matchCase);
    if (match && m_params.wholeWord) {
      // The unit before is the rebuilt line's, as the search sees the text
      // once the replacements before it are made.
      const bool wordBefore = p > copied ? IsWordUnit(text[p - 1]) : !out.empty() && IsWordUnit(out.back());
      match = !wordBefore && (p + patLen == len || !IsWordUnit(text[p + patLen]));
    }
    if (!match) {
      ++p;
      continue;
    }
    out.append(text.substr(copied, p - copied));
    const std::size_t col = out.size() - outLineStart;
    const std::size_t rest = len - p - patLen;
    // Without breaks, the text so far, the replacement and the rest share one line. With breaks,
    // the first piece ends the current line, middle pieces stand alone and the last piece carries
    // the rest. The rest counts as still unreplaced: with limit 10, turning the first of 9
    // characters into 3 gives 0 + 3 + 8 = 11 and is refused.
    const bool fits = repl.breaks == 0
                          ? col < limit && col + repl.first + rest <= limit
                          : col < limit && col + repl.first <= limit && repl.middle <= limit && repl.last + rest <= limit;
    if (!fits) return false;
    // Nothing before the first match has changed, so this position also holds after undo, which
    // puts the caret there.
    if (m_firstMatch == kNoPos) m_firstMatch = {int(p), line};
    out.append(m_replace);
    // The current line now begins with the replacement's last piece, so later columns count from
    // there.
    if (repl.breaks) outLineStart = out.size() - repl.last;
    caretLine += int(repl.breaks);
    caretCol = out.size() - outLineStart;
    ++m_nCount;
    any = true;
    // The search goes on behind the match in the original text, so replacing "a" with "aa" does
    // not match its own result.
    p += patLen;
    copied = p;
  }
  // A line without a match yields no edit and is never rewritten.
  if (any) {
    out.append(text.substr(copied));
    edits.push_back({line, std::move(out), caretLine, int(caretCol)});
  }
  return true;
}

// Only collects edits and leaves the text alone, so a refusal at a later line needs no undo. The
// edits come out in rising line order, with line numbers from before the replacement.
template <class Char>
bool CFindAndReplaceOp<Char>::Scan(Doc* doc, std::vector<LineEdit>& edits) {
  const int count = doc->GetLineCount();
  const int startLine = std::clamp(m_params.startLine, 0, count - 1);
  const int startCol = std::clamp(m_params.startCol, 0, doc->GetLineLength(startLine));
  bool stop = false;
  for (int line = startLine; line < count && !stop; ++line) {
    if (m_limit.col >= 0 && line > m_limit.line) break;
    if (!ScanLine(doc, line, line == startLine ? startCol : 0, edits, stop)) return false;
  }
  return true;
}

template <class Char>
bool CFindAndReplaceOp<Char>::Do(Doc* doc) {
  doc->m_nError = kErrNone;
  // Redo runs this whole method again, so the count and the first match start from nothing each
  // time.
  m_nCount = 0;
  m_firstMatch = kNoPos;
  std::vector<LineEdit> edits;
  if (m_search.empty() || !Scan(doc, edits)) {
    doc->m_nError = m_search.empty() ? kErrNotFound : kErrLineTooLong;
    return false;
  }
  if (edits.empty()) {
    doc->m_nError = kErrNotFound;
    return false;
  }
  const int countBefore = doc->GetLineCount();
  m_changes.clear();
  m_changes.reserve(edits.size());
  int shift = 0;
  CSourcePos caret;
  for (LineEdit& edit : edits) {
    const int line = edit.line + shift;
    String before(doc->LineText(line));
    const int breaks = int(CountBreaks(View(edit.after)));
    if (breaks == 0) {
      doc->SetLineText(line, edit.after);
    } else {
      // SetLineText fills a single line, so a result with breaks is inserted as text into the
      // emptied line.
      doc->SetLineText(line, {});
      doc->InsertText(0, line, edit.after);
    }
    caret = {edit.caretCol, line + edit.caretLine};
    // Records how many lines the result covers now, so that undo can fold them back into one.
    m_changes.push_back({line, breaks + 1, std::move(before)});
    shift += breaks;
  }
  const int first = m_changes.front().line;
  const int lastChanged = m_changes.back().line + m_changes.back().lines - 1;
  const bool grew = doc->GetLineCount() != countBefore;
  // When lines were added, everything below has moved, so the update reaches to the last line
  // whatever the line states say.
  const int last = grew ? doc->GetLineCount() - 1 : doc->UpdateLineStates(first, lastChanged);
  if (grew) doc->UpdateLineStates(first, lastChanged);
  this->Notify(doc, {kUpdMoveCaret | kUpdLines | (grew ? kUpdLineCount : 0), first, last, caret, {}, {}});
  return true;
}

template <class Char>
void CFindAndReplaceOp<Char>::Undo(Doc* doc) {
  const int countBefore = doc->GetLineCount();
  // The recorded line numbers include the shifts from changes above them, so the last change must
  // be undone first.
  for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
    const int lastLine = it->line + it->lines - 1;
    // Folds the lines of the result into one empty line, which then takes the old text.
    if (it->lines > 1) doc->DeleteRange(0, it->line, doc->GetLineLength(lastLine), lastLine);
    doc->SetLineText(it->line, it->before);
  }
  const int first = m_changes.front().line;
  doc->UpdateLineStates(first, m_changes.back().line);
  const int flags = kUpdMoveCaret | kUpdLines | (doc->GetLineCount() != countBefore ? kUpdLineCount : 0);
  this->Notify(doc, {flags, 0, doc->GetLineCount() - 1, m_firstMatch, {}, {}});
}

template class CFindAndReplaceOp<char16_t>;
template class CFindAndReplaceOp<char>;

}  // namespace editor
