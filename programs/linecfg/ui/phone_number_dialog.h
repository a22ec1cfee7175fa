// "Assign Phone Number": one number assignment's number and program.
#pragma once
#include <QDialog>
#include <optional>

#include "line_config_model.h"

class QComboBox;
class QLineEdit;

namespace linecfg {

class CPhoneNumberDialog : public QDialog {
 public:
  // 'self' is the assignment's position in the model, none for a new one.
  CPhoneNumberDialog(QWidget* parent, const LineConfigModel& model, NumberAssignment& assignment,
                     std::optional<std::size_t> self);
  void accept() override;

 private:
  const LineConfigModel& model_;
  NumberAssignment& assignment_;
  std::optional<std::size_t> self_;
  QLineEdit* number_;
  QComboBox* program_;
};

}  // namespace linecfg
