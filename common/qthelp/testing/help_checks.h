// Checks of the help window for the programs' windowed tests.
#pragma once
#include <string>

#include "installation/installation_values.h"

class QWidget;

namespace qthelptest {

// The guide the build writes (<build>/share/qel/help) answers as the
// installation's while the object lives: the topics' pages as a user gets
// them.
class BuiltGuide {
 public:
  BuiltGuide();
  ~BuiltGuide();
  BuiltGuide(const BuiltGuide&) = delete;
  BuiltGuide& operator=(const BuiltGuide&) = delete;
  // The guide's page of that name (workbench.html) at the section.
  qelinstall::HelpTarget Page(const std::string& name, const std::string& section = {}) const;

 private:
  std::string folder_;
};

// F1 in 'window' as a user presses it: the window active, the key given
// through the window system. Hides the help window first and answers the
// page it shows then (empty when none).
qelinstall::HelpTarget PressHelpKey(QWidget* window);

// F1 in the dialog 'dialog' presses its Help button (once) and shows what a
// click of that button shows; answers that page (empty when none).
qelinstall::HelpTarget ExpectHelpKeyPressesHelp(QWidget* dialog);

// With the help window open beside the modal 'dialog', checks through the
// window system's input, which the toolkit withholds from a window that a
// modal one blocks, that keys and the scroll bar scroll the help's page, a
// click follows a link and Esc closes the help, while 'dialog' stays open
// and modal. The page must be some screens long.
void ExpectUsableBeside(QWidget* dialog);

}  // namespace qthelptest
