// Pieces the dialogs share: controls named by their ids, the OK, Cancel and
// Help row, and a combo box filled from the model's names.
#pragma once
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QLayout;
class QWidget;

namespace linecfg {

template <class W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// OK (1), Cancel (2) and Help (9, opening 'topic'); F1 opens it too.
QLayout* OkCancelHelp(QDialog* dialog, int topic);
// Fills 'box' with 'names' but 'skip' and selects 'current', else the first.
void FillNames(QComboBox* box, const std::vector<std::string>& names, const std::string& current,
               const char* skip = nullptr);
// The selected entry's text, empty when none is selected.
std::string Selected(const QComboBox* box);

}  // namespace linecfg
