// "Trunk Configuration": the three pages with OK, Cancel, Apply and Help.
// Apply and OK write the model; the sheet closes only through OK or Cancel,
// and its menu offers the About box.
#pragma once
#include <QDialog>

#include "line_config_model.h"

class QPushButton;
class QTabWidget;

namespace linecfg {

class CLineConfigSheet : public QDialog {
 public:
  CLineConfigSheet(QWidget* parent, LineConfigModel& model);

  QTabWidget* pages() const { return pages_; }
  // Writes the model; Apply is enabled again when the write fails.
  bool Apply();
  void accept() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // F1 that no page took opens the sheet's topic.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetModified();

  LineConfigModel& model_;
  QTabWidget* pages_;
  QPushButton* apply_;
};

}  // namespace linecfg
