// "Trunk Configuration": the three pages with OK, Cancel, Apply and Help.
// Apply and OK write the model, Help opens the shown page's section; the
// sheet closes only through OK or Cancel, and its menu offers the About box.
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

 private:
  void SetModified();
  // Help, and F1 where no page takes it (the tab bar, the buttons).
  void ShowPageHelp();

  LineConfigModel& model_;
  QTabWidget* pages_;
  QPushButton* apply_;
};

}  // namespace linecfg
