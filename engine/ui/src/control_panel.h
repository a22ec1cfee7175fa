// The control panel (dialog 121): the door to the other host dialogs.
#pragma once
#include <QDialog>

class QPushButton;

class ControlPanel : public QDialog {
  Q_OBJECT
 public:
  explicit ControlPanel(QWidget* owner);
  // Takes its title anew from [GUI] CtlPanelTitle (message 1054).
  void retitle();
  QPushButton* button(int id) const;

 private:
  void help();
};
