/*
 * Shows help pages in one shared window and leads F1 to the help that fits the focus. ShowPage
 * checks the file, creates the window when there is none and has it load the page; file types the
 * browser does not show go to the desktop. For F1, the HelpKeys filter on the application asks
 * HelpAt, which searches outward from the widget through bound HelpKey children and Help buttons.
 * The window keeps its transient parent in step with the front modal window through FollowModal.
 */
#include "help_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace qthelp {
namespace {

constexpr const char kTitle[] = "QEL Help";

// The pointer turns null if the window is destroyed, and ShowPage then makes a new one. Closing
// only hides the window, so its page and history remain for the next use.
QPointer<HelpWindow>& TheWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

// A widget's help, kept as a child of the widget.
class HelpKey : public QObject {
 public:
  HelpKey(QWidget* widget, std::function<void()> show) : QObject(widget), show_(std::move(show)) {}
  void Show() const { show_(); }

 private:
  std::function<void()> show_;
};

// The help bound to the widget itself.
const HelpKey* BoundKey(const QWidget* widget) {
  // HelpKey has no Q_OBJECT macro, hence dynamic_cast. Children are listed in the order they were
  // added, so of two bindings on one widget the first answers.
  for (const QObject* child : widget->children())
    if (const auto* key = dynamic_cast<const HelpKey*>(child)) return key;
  return nullptr;
}

// The mnemonic mark, outer spaces and trailing dots do not count: "&Help..." becomes "Help..." and
// then "Help".
bool IsHelpLabel(QString text) {
  text.remove('&');
  text = text.trimmed();
  if (text.endsWith("...")) text.chop(3);
  return text.compare("Help", Qt::CaseInsensitive) == 0;
}

bool IsHelpButton(QAbstractButton* button) {
  if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
    if (box->buttonRole(button) == QDialogButtonBox::HelpRole) return true;
  // Outside the help role only push buttons count, so a tool button or check box with this label
  // is passed over.
  return qobject_cast<QPushButton*>(button) && IsHelpLabel(button->text());
}

// What F1 on the widget does: the help bound nearest around it in its
// window, else the window's Help button, else the same in the window that
// owns it, and so on out; none when there is nothing.
std::function<void()> HelpAt(QWidget* widget) {
  while (widget) {
    QWidget* window = widget->window();
    // The step after the window itself gives null, so the walk does not cross into the owner
    // before this window's Help button has had its turn.
    for (QWidget* w = widget; w; w = w == window ? nullptr : w->parentWidget())
      if (const HelpKey* key = BoundKey(w)) return [key] { key->Show(); };
    // The lambda keeps a QPointer, so a button deleted before the call is skipped instead of
    // clicked.
    if (QPointer<QAbstractButton> button = HelpButton(window))
      return [button] {
        if (button) button->click();
      };
    widget = window->parentWidget();
  }
  return {};
}

// F1 on its way to the focus widget: its help takes the key before the
// window's shortcuts see it.
class HelpKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Qt offers a key as ShortcutOverride first; accepting that makes it come back as a KeyPress
  // instead of firing a shortcut. So F1 passes here twice: the first pass only claims it, the
  // second runs the help. Where false is returned, the event goes on to its usual receiver.
  bool eventFilter(QObject* target, QEvent* event) override {
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents)) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    // An application filter also sees the key on its way to the QWindow, which is not a widget;
    // the widget's own event follows.
    if (!widget) return false;
    const std::function<void()> help = HelpAt(widget);
    if (!help) return false;
    event->accept();
    if (!override) help();
    return true;
  }
};

// What the text browser shows itself; anything else is the desktop's.
bool BrowserShows(const QString& file) {
  // Only the part after the last dot counts, in any case: "guide.v2.HTML" gives "html".
  static const QStringList kSuffixes = {"html", "htm", "txt", "md"};
  return kSuffixes.contains(QFileInfo(file).suffix().toLower());
}

}  // namespace

HelpWindow::HelpWindow() : browser_(new QTextBrowser) {
  setObjectName("help");
  setWindowTitle(kTitle);
  browser_->setObjectName("helpPage");
  browser_->setOpenExternalLinks(true);
  auto* tools = new QToolBar;
  QAction* back = tools->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "&Back", browser_,
                                   &QTextBrowser::backward);
  QAction* forward = tools->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "&Forward", browser_,
                                      &QTextBrowser::forward);
  tools->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), "&Contents", this, [this] {
    // Resolving against the page on show lets a relative contents name lead into the same folder,
    // without this window having to know where the guide lies.
    browser_->setSource(browser_->source().resolved(QUrl(qelinstall::kHelpContents)));
  });
  back->setEnabled(false);
  forward->setEnabled(false);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString page = browser_->documentTitle();
    setWindowTitle(page.isEmpty() ? QString(kTitle) : page + " - " + kTitle);
  });
  // Keys scroll the page from the start.
  setFocusProxy(browser_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tools);
  layout->addWidget(browser_);
  resize(760, 600);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel) || event->matches(QKeySequence::Close))
    close();
  else
    QWidget::keyPressEvent(event);
}

bool HelpWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowBlocked) FollowModal();
  return QWidget::event(event);
}

void HelpWindow::FollowModal() {
  QWindow* own = windowHandle();
  // There is no native window before the first show, so there is nothing to attach yet.
  if (!own) return;
  QWindow* modal = QGuiApplication::modalWindow();
  // Dropping the old connection first keeps at most one, to the modal window followed now.
  disconnect(modalHidden_);
  if (own->transientParent() != modal) own->setTransientParent(modal);
  if (!modal) return;
  // A closing modal window leaves the toolkit's list after it has said so.
  modalHidden_ = connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
    // The zero timer puts the call off until the event loop runs again, when modalWindow() names
    // the dialog left in front or none. With this window as context, the call is dropped if the
    // window is gone.
    if (!visible) QTimer::singleShot(0, this, [this] { FollowModal(); });
  });
}

void HelpWindow::Show(const QUrl& page) {
  browser_->setSource(page);
  // The same page and section again does not scroll by itself.
  if (page.hasFragment()) browser_->scrollToAnchor(page.fragment());
  // A plain show() would leave a minimised window minimised.
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool ShowPage(const qelinstall::HelpTarget& page) {
  const QString file = QString::fromStdString(page.file);
  if (file.isEmpty() || !QFileInfo(file).isFile()) return false;
  QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
  // The section is added only after this branch, so the desktop's viewer gets the bare file
  // address.
  if (!BrowserShows(file)) return QDesktopServices::openUrl(url);
  if (!page.anchor.empty()) url.setFragment(QString::fromStdString(page.anchor));
  if (!TheWindow()) TheWindow() = new HelpWindow;
  TheWindow()->Show(url);
  return true;
}

bool ShowTopic(const std::string& topic) { return ShowPage(qelinstall::HelpTopic(topic)); }

HelpWindow* Window() { return TheWindow().data(); }

qelinstall::HelpTarget ShownPage() {
  if (!TheWindow() || !TheWindow()->isVisible()) return {};
  const QUrl page = TheWindow()->Browser()->source();
  return {page.toLocalFile().toStdString(), page.fragment().toStdString()};
}

void InstallHelpKeys() {
  // The filter belongs to the application and dies with it; the pointer is then null, and a later
  // application gets a filter of its own.
  static QPointer<HelpKeys> keys;
  if (keys) return;
  keys = new HelpKeys(qApp);
  qApp->installEventFilter(keys);
}

void BindHelpKey(QWidget* widget, std::function<void()> show) {
  InstallHelpKeys();
  // The widget owns the key as its parent and deletes it, so no pointer is kept here.
  new HelpKey(widget, std::move(show));
}

bool ShowBoundHelp(QWidget* widget) {
  const HelpKey* key = BoundKey(widget);
  if (key) key->Show();
  return key != nullptr;
}

QAbstractButton* HelpButton(QWidget* window) {
  QAbstractButton* hidden = nullptr;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    // The search also reaches into dialogs that are children of this window; comparing window()
    // leaves their buttons out.
    if (button->window() != window || !button->isEnabled() || !IsHelpButton(button)) continue;
    // This asks whether the button would show if the window did, so the answer also holds before
    // the dialog is opened.
    if (button->isVisibleTo(window)) return button;
    if (!hidden) hidden = button;
  }
  return hidden;
}

}  // namespace qthelp
