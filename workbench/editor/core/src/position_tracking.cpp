#include "editor/source_pos.h"

namespace editor {

// A position at or after the insertion's start moves with the text.
CSourcePos TrackInsertion(CSourcePos p, CSourcePos start, CSourcePos end) {
  if (p < start) return p;
  if (p.line == start.line) p.col = end.col + (p.col - start.col);
  p.line += end.line - start.line;
  return p;
}

// A position inside the deleted range goes to its start.
CSourcePos TrackDeletion(CSourcePos p, CSourcePos start, CSourcePos end) {
  if (p <= start) return p;
  if (p < end) return start;
  if (p.line == end.line) p.col = start.col + (p.col - end.col);
  p.line -= end.line - start.line;
  return p;
}

}  // namespace editor
