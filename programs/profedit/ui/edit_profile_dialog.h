// Edit Multiple IDs: one key set to one value over a range of devices of one
// technology or of all of a resource's, in the Profile window's text.
#pragma once
#include <QDialog>

#include "edit_ids.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace profedit {

class CProfEditView;

class CEditProfileDlg : public QDialog {
 public:
  CEditProfileDlg(QWidget* parent, CProfEditView* view);
  // Reads the saved profile text; false after a message (nothing to show).
  bool Start(const std::string& profileText);
  // -1 when the dialog cannot start, else the dialog's result.
  int DoModal(const std::string& profileText);
  // "&Apply" and "&OK": false after a message.
  bool Apply();

 private:
  void OnSelectResource();
  void FillIds();
  void OnShowAllNames();
  void OnRangeChoice();
  void OnValueChanged();
  void OnOk();
  DeviceRange Range() const;
  std::vector<std::string> ListedTechnologies() const;

  CProfEditView* m_view;
  CEditIdsModel m_model;
  bool m_initialised = false;
  bool m_pending = false;
  QComboBox* m_resource;
  QComboBox* m_technology;
  QRadioButton* m_all;
  QRadioButton* m_range;
  QLineEdit* m_start;
  QLineEdit* m_end;
  QCheckBox* m_allNames;
  QComboBox* m_key;
  QLineEdit* m_value;
  QPushButton* m_apply;
  QPushButton* m_ok;
};

}  // namespace profedit
