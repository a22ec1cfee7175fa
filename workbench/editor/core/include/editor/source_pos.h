// Positions, change hints and search records of the source editor.
#pragma once
#include <string_view>

namespace editor {

// Column first; columns count code units from 0. Positions compare by line,
// then by column, and may lie past the end of a line or of the document.
struct CSourcePos {
  int col = 0;
  int line = 0;

  friend bool operator==(const CSourcePos&, const CSourcePos&) = default;
  friend bool operator<(const CSourcePos& a, const CSourcePos& b) {
    return a.line != b.line ? a.line < b.line : a.col < b.col;
  }
  friend bool operator<=(const CSourcePos& a, const CSourcePos& b) { return !(b < a); }
  friend bool operator>(const CSourcePos& a, const CSourcePos& b) { return b < a; }
  friend bool operator>=(const CSourcePos& a, const CSourcePos& b) { return !(a < b); }
};

inline constexpr CSourcePos kNoPos{-1, -1};

// What an edit changed, sent to the views with hint kHintEdit.
enum CSourceUpdateFlag : int {
  kUpdLineCount = 0x01,   // the number of lines changed
  kUpdLines = 0x02,       // repaint firstLine to lastLine
  kUpdShowEnd = 0x04,     // show the document's end
  kUpdMoveCaret = 0x08,   // move the caret to 'caret'
  kUpdSelectRange = 0x10, // select from 'caret' to 'rangeEnd'
  kUpdAll = 0x20,         // repaint everything
  kUpdInserted = 0x40,    // rangeStart-rangeEnd is text that was inserted
  kUpdDeleted = 0x80,     // rangeStart-rangeEnd is text that was deleted
};
inline constexpr int kHintEdit = 1;

struct CSourceUpdate {
  int flags = 0;
  int firstLine = 0;
  int lastLine = 0;
  CSourcePos caret;
  CSourcePos rangeStart;
  CSourcePos rangeEnd;
};

template <class Char>
struct CSourceFindParams {
  std::basic_string_view<Char> pattern;
  int startCol = 0;
  int startLine = 0;
  bool backward = false;
  bool matchCase = false;
  bool wholeWord = false;
};

// Keeping a position attached to the text across an insertion or a deletion
// of the range start-end.
CSourcePos TrackInsertion(CSourcePos p, CSourcePos start, CSourcePos end);
CSourcePos TrackDeletion(CSourcePos p, CSourcePos start, CSourcePos end);

}  // namespace editor
