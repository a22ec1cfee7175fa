/*
 * Turns a page's control table into a form and moves values between widgets and settings. The
 * constructor makes one widget per row, then Show() fills them; on OK, Values() collects them,
 * CheckValues() may refuse, and WriteValues() stores them. Widgets, table rows and values are
 * matched by position throughout, so their order must stay the same.
 */
#include "settings_page_dialog.h"
#include "program_name.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/debug.h"
#include "qt_boxes.h"

namespace cfgtool {
namespace {


QWidget* MakeControl(QWidget* parent, const ControlDef& c) {
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::CheckBool:
    // A check box carries its own label; the other kinds get theirs from the form row.
    case ControlKind::CheckInt: w = new QCheckBox(c.label, parent); break;
    case ControlKind::EditInt:
    case ControlKind::EditUnsigned:
    case ControlKind::EditString: w = new QLineEdit(parent); break;
    case ControlKind::Combo: {
      auto* box = new QComboBox(parent);
      for (const ComboEntry& e : c.entries) box->addItem(e.label);
      w = box;
      break;
    }
    case ControlKind::Slider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setRange(c.min, c.max);
      slider->setTickPosition(QSlider::TicksBelow);
      w = slider;
      break;
    }
  }
  // UpdateEnabled finds an enabling box by this name.
  w->setObjectName(QString::number(c.id));
  return w;
}

bool IsCheck(const ControlDef& c) { return c.kind == ControlKind::CheckBool || c.kind == ControlKind::CheckInt; }

}  // namespace

CSettingsPage::CSettingsPage(QWidget* parent, const PageDef& page) : QDialog(parent), page_(page) {
  setObjectName(QString::number(page.dialogId));
  setWindowTitle(page.caption);
  auto* form = new QFormLayout;
  for (const ControlDef& c : page.controls) {
    QWidget* w = MakeControl(this, c);
    // One push for each table row, in order: the other methods use the same index for controls_
    // and page_.controls.
    controls_.push_back(w);
    if (IsCheck(c)) {
      form->addRow(w);
      // clicked is not emitted by setChecked, so filling the page does not run this.
      connect(static_cast<QCheckBox*>(w), &QCheckBox::clicked, this, [this] { UpdateEnabled(); });
    } else {
      form->addRow(c.label, w);
    }
  }
  auto* ok = new QPushButton("&OK", this);
  auto* cancel = new QPushButton("&Cancel", this);
  auto* defaults = new QPushButton("&Defaults", this);
  ok->setObjectName("1");
  cancel->setObjectName("2");
  defaults->setObjectName("3");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] { Show(true); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {ok, cancel, defaults}) buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  // Placed between the table's rows and the buttons, and empty unless a derived page fills it.
  extras_ = new QVBoxLayout;
  all->addLayout(extras_);
  all->addLayout(buttons);
  // A derived ShowMore is not reached from here: while this constructor runs, the virtual call
  // goes to the empty base version. Defaults, clicked later, does reach it.
  Show(false);
  UpdateEnabled();
}

void CSettingsPage::Show(bool defaults) {
  std::vector<std::string> messages;
  std::vector<ControlValue> values = ShowValues(page_, defaults, messages);
  for (const std::string& m : messages) qtboxes::Box(m, kProgram, MB_OK | MB_ICONERROR);
  for (std::size_t i = 0; i < values.size(); ++i) {
    QWidget* w = controls_[i];
    const ControlValue& v = values[i];
    // At most one of these casts succeeds for a widget, so each takes just the field of the value
    // that suits its kind.
    if (auto* check = qobject_cast<QCheckBox*>(w)) check->setChecked(v.checked);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::fromStdString(v.text));
    if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(v.selection);
    if (auto* slider = qobject_cast<QSlider*>(w)) slider->setValue(v.selection);
  }
  ShowMore(defaults);
}

// The reverse of Show: one value per widget in table order, with the fields a widget does not use
// left at their initial state.
std::vector<ControlValue> CSettingsPage::Values() const {
  std::vector<ControlValue> values;
  for (QWidget* w : controls_) {
    ControlValue v;
    if (auto* check = qobject_cast<QCheckBox*>(w)) v.checked = check->isChecked();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) v.text = edit->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(w)) v.selection = combo->currentIndex();
    if (auto* slider = qobject_cast<QSlider*>(w)) v.selection = slider->value();
    values.push_back(v);
  }
  return values;
}

// A control with an enabling box follows that box: on opening and on each
// click, not when Defaults sets the box.
void CSettingsPage::UpdateEnabled() {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    int by = page_.controls[i].enabledBy;
    // Zero means that no box controls this row.
    if (!by) continue;
    auto* box = findChild<QCheckBox*>(QString::number(by));
    if (box) controls_[i]->setEnabled(box->isChecked());
  }
}

// A refused value returns before any write, with the field focused and its text selected for
// retyping. Otherwise the table's rows are written first, then the derived page's extras, and the
// dialog closes.
void CSettingsPage::accept() {
  std::vector<ControlValue> values = Values();
  if (auto refusal = CheckValues(page_, values)) {
    qtboxes::Box(refusal->prompt, kProgram, MB_OK | MB_ICONWARNING);
    QWidget* field = controls_[refusal->control];
    field->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    return;
  }
  WriteValues(page_, values);
  WriteMore();
  QDialog::accept();
}

}  // namespace cfgtool
