// A settings page built from its control-to-key table: the rows' values on
// opening, the built-in defaults on Defaults, every row written in table
// order on OK once each value passes its check.
#pragma once
#include <QDialog>
#include <vector>

class QVBoxLayout;

#include "page_controls.h"

namespace cfgtool {

class CSettingsPage : public QDialog {
 public:
  CSettingsPage(QWidget* parent, const PageDef& page);
  void accept() override;

 protected:
  // Pages with more than the table's controls show and write the rest
  // after the table's rows; their controls go into extras().
  virtual void ShowMore(bool) {}
  virtual void WriteMore() {}
  QVBoxLayout* extras() const { return extras_; }

 private:
  void Show(bool defaults);
  std::vector<ControlValue> Values() const;
  void UpdateEnabled();

  const PageDef& page_;
  std::vector<QWidget*> controls_;
  QVBoxLayout* extras_;
};

}  // namespace cfgtool
