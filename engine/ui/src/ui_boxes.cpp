// Message boxes with the engine's flag bits, and the file choosers.
#include "ui_boxes.h"

#include <QFileDialog>
#include <QMessageBox>

#include "engine/log.h"
#include "platform/debug.h"

namespace ui {
namespace {

// Turns the engine's flag word into a Qt message box and the pressed button back into the engine's
// number. While a hook is installed on the platform's boxes, the call goes to MessageBox instead,
// with the flags unchanged. The file choosers give way in the same manner to g_file: while it
// holds a function, that gets the title alone and its answer is returned as it is.
FileHook g_file;

QMessageBox::StandardButtons buttons_of(unsigned flags) {
  // The low four bits hold one number, not separate bits, so they are compared as a whole: 0x14
  // leaves 4, Yes and No. An unlisted number gets a lone OK button.
  switch (flags & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon icon_of(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int button_id(int pressed) {
  switch (pressed) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Ignore: return IDIGNORE;
    default: return IDOK;
  }
}

}  // namespace

int box(QWidget* owner, const QString& text, const QString& caption, unsigned flags) {
  // Tested before any Qt box is made. MessageBox gets 0 as its owner, so 'owner' counts only for
  // the Qt box.
  if (plat::MessageBoxHookInstalled())
    return MessageBox(0, text.toStdString().c_str(), caption.toStdString().c_str(), flags);
  QMessageBox m(icon_of(flags), caption, text, buttons_of(flags), owner);
  // Set before exec(), because changing a window flag hides a widget that is already shown.
  if (flags & MB_TOPMOST) m.setWindowFlag(Qt::WindowStaysOnTopHint);
  return button_id(m.exec());
}

void tell_settings_write_failure(QWidget* owner) {
  // Empty text means there is no failure to tell, and no box opens.
  const std::string text = log_settings_write_failure();
  if (!text.empty()) box(owner, QString::fromStdString(text), "QEL", MB_OK | MB_ICONERROR);
}

QString choose_open_file(QWidget* owner, const QString& title, const QString& filter) {
  if (g_file) return g_file(title);
  return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

QString choose_save_file(QWidget* owner, const QString& title, const QString& filter, const QString& name) {
  if (g_file) return g_file(title);
  return QFileDialog::getSaveFileName(owner, title, name, filter);
}

// An empty function brings Qt's choosers back.
void set_file_hook(FileHook hook) { g_file = std::move(hook); }

}  // namespace ui
