/*
 * Runs the phone window as a loop between the control and the widgets. Button presses call the
 * control, its events update the PhoneState, and ShowState redraws the widgets from that state, so
 * a press by itself does not change the hook state. Settings are loaded in the constructor, their
 * texts go to the control in Attach, and closing reads them back and saves them. Relayout switches
 * between the full panel and the small window, which share one hook label.
 */
#include "phone_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "keypad.h"
#include "line_properties_dialog.h"
#include "phone_about_dialog.h"
#include "phone_help.h"
#include "phone_texts.h"
#include "platform/debug.h"
#include "qt_boxes.h"
#include "screen_place.h"

namespace {

constexpr const char kConfirmExitText[] =
    "The Simulated Phone cannot exit while Application is running.\nSelect 'Yes' to return to the Simulated Phone, "
    "or 'No' to override and exit the Simulated Phone anyway.";
// The small window's border around the hook picture.
constexpr int kSmallBorder = 3;

template <class W>
W* Numbered(W* widget, int number) {
  widget->setObjectName(QString::number(number));
  return widget;
}

// The primary screen goes to the front wherever Qt lists it, because PlaceOnScreen moves a lost
// window back to the first screen. The available geometry leaves out areas such as task bars.
std::vector<ScreenRect> Screens() {
  std::vector<ScreenRect> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens()) {
    QRect r = s->availableGeometry();
    ScreenRect rect{r.x(), r.y(), r.width(), r.height()};
    if (s == primary) screens.insert(screens.begin(), rect);
    else screens.push_back(rect);
  }
  return screens;
}

// The picture's tip says in words what the line is doing, the small
// window's only text.
QString HookTip(const PhoneControl* control, HookState state) {
  if (!control) return "The simulated-phone control is not loaded";
  switch (state) {
    case HookState::OffHook: return "Off hook: the application answered";
    case HookState::OnHook: return "On hook: the application is running";
    case HookState::NotRunning: break;
  }
  return "No application has the simulated line open";
}

}  // namespace

// The steps depend on their order: the panel must exist before the settings are put into its check
// boxes, and both before ShowState and Relayout use them.
CPhoneSimDlg::CPhoneSimDlg(const PictureLoader& pictures, QWidget* parent)
    : QDialog(parent), pictures_(pictures) {
  setObjectName("129");
  setWindowTitle(kPhoneCaption);
  setWindowIcon(QIcon(pictures_(kAppIcon)));
  auto* about = new QAction("&About Simulated Phone", this);
  connect(about, &QAction::triggered, this, &CPhoneSimDlg::OnAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  for (const HookIcons& icons : kHookIcons)
    for (int number : {icons.normal, icons.smallActive}) {
      // A missing picture does not stop construction; it only sets startError_, which the creator
      // has to check.
      hookPictures_[number] = pictures_(number);
      if (hookPictures_[number].isNull()) startError_ = "Error loading icons";
    }
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(normalPanel_ = BuildNormalPanel());
  // Measured while the keys still show text, so the fixed size of the normal layout does not
  // depend on which key pictures load.
  normalSize_ = sizeHint();
  PutKeyPictures();
  settings_ = LoadPhoneSettings();
  // With signals on, setChecked would run OnKeepOnTop or OnSmall, and the latter ends in show(),
  // which would bring up the window in the middle of construction.
  for (QCheckBox* box : {keepOnTop_, small_}) box->blockSignals(true);
  keepOnTop_->setChecked(settings_.bAlwaysOnTop);
  small_->setChecked(settings_.bShrink);
  for (QCheckBox* box : {keepOnTop_, small_}) box->blockSignals(false);
  ShowState();
  Relayout(false);
}

QWidget* CPhoneSimDlg::BuildNormalPanel() {
  auto* panel = new QWidget(this);
  auto* column = new QVBoxLayout(panel);

  lineState_ = Numbered(new QGroupBox("Line State", panel), 1030);
  auto* stateBox = new QVBoxLayout(lineState_);
  hook_ = Numbered(new QLabel(lineState_), 1023);
  hook_->setFixedSize(kHookIconSize, kHookIconSize);
  stateBox->addWidget(hook_, 0, Qt::AlignCenter);
  auto* top = new QHBoxLayout;
  top->addWidget(lineState_);
  auto* calls = new QVBoxLayout;
  ring_ = Numbered(new QPushButton("&Ring", panel), 1026);
  // Enter presses Ring unless another button that can become the default has the focus.
  ring_->setDefault(true);
  hangUp_ = Numbered(new QPushButton("Hang &Up", panel), 1022);
  connect(ring_, &QPushButton::clicked, this, &CPhoneSimDlg::OnRing);
  connect(hangUp_, &QPushButton::clicked, this, &CPhoneSimDlg::OnHangUp);
  calls->addWidget(ring_);
  calls->addWidget(hangUp_);
  auto* help = Numbered(new QPushButton("&Help", panel), 1027);
  connect(help, &QPushButton::clicked, this, [] { ShowPhoneHelp(); });
  calls->addWidget(help);
  auto* exitButton = Numbered(new QPushButton("&Exit", panel), 1033);
  exitButton->hide();
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  top->addLayout(calls);
  column->addLayout(top);

  column->addWidget(BuildKeypad(panel));

  auto* buffer = new QGroupBox("Digit Buffer", panel);
  auto* bufferBox = new QVBoxLayout(buffer);
  digits_ = Numbered(new QLabel(buffer), 1021);
  digits_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bufferBox->addWidget(digits_);
  column->addWidget(buffer);

  keepOnTop_ = Numbered(new QCheckBox("Keep on &Top", panel), 1025);
  small_ = Numbered(new QCheckBox("&Small", panel), 1028);
  connect(keepOnTop_, &QCheckBox::toggled, this, &CPhoneSimDlg::OnKeepOnTop);
  connect(small_, &QCheckBox::toggled, this, &CPhoneSimDlg::OnSmall);
  auto* checks = new QHBoxLayout;
  checks->addWidget(keepOnTop_);
  checks->addWidget(small_);
  column->addLayout(checks);
  lineProperties_ = Numbered(new QPushButton("Line &Properties...", panel), 1024);
  connect(lineProperties_, &QPushButton::clicked, this, &CPhoneSimDlg::OnLineProperties);
  column->addWidget(lineProperties_);
  return panel;
}

QWidget* CPhoneSimDlg::BuildKeypad(QWidget* parent) {
  auto* pad = new QWidget(parent);
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(3);
  for (std::size_t i = 0; i < kKeypad.size(); ++i) {
    const KeypadKey& k = kKeypad[i];
    auto* button = Numbered(new QPushButton(QString("&%1").arg(QChar(k.key)), pad), k.button);
    // Push buttons in a dialog become the default when focused. Without this, Enter after using a
    // key would send its digit again instead of pressing Ring.
    button->setAutoDefault(false);
    button->setMinimumSize(36, 30);
    connect(button, &QPushButton::clicked, this, [this, key = k.key] { OnKey(key); });
    // Keys fill the grid row by row: the quotient is the row and the remainder the column.
    grid->addWidget(button, static_cast<int>(i) / kKeypadColumns, static_cast<int>(i) % kKeypadColumns);
    keys_[k.key] = button;
  }
  return pad;
}

// A key whose picture is missing keeps its text.
void CPhoneSimDlg::PutKeyPictures() {
  for (const KeypadKey& k : kKeypad) {
    QPixmap picture = pictures_(k.picture);
    if (picture.isNull()) continue;
    QPushButton* button = keys_[k.key];
    button->setText(QString());
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    // Must come after setText, which resets the shortcut the "&" had given. The accessible name
    // replaces the lost text for screen readers.
    button->setShortcut(QKeySequence(QString("Alt+%1").arg(QChar(k.key))));
    button->setAccessibleName(QString(QChar(k.key)));
  }
}

// The control is not owned here and must stay alive while the dialog uses it. Null is allowed:
// ShowState then disables everything that needs the line.
void CPhoneSimDlg::Attach(PhoneControl* control) {
  control_ = control;
  if (control_) {
    control_->SetANI(settings_.ANI);
    control_->SetDNIS(settings_.DNIS);
    control_->SetCallerName(settings_.CallerName);
  }
  ShowState();
}

void CPhoneSimDlg::OnAppStart() {
  state_.AppStart();
  ShowState();
}

void CPhoneSimDlg::OnAppStop() {
  state_.AppStop();
  ShowState();
}

void CPhoneSimDlg::OnDigBufChanged(const std::string& digits) {
  state_.DigBufChanged(digits);
  ShowState();
}

void CPhoneSimDlg::OnDoCPA() {
  if (control_) control_->DoCPADialog();
}

void CPhoneSimDlg::OnOffHook() {
  state_.OffHook();
  ShowState();
}

void CPhoneSimDlg::OnOnHook() {
  state_.OnHook();
  ShowState();
}

// Enabling needs both a control and a state that allows the action, while Ring and Hang Up are
// shown or hidden by the state alone.
void CPhoneSimDlg::ShowState() {
  const bool line = control_ != nullptr;
  ring_->setVisible(state_.ring().shown);
  ring_->setEnabled(line && state_.ring().enabled);
  hangUp_->setVisible(state_.hangUp().shown);
  hangUp_->setEnabled(line && state_.hangUp().enabled);
  for (auto& [key, button] : keys_) button->setEnabled(line && state_.keypadEnabled());
  lineProperties_->setEnabled(line);
  digits_->setText(QString::fromStdString(state_.digits()));
  ShowHookPicture();
}

void CPhoneSimDlg::ShowHookPicture() {
  hookIcon_ = HookIcon(state_.hook(), settings_.bShrink, active_);
  hook_->setPixmap(hookPictures_[hookIcon_]);
  hook_->setToolTip(HookTip(control_, state_.hook()));
}

void CPhoneSimDlg::OnKey(char key) {
  // A plain char may be signed; the cast keeps the value passed on from turning negative.
  if (control_) control_->SendDigit(static_cast<unsigned char>(key));
}

// Clears the old digits before ringing, so digits the control reports during Ring() are not wiped.
void CPhoneSimDlg::OnRing() {
  state_.ClearDigits();
  ShowState();
  if (control_) control_->Ring();
}

// The reverse of OnRing: clearing comes last, so digits reported while disconnecting are removed
// too.
void CPhoneSimDlg::OnHangUp() {
  if (control_) control_->Disconnect();
  state_.ClearDigits();
  ShowState();
}

// Changing the flags hides the window and may lose its place, so visibility and position are read
// first and restored afterwards.
void CPhoneSimDlg::OnKeepOnTop(bool on) {
  settings_.bAlwaysOnTop = on;
  const QRect frame = frameGeometry();
  const bool shown = isVisible();
  Qt::WindowFlags flags = windowFlags();
  ChangeFlags(flags.setFlag(Qt::WindowStaysOnTopHint, on));
  move(frame.topLeft());
  if (shown) show();
}

void CPhoneSimDlg::OnSmall(bool on) {
  settings_.bShrink = on;
  Relayout(true);
}

// The texts live in the control while the phone runs; settings_ catches up only in SaveSettings.
// Cancel leaves the control untouched.
void CPhoneSimDlg::OnLineProperties() {
  if (!control_) return;
  CLinePropertiesDlg dialog({control_->GetANI(), control_->GetDNIS(), control_->GetCallerName()}, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const LineTexts texts = dialog.texts();
  control_->SetANI(texts.ani);
  control_->SetDNIS(texts.dnis);
  control_->SetCallerName(texts.callerName);
}

void CPhoneSimDlg::OnAbout() {
  CPhoneSimAboutDlg about(this);
  about.exec();
}

void CPhoneSimDlg::PlaceWindow(QPoint at) {
  ScreenRect placed = PlaceOnScreen(at.x(), at.y(), width(), height(), Screens());
  move(placed.x, placed.y);
}

// The window system takes new flags only on a new window: the old one is
// hidden on the way, which is no end of the phone, so its loop runs on.
void CPhoneSimDlg::ChangeFlags(Qt::WindowFlags flags) {
  changingFlags_ = true;
  setWindowFlags(flags);
  changingFlags_ = false;
}

void CPhoneSimDlg::setVisible(bool visible) {
  // QDialog's version would end a running exec() on hiding, so the base QWidget one is called
  // while flags change.
  if (!visible && changingFlags_) return QWidget::setVisible(false);
  QDialog::setVisible(visible);
}

// Applies the layout that settings_ asks for. 'switched' is true when the user toggled it and
// false at construction, where the window is placed but not shown.
void CPhoneSimDlg::Relayout(bool switched) {
  // Keeps moveEvent from storing the positions passed through on the way; the final one is stored
  // at the end.
  relayout_ = true;
  const bool shown = isVisible();
  // Read before the flags change, while the frame is still the old window's.
  const QPoint normalPlace = frameGeometry().topLeft();
  setWindowTitle(kPhoneCaption);
  lineState_->setEnabled(true);
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  // Replaces the flags instead of adding to them, so the small window has no title bar or its
  // buttons. Staying on top is then added for either layout.
  if (settings_.bShrink) flags = Qt::Dialog | Qt::FramelessWindowHint;
  if (settings_.bAlwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
  ChangeFlags(flags);
  ShowHookPicture();
  if (!settings_.bShrink) {
    // Adding the label to the group's layout also takes it back from the dialog, its parent in the
    // small layout.
    lineState_->layout()->addWidget(hook_);
    lineState_->layout()->setAlignment(hook_, Qt::AlignCenter);
    normalPanel_->show();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(normalSize_);
    PlaceWindow({settings_.xWin, settings_.yWin});
  } else {
    // The label is a child of the panel's group, so it has to be moved to the dialog itself or it
    // would stay hidden with the panel.
    normalPanel_->hide();
    hook_->setParent(this);
    hook_->move(kSmallBorder, kSmallBorder);
    hook_->show();
    setFixedSize(kHookIconSize + 2 * kSmallBorder, kHookIconSize + 2 * kSmallBorder);
    // Shrinking a visible phone keeps its top left corner where it was; at start the stored
    // position is used.
    PlaceWindow(switched && shown ? normalPlace : QPoint(settings_.xWin, settings_.yWin));
  }
  if (shown || switched) show();
  relayout_ = false;
  // PlaceWindow may have moved the window onto a screen, so the real position is read back for
  // saving.
  const QPoint now = frameGeometry().topLeft();
  settings_.xWin = now.x();
  settings_.yWin = now.y();
}

void CPhoneSimDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // Activation affects only the picture, and only in the small layout.
  active_ = isActiveWindow();
  ShowHookPicture();
}

void CPhoneSimDlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  if (relayout_) return;
  const QPoint now = frameGeometry().topLeft();
  settings_.xWin = now.x();
  settings_.yWin = now.y();
}

// The small window has no title bar, so it is dragged by its surface. Pressing at 510, 420 with
// the corner at 500, 400 keeps the offset 10, 20; a move to 610, 520 then puts the corner at 600,
// 500. Grabbing the mouse keeps the moves coming when the pointer leaves the tiny window.
void CPhoneSimDlg::mousePressEvent(QMouseEvent* event) {
  if (!settings_.bShrink || event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
  dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  dragging_ = true;
  grabMouse();
}

void CPhoneSimDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!settings_.bShrink || !dragging_) return QDialog::mouseMoveEvent(event);
  move(event->globalPosition().toPoint() - dragOffset_);
}

void CPhoneSimDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_) releaseMouse();
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}

void CPhoneSimDlg::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!settings_.bShrink || event->button() != Qt::LeftButton) return QDialog::mouseDoubleClickEvent(event);
  // The drag ends before the layout changes, so the mouse does not stay grabbed.
  if (dragging_) releaseMouse();
  dragging_ = false;
  // Unchecking the box emits toggled, so OnSmall(false) restores the normal layout and the box
  // stays in step with it.
  small_->setChecked(false);
}

// True means the phone may close. The box asks whether to return to the phone, so Yes keeps it
// open and No lets it exit.
bool CPhoneSimDlg::ConfirmExit() {
  if (!control_ || !control_->GetbAppRunning()) return true;
  return qtboxes::Box(kConfirmExitText, kPhoneCaption, MB_YESNO | MB_ICONWARNING) != IDYES;
}

// Without a control the texts loaded at start are written back unchanged.
void CPhoneSimDlg::SaveSettings() {
  if (control_) {
    settings_.ANI = control_->GetANI();
    settings_.DNIS = control_->GetDNIS();
    settings_.CallerName = control_->GetCallerName();
  }
  SavePhoneSettings(settings_);
}

// An ignored event keeps the phone open with nothing saved. QDialog's own closeEvent is not
// called, since it would call reject(), which here leads back to close(); done() ends the dialog's
// loop directly.
void CPhoneSimDlg::closeEvent(QCloseEvent* event) {
  if (!ConfirmExit()) return event->ignore();
  SaveSettings();
  event->accept();
  QDialog::done(QDialog::Accepted);
}

// Escape closes the phone the way its window's close does.
void CPhoneSimDlg::reject() { close(); }
