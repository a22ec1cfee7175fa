// A settings page built from its control-to-key table: the rows' values on
// opening, the built-in defaults on Defaults, every row written in table
// order on OK once each value passes its check.
#pragma once
#include <QDialog>
#include <vector>

#include "page_controls.h"

namespace cfgtool {

class CSettingsPage : public QDialog {
 public:
  CSettingsPage(QWidget* parent, const PageDef& page);
  void accept() override;

 private:
  void Show(bool defaults);
  std::vector<ControlValue> Values() const;
  void UpdateEnabled();

  const PageDef& page_;
  std::vector<QWidget*> controls_;
};

}  // namespace cfgtool
