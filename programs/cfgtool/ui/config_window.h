// "QEL Config": the property groups of the open settings file, each opened
// as its page; File New, Open, Save, Save As and Exit; the caption shows the
// file and whether it changed since the last save.
#pragma once
#include <QDialog>
#include <string>

#include "settings_document.h"

class QAction;
class QLabel;
class QListWidget;

namespace cfgtool {

class CConfigWindow : public QDialog {
 public:
  // 'path' empty starts without a file.
  CConfigWindow(QWidget* parent, const std::string& path);

  bool OpenDocument(const std::string& path);
  void OnNew();
  void OnOpen();
  bool OnSave();
  void OnSaveAs();
  void OpenGroup(int row);

  const SettingsDocument& document() const { return document_; }

  void reject() override;  // Esc and the close button ask to save first
  void accept() override;  // Enter saves and ends

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter is OK although the window has no OK button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool SavePrompt();
  void UpdateState();

  SettingsDocument document_;
  QListWidget* groups_;
  QLabel* description_;
  QAction* save_;
  QAction* saveAs_;
};

}  // namespace cfgtool
