/*
 * Builds the panel's widgets and keeps them in step with the service. Clicks go through Run to a
 * ServicePanel method, and a timer tick goes straight to Refresh. Both paths end in Apply, which
 * copies the model's view to the widgets, so the buttons follow the state read from the service
 * manager and not the last click.
 */
#include "panel_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "help_window.h"

namespace {

constexpr int kRefreshMs = 1000;
constexpr int kIconSize = 32;
constexpr const char kPanelHelpTopic[] = "svccfg";

// Other covers a service that is not installed as well as paused and pending ones; they share the
// question mark.
QIcon IconFor(PanelIcon icon) {
  QStyle* style = QApplication::style();
  switch (icon) {
    case PanelIcon::Running: return style->standardIcon(QStyle::SP_MediaPlay);
    case PanelIcon::Stopped: return style->standardIcon(QStyle::SP_MediaStop);
    case PanelIcon::Other: break;
  }
  return style->standardIcon(QStyle::SP_MessageBoxQuestion);
}

}  // namespace

PanelDialog::PanelDialog(QWidget* parent) : QDialog(parent), timer_(new QTimer(this)) {
  setWindowTitle("QEL Service Control Panel");
  auto* status = new QGroupBox("Status");
  auto* statusLayout = new QVBoxLayout(status);
  icon_ = new QLabel;
  icon_->setAlignment(Qt::AlignCenter);
  installText_ = new QLabel("Install status");
  runText_ = new QLabel("Run status");
  for (QLabel* l : {installText_, runText_}) l->setAlignment(Qt::AlignCenter);
  installText_->setObjectName("installStatus");
  runText_->setObjectName("runStatus");
  statusLayout->addWidget(icon_);
  statusLayout->addWidget(installText_);
  statusLayout->addWidget(runText_);

  auto* buttons = new QVBoxLayout;
  install_ = AddButton("&Install", "install");
  remove_ = AddButton("&Remove", "remove");
  start_ = AddButton("&Start", "start");
  stop_ = AddButton("Sto&p", "stop");
  show_ = AddButton("Sho&w", "show");
  close_ = AddButton("&Close", "close");
  // Enter closes the panel instead of starting an action, together with setAutoDefault(false) in
  // AddButton.
  close_->setDefault(true);
  for (QPushButton* b : {install_, remove_, start_, stop_, show_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(close_);

  // Installing the layouts on the dialog makes it the parent of the widgets created above without
  // one, so it deletes them.
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(status);
  layout->addLayout(buttons);
  // F1: the service's section of the installed guide.
  qthelp::BindHelpKey(this, [] { qthelp::ShowTopic(kPanelHelpTopic); });

  connect(install_, &QPushButton::clicked, this, [this] { Run(nullptr, &ServicePanel::Install); });
  connect(remove_, &QPushButton::clicked, this, [this] { Run(nullptr, &ServicePanel::Remove); });
  // Start and Stop name their button so that Run greys it out; the other actions pass null.
  connect(start_, &QPushButton::clicked, this, [this] { Run(start_, &ServicePanel::Start); });
  connect(stop_, &QPushButton::clicked, this, &PanelDialog::OnStop);
  connect(show_, &QPushButton::clicked, this, [this] { Run(nullptr, &ServicePanel::Show); });
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  connect(timer_, &QTimer::timeout, this, &PanelDialog::Refresh);
  timer_->start(kRefreshMs);
  // Fills in the real state at once; otherwise the placeholder texts would stay until the first
  // tick.
  Refresh();
}

QPushButton* PanelDialog::AddButton(const char* text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// A button that starts something slow is disabled before it runs.
void PanelDialog::Run(QPushButton* button, void (ServicePanel::*action)()) {
  if (button) {
    button->setEnabled(false);
    // The action blocks the event loop, so the greyed button must be painted now and not by a
    // queued update.
    button->repaint();
  }
  (panel_.*action)();
  // Sets the buttons from the new state, which also enables the pressed one again where that state
  // allows it.
  Refresh();
}

void PanelDialog::OnStop() {
  if (!panel_.ConfirmStop()) return;
  Run(stop_, &ServicePanel::Stop);
}

void PanelDialog::Refresh() {
  if (!panel_.Refresh()) {
    // No further tick may query the service once the dialog is closing.
    timer_->stop();
    reject();
    return;
  }
  Apply(panel_.View());
}

void PanelDialog::Apply(const PanelView& v) {
  install_->setEnabled(v.install);
  remove_->setEnabled(v.remove);
  start_->setEnabled(v.start);
  stop_->setEnabled(v.stop);
  show_->setEnabled(v.show);
  installText_->setText(QString::fromStdString(v.installText));
  runText_->setText(QString::fromStdString(v.runText));
  icon_->setPixmap(IconFor(v.icon).pixmap(kIconSize, kIconSize));
}
