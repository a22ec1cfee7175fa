// Plug-in list: RLL1 .. RLL16 and the longest argument list handed to them.
#include "rlls_dialog.h"
#include "dialog_controls.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/debug.h"
#include "settings/settings.h"
#include "ui_boxes.h"

namespace {

// Lets the user edit the stored plug-in paths and the argument length limit. The constructor
// copies the settings into the widgets, add() and remove_selected() change only the list widget,
// and accept() alone writes the settings back. Cancel goes straight to reject(), so the edits are
// dropped with the dialog.
constexpr int kMaxPath = 260;

}  // namespace

RllsDialog::RllsDialog(QWidget* owner) : QDialog(owner), list_(new QListWidget(this)), maxArgv_(new QLineEdit(this)) {
  setObjectName("IDD_RLLS");
  setWindowTitle("Runtime Link Libraries");
  list_->setObjectName("id1014");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int i = 0; i < kMaxEntries; ++i) {
    std::string v = setting_string(setting_row::RLLs_RLL1 + i);
    // Blank slots get no row, so a row's position need not match its slot; accept() numbers the
    // rows afresh.
    if (!v.empty()) list_->addItem(QString::fromStdString(v));
  }
  maxArgv_->setObjectName("id1131");
  maxArgv_->setText(QString::number(setting_int(setting_row::RLLParameters_MaxArgvLength)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(maxArgv_);
  layout->addWidget(new QLabel("These RLLs will be started next time the settings file is loaded.", this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(add_button(buttons, "&New...", 1035), &QPushButton::clicked, this, &RllsDialog::add);
  connect(add_button(buttons, "&Remove", 1093), &QPushButton::clicked, this, &RllsDialog::remove_selected);
  connect(buttons, &QDialogButtonBox::accepted, this, &RllsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::itemSelectionChanged, this, &RllsDialog::update_buttons);
  layout->addWidget(buttons);
  // Must follow the add_button() calls: update_buttons() finds Remove by its object name.
  update_buttons();
}

void RllsDialog::update_buttons() {
  findChild<QPushButton*>("id1093")->setEnabled(!list_->selectedItems().isEmpty());
}

void RllsDialog::add() {
  QString path = ui::choose_open_file(this, "Select RLL", "Runtime Link Libraries (*.dll)");
  if (!path.isEmpty()) list_->addItem(path);
  update_buttons();
}

void RllsDialog::remove_selected() {
  // Deleting a QListWidgetItem also takes it out of its list.
  qDeleteAll(list_->selectedItems());
  update_buttons();
}

void RllsDialog::accept() {
  // All slots are blanked first, so a shortened list leaves no old path behind: with 5 stored and
  // 3 kept, slots 4 and 5 end empty.
  for (int i = 0; i < kMaxEntries; ++i) setting_set_string(setting_row::RLLs_RLL1 + i, "");
  int slot = 0;
  for (int i = 0; i < list_->count() && slot < kMaxEntries; ++i) {
    QString path = list_->item(i)->text();
    // 259 characters is the longest path stored. A longer one is skipped without using up a slot,
    // so the stored run has no gaps.
    if (path.size() >= kMaxPath) {
      ui::box(this, "Path name too long", "Error", MB_OK);
      continue;
    }
    setting_set_string(setting_row::RLLs_RLL1 + slot++, path.toStdString());
  }
  bool number = false;
  int maxArgv = maxArgv_->text().trimmed().toInt(&number);
  // Text that is not a whole number leaves the stored limit as it was.
  if (number) setting_set_int(setting_row::RLLParameters_MaxArgvLength, maxArgv);
  ui::tell_settings_write_failure(this);
  QDialog::accept();
}
