#include "editor/source_ops.h"

namespace editor {

// Members already done are undone when a later one fails, so a refused list
// changes nothing.
template <class Char>
bool CSourceOpList<Char>::Do(Doc* doc) {
  for (std::size_t i = 0; i < m_ops.size(); ++i) {
    if (m_ops[i]->Do(doc)) continue;
    while (i-- > 0) m_ops[i]->Undo(doc);
    return false;
  }
  return true;
}

template <class Char>
void CSourceOpList<Char>::Undo(Doc* doc) {
  for (auto it = m_ops.rbegin(); it != m_ops.rend(); ++it) (*it)->Undo(doc);
}

template class CSourceOpList<char16_t>;
template class CSourceOpList<char>;

}  // namespace editor
