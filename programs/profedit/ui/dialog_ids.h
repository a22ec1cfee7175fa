// Controls are named by their ids, so tests and help find them.
#pragma once
#include <QString>

namespace profedit {

template <class W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// Button results of the confirmation dialogs.
enum DialogButton : int { kButtonSave = 1, kButtonCancel = 2, kButtonDiscard = 3 };

}  // namespace profedit
