// The installed fixed-pitch fonts, for the applications' font options.
#pragma once
#include <QString>
#include <QStringList>

namespace editor {

class CSourceFontList {
 public:
  // Empties the list and collects every fixed-pitch family.
  void Enumerate();
  // The first family whose name contains 'name'; false when there is none.
  bool Find(const QString& name, QString* family) const;
  const QStringList& Families() const { return m_families; }
  bool IsEmpty() const { return m_families.isEmpty(); }

 private:
  QStringList m_families;
};

}  // namespace editor
