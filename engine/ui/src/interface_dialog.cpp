// User Interface dialog: bound check boxes and texts, font, colour, password.
#include "interface_dialog.h"
#include "dialog_controls.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control_panel.h"
#include "host_window.h"
#include "password_dialogs.h"
#include "platform/debug.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Ties each check box and text field to a settings row through two tables: the constructor fills
// the controls from them, and apply() walks the same tables to write back before it updates the
// running host window. OK and Apply share apply(). Font, colour and password act on their own as
// soon as their dialogs are confirmed, so Cancel here does not take them back. Controls are found
// by id name, so an id used in the code must also be in a table or be given to a button.
struct CheckRow {
  int id;
  const char* label;
  int row;
};
constexpr CheckRow kChecks[] = {
    {1005, "&Show Control Panel", setting_row::GUI_ShowCtlPanel}, {1004, "Sho&w QEL Box", setting_row::PymBox_Show},
    {1002, "S&how tray icon", setting_row::TrayIcon_Show},       {1008, "Show tim&e", setting_row::PymBox_ShowTime},
    {1003, "Ani&mate tray icon", setting_row::TrayIcon_Animate}, {1009, "Enable Ct&rl+Break", setting_row::PymBox_EnableCtrlBreak},
    {1007, "Confirm O&K to stop", setting_row::GUI_ConfirmStop}, {1006, "Enable &Dialogs", setting_row::GUI_EnableDialogs},
    {1011, "Stop &if no tasks", setting_row::GUI_StopIfNoTasks},
};
struct TextRow {
  int id;
  const char* label;
  int row;
};
constexpr TextRow kTexts[] = {
    {1058, "&Tray tooltip:", setting_row::TrayIcon_Tooltip},
    {1056, "Co&ntrol Panel title:", setting_row::GUI_CtlPanelTitle},
    {1055, "&QEL Box title:", setting_row::PymBox_Title},
    {1057, "About &Box text:", setting_row::GUI_AboutBoxText},
};
// Limit in UTF-16 units, applied when a text is loaded, typed and stored.
constexpr int kMaxText = 127;

// Packs red into the low byte and blue into the third: (1, 2, 3) gives 0x030201. The alpha value
// is lost.
int colorref(QColor c) { return c.red() | c.green() << 8 | c.blue() << 16; }
// The reverse of colorref(); bits above the low 24 are ignored.
QColor from_colorref(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

InterfaceDialog::InterfaceDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_INTERFACE");
  setWindowTitle("User Interface");
  auto* layout = new QVBoxLayout(this);
  for (const CheckRow& c : kChecks) {
    auto* box = new QCheckBox(c.label, this);
    box->setObjectName(id_name(c.id));
    // Must come before the connect below: a toggle at this point would call update_enabled(),
    // which uses boxes that later rounds of this loop have yet to create, and would dereference
    // null.
    box->setChecked(setting_bool(c.row));
    connect(box, &QCheckBox::toggled, this, &InterfaceDialog::update_enabled);
    layout->addWidget(box);
  }
  auto* form = new QFormLayout;
  for (const TextRow& t : kTexts) {
    auto* edit = new QLineEdit(QString::fromStdString(setting_string(t.row)).left(kMaxText), this);
    edit->setObjectName(id_name(t.id));
    edit->setMaxLength(kMaxText);
    form->addRow(t.label, edit);
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  buttons->addButton("QEL Box &Font...", QDialogButtonBox::ActionRole)->setObjectName(id_name(1088));
  buttons->addButton("QEL Bo&x Color...", QDialogButtonBox::ActionRole)->setObjectName(id_name(1089));
  buttons->addButton("&Password...", QDialogButtonBox::ActionRole)->setObjectName(id_name(1010));
  buttons->button(QDialogButtonBox::Apply)->setObjectName(id_name(3));
  connect(buttons, &QDialogButtonBox::accepted, this, &InterfaceDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &InterfaceDialog::apply);
  connect(findChild<QPushButton*>(id_name(1088)), &QPushButton::clicked, this, &InterfaceDialog::choose_font);
  connect(findChild<QPushButton*>(id_name(1089)), &QPushButton::clicked, this, &InterfaceDialog::choose_background);
  connect(findChild<QPushButton*>(id_name(1010)), &QPushButton::clicked, this, [this] { change_password(this); });
  layout->addWidget(buttons);
  // No toggle was delivered while the boxes were filled, so the dependent ones are set once by
  // hand.
  update_enabled();
}

QCheckBox* InterfaceDialog::check(int id) const { return findChild<QCheckBox*>(id_name(id)); }
QLineEdit* InterfaceDialog::text(int id) const { return findChild<QLineEdit*>(id_name(id)); }

// Time display and Ctrl+Break hang on the QEL Box, animation on the tray icon. Disabling leaves
// the tick as it is, so apply() still stores it and it returns when the parent box is ticked
// again.
void InterfaceDialog::update_enabled() {
  check(1008)->setEnabled(check(1004)->isChecked());
  check(1009)->setEnabled(check(1004)->isChecked());
  check(1003)->setEnabled(check(1002)->isChecked());
}

bool InterfaceDialog::apply() {
  // Asked before anything is written, so cancelling leaves both the settings and the host window
  // as they were. The box appears only if tray icon, QEL Box and control panel are all switched
  // off.
  if (!check(1002)->isChecked() && !check(1004)->isChecked() && !check(1005)->isChecked() &&
      ui::box(this,
              "Requested settings disable all user interface elements. To recover a user interface, edit QEL.INI.",
              "QEL", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
    return false;
  for (const CheckRow& c : kChecks) setting_set_bool(c.row, check(c.id)->isChecked());
  for (const TextRow& t : kTexts) setting_set_string(t.row, text(t.id)->text().left(kMaxText).toStdString());
  ui::tell_settings_write_failure(this);
  // The settings have to be stored by now, since the title calls and tray_set_visible() read them
  // and not the controls. Without a host window storing is all there is to do, and it counts as
  // success.
  HostWindow* host = HostWindow::instance();
  if (!host) return true;
  host->tray_set_visible(check(1002)->isChecked());
  // Ticked animation has no effect while the icon is hidden, though its setting is kept.
  host->tray_animate(check(1002)->isChecked() && check(1003)->isChecked());
  host->console_show(check(1004)->isChecked());
  host->console_enable_close(check(1009)->isChecked());
  host->apply_title();
  // Null unless the control panel is open; normally it is, as this dialog is started from there.
  if (ControlPanel* panel = host->ctl_panel_window()) panel->retitle();
  host->tray()->set_tooltip();
  return true;
}

void InterfaceDialog::accept() {
  // Cancelling the warning keeps the dialog open, so the switches can be changed.
  if (apply()) QDialog::accept();
}

void InterfaceDialog::choose_font() {
  using namespace setting_row;
  // A stored weight of 0 or less becomes -1, which leaves the weight to QFont; 700 is passed on as
  // it is.
  QFont current(QString::fromStdString(setting_string(PymBox_Font)), setting_int(PymBox_FontSize),
                setting_int(PymBox_FontWeight) > 0 ? setting_int(PymBox_FontWeight) : -1, setting_bool(PymBox_FontItalic));
  bool ok = false;
  QFont f = QFontDialog::getFont(&ok, current, this, "QEL Box Font", QFontDialog::MonospacedFonts);
  if (!ok) return;
  QColor text = QColorDialog::getColor(QColor(setting_int(PymBox_FontRed), setting_int(PymBox_FontGreen),
                                              setting_int(PymBox_FontBlue)), this, "QEL Box Text Color");
  // Font and colour are taken together: cancelling the colour also drops the font just chosen.
  if (!text.isValid()) return;
  Rgb rgb{static_cast<std::uint8_t>(text.red()), static_cast<std::uint8_t>(text.green()), static_cast<std::uint8_t>(text.blue())};
  // No settings are written here, because set_console_font() stores them itself along with
  // resizing the window.
  if (HostWindow* host = HostWindow::instance())
    host->view()->set_console_font(f.family(), f.pointSize(), f.italic(), f.weight(), rgb);
  ui::tell_settings_write_failure(this);
}

void InterfaceDialog::choose_background() {
  using namespace setting_row;
  // Qt keeps the custom colours per application, not per dialog, so they are loaded before each
  // use and read back after it.
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, from_colorref(setting_int(Colors_Custom0 + i)));
  QColor old(setting_int(PymBox_BkRed), setting_int(PymBox_BkGreen), setting_int(PymBox_BkBlue));
  QColor c = QColorDialog::getColor(old, this, "QEL Box Color");
  // Saved even when the dialog was cancelled, so custom colours defined there are kept.
  for (int i = 0; i < 16; ++i) setting_set_int(Colors_Custom0 + i, colorref(QColorDialog::customColor(i)));
  // Cancelling yields an invalid colour; choosing the old one again also counts as no change.
  const bool chosen = c.isValid() && c != old;
  if (chosen) {
    setting_set_int(PymBox_BkRed, c.red());
    setting_set_int(PymBox_BkGreen, c.green());
    setting_set_int(PymBox_BkBlue, c.blue());
  }
  // Comes before the early return, as the custom colours were written in either case.
  ui::tell_settings_write_failure(this);
  if (!chosen) return;
  Rgb rgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()), static_cast<std::uint8_t>(c.blue())};
  if (HostWindow* host = HostWindow::instance()) host->view()->set_background(rgb);
}
