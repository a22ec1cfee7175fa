// Names and buttons of the host's dialogs: a control is found by the name
// of its resource id.
#pragma once
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

inline QString id_name(int id) { return QString("id%1").arg(id); }

// A button of the box's action row that is not the default.
inline QPushButton* add_button(QDialogButtonBox* box, const char* caption, int id) {
  QPushButton* b = box->addButton(caption, QDialogButtonBox::ActionRole);
  b->setObjectName(id_name(id));
  b->setAutoDefault(false);
  return b;
}
