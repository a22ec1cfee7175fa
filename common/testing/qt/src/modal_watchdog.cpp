/*
 * Polls from a timer, so the check also runs inside the event loop of the very exec() that holds
 * up the test. A tick takes the active modal widget, or else the active popup: one not seen before
 * starts the clock, and one that outlasts the bound fails the test with its texts and is closed. A
 * step armed or running suspends the watch.
 */
#include "modal_watchdog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "pending_steps.h"
#include "qeltest/gui.h"

namespace qeltest {
namespace {

constexpr int kCheckMs = 100;

// What a dialog says: its title and the texts of its labels and fields; a
// menu, its items.
QString dialog_text(const QWidget* dialog) {
  QStringList parts{"\"" + dialog->windowTitle() + "\""};
  if (auto* menu = qobject_cast<const QMenu*>(dialog))
    for (const QAction* a : menu->actions()) parts << a->text();
  if (auto* box = qobject_cast<const QMessageBox*>(dialog)) parts << box->text() << box->informativeText();
  for (auto* label : dialog->findChildren<QLabel*>()) parts << label->text();
  for (auto* field : dialog->findChildren<QLineEdit*>()) parts << field->text();
  for (auto* text : dialog->findChildren<QTextEdit*>()) parts << text->toPlainText();
  for (auto* text : dialog->findChildren<QPlainTextEdit*>()) parts << text->toPlainText();
  // The title is quoted, so even an empty one stays as "". A message box's text turns up again
  // among its child labels, hence the removal of duplicates.
  parts.removeAll(QString());
  parts.removeDuplicates();
  return parts.join(" | ");
}

}  // namespace

ModalWatchdog::ModalWatchdog() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { check(); });
  timer_.start(kCheckMs);
}

void ModalWatchdog::check() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) modal = QApplication::activePopupWidget();
  // The window belongs to that step; the full bound starts afresh once no step is left.
  if (!modal || steps_pending()) {
    seen_ = nullptr;
    return;
  }
  if (modal != seen_) {
    seen_ = modal;
    since_.start();
    return;
  }
  if (since_.elapsed() < kWaitMs) return;
  // Forgotten before it is closed: a window that stays up all the same is timed anew, not reported
  // again on the next tick.
  seen_ = nullptr;
  const char* what = qobject_cast<QMenu*>(modal) ? "a menu" : "a modal dialog";
  ADD_FAILURE() << what << " that the test did not expect, closed after " << kWaitMs
                << " ms: " << dialog_text(modal).toStdString();
  if (auto* dialog = qobject_cast<QDialog*>(modal))
    dialog->reject();
  else
    modal->close();
}

}  // namespace qeltest
