/*
 * Collects the fixed-pitch font families and finds the first whose name contains a given string.
 */
#include "editor/font_list.h"

#include <QFontDatabase>

namespace editor {

void CSourceFontList::Enumerate() {
  m_families.clear();
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isFixedPitch(family)) m_families.push_back(family);
}

// Matching is case-sensitive; an empty name matches the first family.
bool CSourceFontList::Find(const QString& name, QString* family) const {
  for (const QString& candidate : m_families) {
    if (!candidate.contains(name)) continue;
    if (family) *family = candidate;
    return true;
  }
  return false;
}

}  // namespace editor
