// "Configure Trunks": one trunk range's trunks, program type and program.
#pragma once
#include <QDialog>
#include <optional>

#include "line_config_model.h"

class QComboBox;
class QLineEdit;

namespace linecfg {

class CTrunkRangeDialog : public QDialog {
 public:
  // 'self' is the range's position in the model, none for a new range. The
  // range changes only when OK passes every check.
  CTrunkRangeDialog(QWidget* parent, const LineConfigModel& model, TrunkRange& range,
                    std::optional<std::size_t> self);
  void accept() override;

 private:
  void UpdateProgramState();
  bool ReadTrunk(QLineEdit* field, std::int32_t& out);

  const LineConfigModel& model_;
  TrunkRange& range_;
  std::optional<std::size_t> self_;
  QLineEdit* first_;
  QLineEdit* last_;
  QComboBox* type_;
  QComboBox* program_;
};

}  // namespace linecfg
