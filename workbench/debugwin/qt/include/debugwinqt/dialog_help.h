// The "Help" button of the debugger's dialogs (F1 too): each opens its topic
// through the viewer the program installs (none: the button is greyed).
#pragma once
#include <functional>

class QDialog;
class QDialogButtonBox;
class QPushButton;

enum DebugHelpTopic : int {
  kHelpVariablesWatch = 521,
  kHelpBreakpoints = 524,
  kHelpAutoBreakpoints = 525,
  kHelpCallStack = 559,
  kHelpLoadTask = 1,  // the framework's help: the guide's first page
};

void SetDebugHelpViewer(std::function<void(int topic)> viewer);
// A "Help" button for the topic, added to 'box' when given; F1 too.
QPushButton* AddHelpButton(QDialog* dialog, int topic, QDialogButtonBox* box = nullptr);
