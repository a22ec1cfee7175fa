/*
 * Edits one trunk range that the caller owns: first and last trunk, program type and, for the
 * fixed type, a program. OK reads the fields into a separate range, has it checked against the
 * model's ranges and copies it over the caller's only at the end. Until then a bad number or a
 * failed check keeps the dialog open and the caller's range as it was.
 */
#include "trunk_range_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <charconv>

#include "dialog_parts.h"
#include "help.h"
#include "linedb/line_schema.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "qt_boxes.h"

namespace linecfg {
namespace {

// The ids are unique within one dialog only: 1008 is also the Edit button of the page's list.
enum TrunkRangeControl { kFirstTrunk = 1007, kLastTrunk = 1008, kRangeProgram = 1012, kProgramType = 1013 };

// Trunk numbers are written as 32-bit signed integers: larger ones are no
// trunk and get the prompt like any other bad number.
bool ParseTrunk(const std::string& text, std::int32_t& out) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no sign for an unsigned value, so "-1" and "+5" fail, as does an empty field.
  // The end test refuses trailing text such as "12a". 2147483648 still fits the unsigned value and
  // is stopped by the last comparison.
  if (ec != std::errc() || end != text.data() + text.size() || value > INT32_MAX) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

CTrunkRangeDialog::CTrunkRangeDialog(QWidget* parent, const LineConfigModel& model, TrunkRange& range,
                                     std::optional<std::size_t> self)
    : QDialog(parent), model_(model), range_(range), self_(self) {
  setObjectName("131");
  setWindowTitle("Configure Trunks");
  first_ = Named(new QLineEdit(this), kFirstTrunk);
  last_ = Named(new QLineEdit(this), kLastTrunk);
  type_ = Named(new QComboBox(this), kProgramType);
  program_ = Named(new QComboBox(this), kRangeProgram);

  auto* trunks = new QHBoxLayout;
  trunks->addWidget(first_);
  trunks->addWidget(new QLabel("-", this));
  trunks->addWidget(last_);
  auto* form = new QFormLayout;
  auto* trunkLabel = new QLabel("Trunk &Range", this);
  trunkLabel->setBuddy(first_);
  form->addRow(trunkLabel, trunks);
  form->addRow("Program &Type", type_);
  form->addRow("&Program", program_);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(OkCancelHelp(this, kHelpTrunkRangeDialog));

  FillNames(type_, model.programTypes, range.programType);
  // The call-not-answered program is not offered for a range; a range that names it shows the
  // first other program.
  FillNames(program_, model.programNames, range.program, linedb::kCallNotAnswered);
  connect(type_, &QComboBox::currentIndexChanged, this, [this] { UpdateProgramState(); });
  // The signal was connected after the boxes were filled, so the state for the initial type has to
  // be set by hand.
  UpdateProgramState();
  first_->setText(QString::number(range.first));
  last_->setText(QString::number(range.last));
}

void CTrunkRangeDialog::UpdateProgramState() {
  // The program box counts for the fixed type alone; accept() ignores its entry for the others.
  program_->setEnabled(Selected(type_) == linedb::kFixedProgramType);
}

bool CTrunkRangeDialog::ReadTrunk(QLineEdit* field, std::int32_t& out) {
  // Blanks around the number are trimmed here because ParseTrunk refuses them.
  if (ParseTrunk(field->text().trimmed().toStdString(), out)) return true;
  qtboxes::Box("Please enter a positive integer.", plat::ExecutableBaseName(), MB_OK | MB_ICONWARNING);
  field->setFocus();
  field->selectAll();
  return false;
}

void CTrunkRangeDialog::accept() {
  TrunkRange entered;
  // Stops at the first bad field, so one message appears and the focus stays on the field it is
  // about.
  if (!ReadTrunk(first_, entered.first) || !ReadTrunk(last_, entered.last)) return;
  entered.programType = Selected(type_);
  // For other types the program stays empty, even though the disabled box may still show a name.
  if (entered.programType == linedb::kFixedProgramType) entered.program = Selected(program_);
  if (auto error = CheckTrunkRange(entered, model_.trunkRanges, self_)) {
    qtboxes::Box(error->text, error->caption, MB_OK | MB_ICONERROR);
    return;
  }
  // When editing, range_ is the model's own element, so this line is the change to the model; it
  // has to come after the check.
  range_ = entered;
  QDialog::accept();
}

}  // namespace linecfg
