// Control panel buttons and title.
#include "control_panel.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "about_dialog.h"
#include "host_window.h"
#include "interface_dialog.h"
#include "log_dialog.h"
#include "platform/debug.h"
#include "platform/registry.h"
#include "rlls_dialog.h"
#include "rmdialogs/rmdialogs.h"
#include "settings/settings.h"
#include "system_dialogs.h"
#include "tasks_dialog.h"
#include "title_macros.h"
#include "ui_boxes.h"

namespace {

// Builds a grid of buttons from one table; each opens another dialog over the panel, asks the host
// window to stop, shows help or closes the panel. The title comes from a settings template
// expanded with the settings file name, and it can be taken anew while the panel is open. Help
// reads a file path from the registry on each click and hands it to the desktop to open, or shows
// the error code and does nothing more.
constexpr const char* kHelpKey = "SOFTWARE\\Halvern\\Velim\\QEL";

// The dialog lives on the stack for one exec(), so it is built afresh from the settings at each
// click and is gone when the call returns.
template <class Dialog>
void run_modal(QWidget* owner) {
  Dialog d(owner);
  d.exec();
}

}  // namespace

ControlPanel::ControlPanel(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_CTLPANEL");
  auto* grid = new QGridLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(windowIcon().pixmap(32, 32));
  grid->addWidget(picture, 0, 0, 4, 1);
  struct Entry {
    int id;
    const char* caption;
    std::function<void()> action;
  };
  const Entry entries[] = {
      {1012, "&Interface...", [this] { run_modal<InterfaceDialog>(this); }},
      {1006, "&Tasks...", [this] { run_modal<TasksDialog>(this); }},
      {1008, "Threa&ds...", [this] { run_modal<ThreadsDialog>(this); }},
      {1062, "&Log...", [this] { run_modal<LogDialog>(this); }},
      {9, "&Help", [this] { help(); }},
      {1009, "&About...", [this] { show_about(this); }},
      {5, "T&est...", [this] { run_modal<TesterDialog>(this); }},
      {1007, "&Stop", [] { if (HostWindow* h = HostWindow::instance()) h->stop_command(); }},
      {1011, "&RLLs...", [this] { run_modal<RllsDialog>(this); }},
      {1013, "Q&EL...", [this] { resmgr_dialog(this); }},
      {1, "&Close", [this] { reject(); }},
  };
  int n = 0;
  for (const Entry& e : entries) {
    auto* b = new QPushButton(e.caption, this);
    // The id becomes the object name, which is how button() finds the widget again; an id without
    // a button gives null there.
    b->setObjectName(QString("id%1").arg(e.id));
    // Push buttons in a QDialog are auto-default, so without this Enter would press one of them.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, e.action);
    // Fills downwards, four buttons to a column, beside the picture in column 0: n = 5 lands in
    // row 1, column 2.
    grid->addWidget(b, n % 4, 1 + n / 4);
    ++n;
  }
  retitle();
}

QPushButton* ControlPanel::button(int id) const { return findChild<QPushButton*>(QString("id%1").arg(id)); }

void ControlPanel::retitle() {
  std::u16string tmpl = setting_string_w(setting_row::GUI_CtlPanelTitle);
  QString file = QString::fromStdString(settings_file_name());
  std::u16string path(reinterpret_cast<const char16_t*>(file.utf16()), static_cast<std::size_t>(file.size()));
  std::u16string title = expand_title_macros(tmpl, path);
  setWindowTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
}

void ControlPanel::help() {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kHelpKey, 0, KEY_READ, &key);
  if (rc != 0) {
    ui::box(this, QString("Error %1 accessing registry key HKEY_LOCAL_MACHINE\\%2").arg(rc).arg(kHelpKey), "QEL",
            MB_OK | MB_ICONWARNING);
    return;
  }
  char file[520] = {};
  // One byte of the zeroed buffer is held back, so the path stays terminated even if the stored
  // value has no end mark.
  DWORD size = sizeof file - 1;
  DWORD type = 0;
  rc = RegQueryValueEx(key, "HelpFile", nullptr, &type, reinterpret_cast<BYTE*>(file), &size);
  RegCloseKey(key);
  if (rc != 0) {
    ui::box(this, QString("Error %1 accessing registry key HKEY_LOCAL_MACHINE\\%2\\%3").arg(rc).arg(kHelpKey).arg("HelpFile"),
            "QEL", MB_OK | MB_ICONWARNING);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(file)));
}
