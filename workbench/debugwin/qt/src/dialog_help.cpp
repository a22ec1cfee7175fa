/*
 * Holds one help viewer for the whole program and makes Help buttons that pass it their topic.
 */
#include "debugwinqt/dialog_help.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>


namespace {

std::function<void(int)>& Viewer() {
  static std::function<void(int)> viewer;
  return viewer;
}

}  // namespace

void SetDebugHelpViewer(std::function<void(int topic)> viewer) { Viewer() = std::move(viewer); }

QPushButton* AddHelpButton(QDialog* dialog, int topic, QDialogButtonBox* box) {
  auto* button = new QPushButton(QStringLiteral("Help"), dialog);
  button->setObjectName("help");
  button->setAutoDefault(false);
  // Whether the button is enabled is settled here, so a viewer installed later does not wake
  // buttons already made.
  button->setEnabled(static_cast<bool>(Viewer()));
  auto show = [topic] {
    if (Viewer()) Viewer()(topic);
  };
  QObject::connect(button, &QPushButton::clicked, dialog, show);
  if (box) box->addButton(button, QDialogButtonBox::HelpRole);
  return button;
}
