/*
 * Fills the dialog's lists from m_model and turns its fields into one call on the model, which is
 * given the Profile window's view to set lines through. Start must succeed first: it loads the
 * profile text, then the resource decides the technologies, and these decide the key names.
 * m_pending tells that a value waits to be applied. Typing sets it, and a successful Apply clears
 * it by emptying the field, so OK after Apply does not apply the same value twice.
 */
#include "edit_profile_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <strings.h>

#include "dialog_ids.h"
#include "error_text.h"
#include "help.h"
#include "name_tables.h"
#include "profile_view.h"

namespace profedit {
namespace {

// Replaces the whole list and selects its first entry; an empty list leaves nothing selected. It
// makes the box emit index changes, so callers block signals where a handler would run too early.
void Fill(QComboBox* box, const std::vector<std::string>& names) {
  box->clear();
  for (const std::string& n : names) box->addItem(QString::fromLocal8Bit(n));
  if (box->count() > 0) box->setCurrentIndex(0);
}

std::string Text(const QComboBox* box) { return box->currentText().toLocal8Bit().toStdString(); }

}  // namespace

CEditProfileDlg::CEditProfileDlg(QWidget* parent, CProfEditView* view) : QDialog(parent), m_view(view) {
  setObjectName("131");
  setWindowTitle("Edit Multiple IDs");
  auto* form = new QFormLayout;
  m_resource = Named(new QComboBox(this), 1000);
  m_technology = Named(new QComboBox(this), 1001);
  form->addRow("&Resource", m_resource);
  form->addRow("&Technology", m_technology);

  auto* range = new QGroupBox("Range", this);
  auto* rangeRow = new QHBoxLayout(range);
  m_all = Named(new QRadioButton("A&ll", range), 1002);
  m_range = Named(new QRadioButton(range), 1003);
  m_start = Named(new QLineEdit(range), 1004);
  m_end = Named(new QLineEdit(range), 1005);
  m_start->setValidator(new QIntValidator(this));
  m_end->setValidator(new QIntValidator(this));
  rangeRow->addWidget(m_all);
  rangeRow->addWidget(m_range);
  rangeRow->addWidget(m_start);
  rangeRow->addWidget(new QLabel("To", range));
  rangeRow->addWidget(m_end);

  m_allNames = Named(new QCheckBox("&Show all available names", this), 1006);
  m_key = Named(new QComboBox(this), 1007);
  m_key->setEditable(true);
  // A key can be typed as well as chosen, since Apply reads the box's text; typed names are not
  // added to the list.
  m_key->setInsertPolicy(QComboBox::NoInsert);
  m_key->setMinimumContentsLength(24);
  m_value = Named(new QLineEdit(this), 1008);
  auto* keys = new QFormLayout;
  keys->addRow("Profile &IDs", m_key);
  keys->addRow("&Value", m_value);

  m_apply = Named(new QPushButton("&Apply", this), 3);
  m_ok = Named(new QPushButton("&OK", this), 1);
  auto* cancel = Named(new QPushButton("&Cancel", this), 2);
  auto* help = Named(new QPushButton("&Help", this), 9);
  m_apply->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {m_apply, m_ok, cancel, help}) buttons->addWidget(b);

  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addWidget(range);
  all->addWidget(m_allNames);
  all->addLayout(keys);
  all->addLayout(buttons);

  connect(m_resource, &QComboBox::currentIndexChanged, this, [this] { OnSelectResource(); });
  // While all names are shown, the key list does not depend on the technology and is left alone.
  connect(m_technology, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_allNames->isChecked()) FillIds();
  });
  connect(m_allNames, &QCheckBox::toggled, this, [this] { OnShowAllNames(); });
  connect(m_all, &QRadioButton::toggled, this, [this] { OnRangeChoice(); });
  connect(m_value, &QLineEdit::textChanged, this, [this] { OnValueChanged(); });
  connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, [] { ShowHelp(kHelpEditMultipleIds); });
}

// Resets the fields before loading, so the dialog can be started again. The handlers' effects are
// repeated by hand because Qt sends no signal when a field already has the value being set.
bool CEditProfileDlg::Start(const std::string& profileText) {
  m_all->setChecked(true);
  m_start->setText("0");
  m_end->setText("0");
  OnRangeChoice();
  m_value->clear();
  m_pending = false;
  m_apply->setEnabled(false);
  if (!m_model.Start(profileText)) return false;
  {
    // Without the blocker, filling the box would run OnSelectResource for intermediate states; it
    // is called once below instead.
    const QSignalBlocker block(m_resource);
    Fill(m_resource, m_model.Resources());
  }
  OnSelectResource();
  m_initialised = true;
  return true;
}

// -1 stays apart from exec()'s own results, 0 for rejected and 1 for accepted.
int CEditProfileDlg::DoModal(const std::string& profileText) { return Start(profileText) ? exec() : -1; }

void CEditProfileDlg::OnSelectResource() {
  {
    const QSignalBlocker block(m_technology);
    Fill(m_technology, m_model.TechnologiesOf(Text(m_resource)));
  }
  if (!m_allNames->isChecked()) FillIds();
}

std::vector<std::string> CEditProfileDlg::ListedTechnologies() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_technology->count(); ++i) out.push_back(m_technology->itemText(i).toLocal8Bit().toStdString());
  return out;
}

// Lists the keys of the chosen technology, or of each listed one when the all-technologies entry
// is chosen.
void CEditProfileDlg::FillIds() {
  const std::string technology = Text(m_technology);
  std::vector<std::string> technologies;
  if (technology == kAllTechnologies) {
    technologies = ListedTechnologies();
    // Relies on the all-technologies entry being last. With A, B and that entry listed, the key
    // names are looked up for A and B.
    if (!technologies.empty()) technologies.pop_back();
  } else {
    technologies.push_back(technology);
  }
  Fill(m_key, m_model.KeyNamesOf(technologies));
}

void CEditProfileDlg::OnShowAllNames() {
  if (!m_allNames->isChecked()) {
    FillIds();
    return;
  }
  // The list is sorted, as the key names of the profile are.
  std::vector<std::string> names(RegIdNames().begin(), RegIdNames().end());
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
  Fill(m_key, names);
}

void CEditProfileDlg::OnRangeChoice() {
  const bool range = !m_all->isChecked();
  m_start->setEnabled(range);
  m_end->setEnabled(range);
}

// Also runs when Apply empties the field. The focus then moves to OK, as Apply has just been
// disabled.
void CEditProfileDlg::OnValueChanged() {
  m_pending = !m_value->text().isEmpty();
  m_apply->setEnabled(m_pending);
  if (!m_pending) m_ok->setFocus();
}

// The validators still let an empty field or a lone minus sign stand while typing, and toInt()
// turns both into 0. Fields 2 and 5 give {false, 2, 5}.
DeviceRange CEditProfileDlg::Range() const {
  if (m_all->isChecked()) return {};
  return {false, m_start->text().toInt(), m_end->text().toInt()};
}

// Having nothing to apply counts as success, so OK with an empty value just closes the dialog.
bool CEditProfileDlg::Apply() {
  if (!m_initialised) return ShowError("There was an error during initialization. Cannot apply changes.");
  if (!m_pending) return true;
  const std::string resource = Text(m_resource), technology = Text(m_technology), key = Text(m_key);
  const std::string value = m_value->text().toLocal8Bit().toStdString();
  CEditIdsModel::LineSetter set;
  // With no Profile window, set stays an empty function and the model gets it that way.
  if (m_view) set = [this](const std::string& path, const std::string& line) { return m_view->SetProfileLine(path, line); };
  // ApplyResource gets the technologies as listed, with the all-technologies entry still at the
  // end, unlike the lookup in FillIds.
  const bool ok = technology == kAllTechnologies
                      ? m_model.ApplyResource(ListedTechnologies(), resource, Range(), key, value, set)
                      : m_model.ApplyTechnology(technology, Range(), key, value, set);
  // The repaint comes before the result is looked at, so it happens after a failure as well.
  if (m_view) m_view->viewport()->update();
  // The value and m_pending are kept on failure, so the user can correct the fields and apply
  // again.
  if (!ok) return false;
  m_value->clear();
  return true;
}

// A failed Apply keeps the dialog open.
void CEditProfileDlg::OnOk() {
  if (Apply()) accept();
}

}  // namespace profedit
