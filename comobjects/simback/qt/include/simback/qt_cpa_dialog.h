// The call-progress dialog of the simulated phone control on Qt Widgets, and
// the host a windowed program installs so the control shows it.
#pragma once
#include <QDialog>
#include <QPointer>

#include "simback/cpa_dialog.h"

class QButtonGroup;

namespace simback {

// The dialled number and the four answers; OK and closing the window both
// keep the checked answer.
class QtCpaDialog final : public QDialog {
 public:
  explicit QtCpaDialog(const CpaDialogModel& model, QWidget* parent = nullptr);
  CpaChoice Checked() const;

 private:
  QButtonGroup* buttons_;
};

// Shows QtCpaDialog modally over the active window; End() closes it
// without an answer.
class QtCpaDialogHost final : public CpaDialogHost {
 public:
  std::optional<CpaChoice> Run(const CpaDialogModel& model) override;
  void End() override;

 private:
  QPointer<QtCpaDialog> open_;
};

// Installs one host for the program's life.
void InstallQtCpaDialog();

}  // namespace simback
