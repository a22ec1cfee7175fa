/*
 * Shows a variable's value and sets watches and breakpoints on it, with controls that mirror an
 * InspectModel. A change by the user goes through Refresh: the controls are read into the model,
 * the model refills its names if needed and clamps its numbers, and the controls are written back
 * from it. The action buttons change the model directly and then rewrite the controls. Radio
 * button ids are cast to the model's enums, so the order of the texts must match the enum values.
 */
#include "debugwinqt/inspect_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A group box of radio buttons numbered in order, the first checked.
QGroupBox* RadioGroup(QWidget* parent, const char* title, std::initializer_list<const char*> texts,
                      QButtonGroup*& group) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  auto* layout = new QHBoxLayout(box);
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* text : texts) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), box);
    // The name drops the shortcut sign: "A&ll" becomes "All".
    radio->setObjectName(QString::fromUtf8(text).remove('&'));
    // Ids count from 0 in text order: "A&ll" is 0, "&One" 1 and "&Range" 2.
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  group->button(0)->setChecked(true);
  return box;
}

}  // namespace

InspectDialog::InspectDialog(InspectModel& model, std::function<void()> help, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(QStringLiteral("Inspect Variable"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(RadioGroup(this, "Scope", {"&Task", "&Function"}, scope_), 0, 0);
  functions_ = new QComboBox(this);
  functions_->setObjectName("function");
  for (const std::u16string& f : model_.Functions()) functions_->addItem(QString::fromStdU16String(f));
  grid->addWidget(functions_, 0, 1);
  grid->addWidget(RadioGroup(this, "Type", {"&Var", "&Array"}, type_), 1, 0);
  names_ = new QComboBox(this);
  names_->setObjectName("name");
  grid->addWidget(names_, 1, 1);
  grid->addWidget(RadioGroup(this, "Elements", {"A&ll", "&One", "&Range"}, elements_), 2, 0);
  auto* numbers = new QHBoxLayout;
  one_ = NumberEdit("one");
  first_ = NumberEdit("first");
  last_ = NumberEdit("last");
  numbers->addWidget(one_);
  numbers->addWidget(new QLabel(QStringLiteral("Range:"), this));
  numbers->addWidget(first_);
  numbers->addWidget(last_);
  grid->addLayout(numbers, 2, 1);
  value_ = new QLineEdit(this);
  value_->setObjectName("value");
  value_->setReadOnly(true);
  grid->addWidget(value_, 3, 0, 1, 2);

  auto* buttons = new QVBoxLayout;
  auto button = [&](const char* text, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::fromUtf8(name));
    // Without this, Enter in a number field would press one of these buttons.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* ok = button("OK", "ok");
  start_ = button("Start &Watch", "startWatch");
  end_ = button("&End Watch", "endWatch");
  set_ = button("&Set", "set");
  clear_ = button("C&lear", "clear");
  QPushButton* helpButton = button("Help", "help");
  // Calling an empty std::function throws, so the button is disabled when no help was given.
  helpButton->setEnabled(static_cast<bool>(help));
  connect(helpButton, &QPushButton::clicked, this, [help] { help(); });
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 4, 1);

  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Scope and type decide which names are offered, so a change there refills the names; choosing
  // elements does not.
  for (QButtonGroup* g : {scope_, type_})
    connect(g, &QButtonGroup::idClicked, this, [this] { Refresh(true); });
  connect(elements_, &QButtonGroup::idClicked, this, [this] { Refresh(false); });
  connect(functions_, &QComboBox::activated, this, [this] { Refresh(true); });
  connect(names_, &QComboBox::activated, this, [this](int index) {
    // The other controls are read first, so ChooseName works on a model that is up to date; what
    // it changes is then written out.
    Refresh(false);
    model_.ChooseName(index);
    WriteControls();
  });
  // editingFinished comes on Enter or when the focus leaves, so a half-typed number is not clamped
  // under the user's hands.
  for (QLineEdit* edit : {one_, first_, last_})
    connect(edit, &QLineEdit::editingFinished, this, [this] { Refresh(false); });
  connect(start_, &QPushButton::clicked, this, [this] { model_.StartWatch(); WriteControls(); });
  connect(end_, &QPushButton::clicked, this, [this] { model_.EndWatch(); WriteControls(); });
  connect(set_, &QPushButton::clicked, this, [this] { model_.SetBreakpoint(); WriteControls(); });
  connect(clear_, &QPushButton::clicked, this, [this] { model_.ClearBreakpoint(); WriteControls(); });
  WriteControls();
}

QLineEdit* InspectDialog::NumberEdit(const char* name) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString::fromUtf8(name));
  // The validator belongs to its field and is deleted with it.
  edit->setValidator(new QIntValidator(edit));
  edit->setMaximumWidth(60);
  return edit;
}

QPushButton* InspectDialog::Button(const char* name) const { return findChild<QPushButton*>(QString::fromUtf8(name)); }

void InspectDialog::ReadControls() {
  model_.SetScope(static_cast<InspectScope>(scope_->checkedId()));
  // In task scope the function box is disabled and its text is not taken into the model.
  if (model_.scope == InspectScope::Function) model_.function = functions_->currentText().toStdU16String();
  model_.type = static_cast<InspectType>(type_->checkedId());
  model_.elements = static_cast<InspectElements>(elements_->checkedId());
  model_.selected = names_->currentIndex();
  // toInt gives 0 for an empty field or a lone minus sign, and Clamp then has the last word.
  model_.one = one_->text().toInt();
  model_.range = {first_->text().toInt(), last_->text().toInt()};
}

// Clamping follows any refill, so the controls show the corrected selection and numbers.
void InspectDialog::Refresh(bool withNames) {
  if (writing_) return;
  ReadControls();
  if (withNames) model_.FillNames();
  model_.Clamp();
  WriteControls();
}

void InspectDialog::WriteControls() {
  // Disabling a field that has the focus can make it emit editingFinished, which would call
  // Refresh and read half-written controls. The flag turns such calls away until the end.
  writing_ = true;
  scope_->button(static_cast<int>(model_.scope))->setChecked(true);
  type_->button(static_cast<int>(model_.type))->setChecked(true);
  elements_->button(static_cast<int>(model_.elements))->setChecked(true);
  functions_->setCurrentText(QString::fromStdU16String(model_.function));
  functions_->setEnabled(model_.scope == InspectScope::Function);
  names_->clear();
  for (const InspectName& n : model_.Names()) names_->addItem(QString::fromStdU16String(n.name), n.number);
  // Clearing the box lost its current row, so the selection is put back from the model.
  names_->setCurrentIndex(model_.selected);

  const bool elements = model_.ElementsEnabled();
  for (QAbstractButton* b : elements_->buttons()) b->setEnabled(elements);
  // Where elements do not apply, the fields show 0 and are greyed, whatever numbers the model
  // holds.
  one_->setText(elements ? QString::number(model_.one) : QStringLiteral("0"));
  first_->setText(elements ? QString::number(model_.range.first) : QStringLiteral("0"));
  last_->setText(elements ? QString::number(model_.range.last) : QStringLiteral("0"));
  one_->setEnabled(elements && model_.elements == InspectElements::One);
  first_->setEnabled(elements && model_.elements == InspectElements::Range);
  last_->setEnabled(elements && model_.elements == InspectElements::Range);

  const std::optional<std::u16string> value = model_.Value();
  value_->setText(value ? QString::fromStdU16String(*value) : QString());
  // No value differs from an empty one: the field is hidden only when the model gives none.
  value_->setVisible(value.has_value());

  const InspectButtons b = model_.Buttons();
  // The watch buttons are greyed when they do not apply, while the breakpoint buttons disappear.
  start_->setEnabled(b.startWatch);
  end_->setEnabled(b.endWatch);
  set_->setVisible(b.setShown);
  clear_->setVisible(b.clearShown);
  writing_ = false;
}
