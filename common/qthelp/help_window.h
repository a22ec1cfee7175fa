// The program's help window: a text browser over the pages of the installed
// guide (share/qel/help), with Back, Forward and Contents; Esc closes it.
// Every program with windows shows its help here, so help needs no web
// browser on the machine; a page that is not HTML or text goes to the
// desktop's viewer. A modal dialog never blocks it: while one is up, the
// help window belongs to the front one (the toolkit blocks only windows
// outside the modal one's family), and it moves to the next, or to none,
// as they close; so help opened from, or left open beside, a modal dialog
// scrolls, follows links and closes while the dialog stays open.
#pragma once
#include <QMetaObject>
#include <QWidget>
#include <functional>
#include <string>

#include "installation/installation_values.h"

class QAbstractButton;
class QTextBrowser;

namespace qthelp {

class HelpWindow : public QWidget {
 public:
  HelpWindow();
  QTextBrowser* Browser() const { return browser_; }
  // The page at the section (anchor), brought to the top.
  void Show(const QUrl& page);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Belongs to the front modal window, or to none when no modal one is up.
  void FollowModal();

  QTextBrowser* browser_;
  QMetaObject::Connection modalHidden_;
};

// Shows the page; false when its file is not there or no viewer took it.
bool ShowPage(const qelinstall::HelpTarget& page);
// The page of a topic of the installed guide (qelinstall::HelpTopic).
bool ShowTopic(const std::string& topic);
// The program's help window once a page was shown in it, else null.
HelpWindow* Window();
// The page and section the help window shows; empty while it is hidden.
qelinstall::HelpTarget ShownPage();

// F1 on the widget, or on any widget inside it, calls 'show': the nearest
// such widget around the focus wins, before any shortcut of the window
// (as the main window's own F1), so a window inside another has its own.
void BindHelpKey(QWidget* widget, std::function<void()> show);
// Runs the help bound to 'widget' itself; false when it has none.
bool ShowBoundHelp(QWidget* widget);

// F1 where no bound help is nearer presses the window's Help button, so
// every dialog with one answers F1 as that button does; a window with
// neither passes F1 to the window that owns it. Installed once for the
// application; BindHelpKey installs it too.
void InstallHelpKeys();
// The window's Help button: a button box's button in the help role, or a
// push button labelled Help; an enabled one of the window itself (not of a
// window inside it), a shown one before a hidden one. Null when none.
QAbstractButton* HelpButton(QWidget* window);

}  // namespace qthelp
