/*
 * Shows each trunk range of the model as one line and applies Add, Edit and Delete to the model's
 * vector directly. Lines are in vector order, so a line number is also the index of its range.
 * After each change the list is refilled first and the owner then told through the callback;
 * saving is left to the owner.
 */
#include "line_configuration_page.h"

#include <QVBoxLayout>

#include "assignment_list.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "qt_boxes.h"
#include "trunk_range_dialog.h"

namespace linecfg {
namespace {

constexpr int kRangeList = 1015;

}  // namespace

CLineConfiguration::CLineConfiguration(QWidget* parent, LineConfigModel& model, std::function<void()> changed)
    : QWidget(parent), model_(model), changed_(std::move(changed)) {
  setObjectName("130");
  setWindowTitle("Trunk Configuration");
  list_ = new AssignmentList(this, kRangeList, {"Trunks", "Program Type", "Program"},
                             {[this] { OnAdd(); }, [this] { OnEdit(); }, [this] { OnDelete(); }});
  auto* all = new QVBoxLayout(this);
  all->addWidget(list_);
  FillList();
}

void CLineConfiguration::FillList() {
  std::vector<std::string> lines;
  for (const TrunkRange& r : model_.trunkRanges) lines.push_back(TrunkRangeLine(r));
  list_->SetLines(lines);
  list_->UpdateControls(model_.IsWritable());
}

void CLineConfiguration::OnAdd() {
  // The dialog starts from a proposed range held in a local, which joins the model only after OK.
  TrunkRange range = ProposeTrunkRange(model_.trunkRanges);
  CTrunkRangeDialog dialog(this, model_, range, std::nullopt);
  if (dialog.exec() != QDialog::Accepted) return;
  model_.trunkRanges.push_back(range);
  FillList();
  changed_();
}

void CLineConfiguration::OnEdit() {
  int line = list_->FocusedLine();
  // Also reached by a double click, and without a focused line FocusedLine() gives -1.
  if (line < 0 || static_cast<std::size_t>(line) >= model_.trunkRanges.size()) return;
  // The dialog holds a reference to the element itself and overwrites it on OK, so nothing is
  // copied back here. Its index goes along for the range check.
  CTrunkRangeDialog dialog(this, model_, model_.trunkRanges[line], static_cast<std::size_t>(line));
  if (dialog.exec() != QDialog::Accepted) return;
  FillList();
  changed_();
}

void CLineConfiguration::OnDelete() {
  if (qtboxes::Box("Are you sure you want to delete the line configuration?", plat::ExecutableBaseName(),
          MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::vector<int> lines = list_->SelectedLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) model_.trunkRanges.erase(model_.trunkRanges.begin() + *it);
  FillList();
  changed_();
}

}  // namespace linecfg
