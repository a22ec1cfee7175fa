/*
 * Implements the ANI and DNIS pages as one class, told apart by a constant description of type,
 * texts, default program and help topic. Both pages share one vector in the model and show just
 * the assignments of their own type. A line number is therefore not an index into that vector, and
 * AssignmentAtLine has to translate it before an element is used. Changes go straight into the
 * model, after which the list is refilled and the owner notified.
 */
#include "phone_number_page.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "assignment_list.h"
#include "dialog_parts.h"
#include "help.h"
#include "help_window.h"
#include "phone_number_dialog.h"
#include "platform/debug.h"
#include "platform/process.h"
#include "qt_boxes.h"

namespace linecfg {
namespace {

enum Control { kNumberList = 1000, kDefaultProgram = 1014 };

// A page keeps a reference to its description, so these have to outlive every page, as constants
// at namespace scope do.
constexpr PhoneNumberPageKind kAniPage{kAni, "5002", "ANI Phone Number Assignment",
                                       "Default Program to run if ANI phone number is unassigned",
                                       &LineConfigModel::defaultAniProgram, kHelpAniPage};
constexpr PhoneNumberPageKind kDnisPage{kDnis, "5003", "DNIS Phone Number Assignment",
                                        "Default Program to run if DNIS phone number is unassigned",
                                        &LineConfigModel::defaultDnisProgram, kHelpDnisPage};

}  // namespace

CPhoneNumberPage::CPhoneNumberPage(QWidget* parent, LineConfigModel& model, const PhoneNumberPageKind& kind,
                                   std::function<void()> changed)
    : QWidget(parent), model_(model), kind_(kind), changed_(std::move(changed)) {
  setObjectName(kind.objectName);
  setWindowTitle(kind.caption);
  list_ = new AssignmentList(this, kNumberList, {"Number", "Program"},
                             {[this] { OnAdd(); }, [this] { OnEdit(); }, [this] { OnDelete(); }});
  default_ = Named(new QComboBox(this), kDefaultProgram);
  auto* all = new QVBoxLayout(this);
  all->addWidget(list_);
  all->addWidget(new QLabel(kind.defaultLabel, this));
  all->addWidget(default_);
  // F1 in the page opens the page's own topic, the sheet's Help button too.
  qthelp::BindHelpKey(this, [topic = kind.helpTopic] { ShowHtmlHelp(topic); });

  FillList();
  // Shows the stored default when it is a program; the model keeps its
  // default until the user picks one.
  FillNames(default_, model.programNames, model.*kind.defaultProgram);
  // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
  // box cannot write the entry it happens to show into the model. With currentIndexChanged, a
  // refill could do so.
  connect(default_, &QComboBox::activated, this, [this] {
    // The member pointer picks the field to write: defaultAniProgram on one page,
    // defaultDnisProgram on the other.
    model_.*kind_.defaultProgram = Selected(default_);
    changed_();
  });
  UpdateControls();
}

void CPhoneNumberPage::FillList() {
  std::vector<std::string> lines;
  for (const NumberAssignment& n : model_.numberAssignments)
    if (n.numberType == kind_.numberType) lines.push_back(NumberLine(n));
  list_->SetLines(lines);
  UpdateControls();
}

void CPhoneNumberPage::UpdateControls() {
  list_->UpdateControls(model_.IsWritable());
  if (default_) default_->setEnabled(model_.IsWritable());
}

void CPhoneNumberPage::OnAdd() {
  NumberAssignment added;
  CPhoneNumberDialog dialog(this, model_, added, std::nullopt);
  if (dialog.exec() != QDialog::Accepted) return;
  // The dialog does not set the type. Without it the new assignment would match neither page's
  // filter in FillList.
  added.numberType = kind_.numberType;
  model_.numberAssignments.push_back(added);
  FillList();
  changed_();
}

void CPhoneNumberPage::OnEdit() {
  int line = list_->FocusedLine();
  // No focused line gives -1, which must not reach the lookup.
  auto at = line < 0 ? std::nullopt : AssignmentAtLine(model_.numberAssignments, kind_.numberType, line);
  if (!at) return;
  // Edits the element in the model in place; its type stays, so it remains on this page.
  CPhoneNumberDialog dialog(this, model_, model_.numberAssignments[*at], at);
  if (dialog.exec() != QDialog::Accepted) return;
  FillList();
  changed_();
}

void CPhoneNumberPage::OnDelete() {
  if (qtboxes::Box("Are you sure you want to delete the phone number assignment?", plat::ExecutableBaseName(),
          MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::vector<int> lines = list_->SelectedLines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (auto at = AssignmentAtLine(model_.numberAssignments, kind_.numberType, *it))
      model_.numberAssignments.erase(model_.numberAssignments.begin() + *at);
  FillList();
  changed_();
}

CANIDialog::CANIDialog(QWidget* parent, LineConfigModel& model, std::function<void()> changed)
    : CPhoneNumberPage(parent, model, kAniPage, std::move(changed)) {}

CDNISDialog::CDNISDialog(QWidget* parent, LineConfigModel& model, std::function<void()> changed)
    : CPhoneNumberPage(parent, model, kDnisPage, std::move(changed)) {}

}  // namespace linecfg
