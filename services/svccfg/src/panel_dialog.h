// The control panel dialog over ServicePanel: five action buttons, the two
// state texts and the state icon, refreshed after each action and every
// second.
#pragma once
#include "panel_model.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class PanelDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PanelDialog(QWidget* parent = nullptr);
  // One refresh; the dialog closes when a state cannot be read.
  void Refresh();

 private:
  QPushButton* AddButton(const char* text, const char* name);
  void Run(QPushButton* button, void (ServicePanel::*action)());
  void OnStop();
  void Apply(const PanelView& view);

  ServicePanel panel_;
  QPushButton *install_, *remove_, *start_, *stop_, *show_, *close_;
  QLabel *installText_, *runText_, *icon_;
  QTimer* timer_;
};
