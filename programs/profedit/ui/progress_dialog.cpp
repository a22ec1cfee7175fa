/*
 * Follows a configurator run by polling, so the window stays responsive meanwhile. Each timer tick
 * moves new progress lines into the list. The first tick that finds the run ended stops the timer,
 * reads the rest, checks the exit code and enables OK. Until then the dialog refuses to close.
 */
#include "progress_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_ids.h"
#include "error_text.h"

namespace profedit {
namespace {

constexpr int kPollMs = 200;
constexpr int kVisibleLines = 8;

}  // namespace

CProgessDlg::CProgessDlg(QWidget* parent, CConfiguratorRun& run) : QDialog(parent), m_run(run) {
  setObjectName("130");
  setWindowTitle("Scan in Progress");
  auto* all = new QVBoxLayout(this);
  auto* menu = new QMenuBar(this);
  QAction* copy = menu->addMenu("&Edit")->addAction("&Copy All\tCtrl+C");
  copy->setObjectName("32793");
  copy->setShortcut(QKeySequence::Copy);
  addAction(copy);
  connect(copy, &QAction::triggered, this, &CProgessDlg::CopyAll);
  all->setMenuBar(menu);
  m_list = Named(new QListWidget(this), 1011);
  m_list->setMinimumSize(520, 8 * m_list->fontMetrics().height() + 12);
  all->addWidget(m_list);
  m_ok = Named(new QPushButton("&OK", this), 1);
  m_ok->setEnabled(false);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(m_ok);
  all->addLayout(row);
  AddLine("Scanning Resources");
  AddLine("");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_waitCursor = true;
  connect(&m_timer, &QTimer::timeout, this, &CProgessDlg::OnTimer);
  m_timer.start(kPollMs);
}

CProgessDlg::~CProgessDlg() {
  if (m_waitCursor) QApplication::restoreOverrideCursor();
}

void CProgessDlg::OnTimer() {
  if (m_run.Running()) {
    ReadProgress(false);
    return;
  }
  // Stopped first, so that no later tick repeats the ending.
  m_timer.stop();
  // Lines may have been written since the last tick, so the file is read once more after the end.
  ReadProgress(true);
  if (!m_run.Wait()) ShowError("Error waiting for the build process to finish. " + LastErrorText());
  if (m_run.ExitCode() != 0) {
    AddLine("");
    AddLine("** An error occurred creating the profile.");
    AddLine("Please view the log file for more details.");
    // The lines just added came after ReadProgress had scrolled, so the list has to move again.
    m_list->scrollToBottom();
  }
  setWindowTitle("Scan Complete");
  m_ok->setEnabled(true);
  m_ok->setFocus();
  // Qt stacks override cursors, so the one set in the constructor must be restored exactly once;
  // the flag keeps the destructor from doing it again.
  if (m_waitCursor) QApplication::restoreOverrideCursor();
  m_waitCursor = false;
}

void CProgessDlg::ReadProgress(bool ended) {
  for (const std::string& line : ReadNewProgressLines(m_shown, ended)) AddLine(QString::fromLocal8Bit(line));
  const int count = m_list->count();
  // Puts the last eight lines in view: with 20 lines, item 12 goes to the top; with 5, the maximum
  // gives item 0.
  if (count > 0) m_list->scrollToItem(m_list->item(std::max(0, count - kVisibleLines)), QAbstractItemView::PositionAtTop);
}

// Escape and the window's close button arrive here; the enabled OK button doubles as the sign that
// the run is over.
void CProgessDlg::reject() {
  // Closed only once the run has ended.
  if (m_ok->isEnabled()) QDialog::reject();
}

void CProgessDlg::AddLine(const QString& text) { m_list->addItem(text); }

QString CProgessDlg::AllText() const {
  QString text;
  for (int i = 0; i < m_list->count(); ++i) text += m_list->item(i)->text() + "\n";
  return text;
}

void CProgessDlg::CopyAll() { QApplication::clipboard()->setText(AllText()); }

}  // namespace profedit
