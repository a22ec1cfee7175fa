// The pages that choose a program per calling number (ANI) and per dialled
// number (DNIS), each with the default program for numbers without one.
#pragma once
#include <QWidget>
#include <functional>

#include "line_config_model.h"

class QComboBox;

namespace linecfg {

class AssignmentList;

// What tells the two pages apart.
struct PhoneNumberPageKind {
  const char* numberType;
  const char* objectName;
  const char* caption;
  const char* defaultLabel;
  std::string LineConfigModel::*defaultProgram;
  int helpTopic;
};

class CPhoneNumberPage : public QWidget {
 public:
  CPhoneNumberPage(QWidget* parent, LineConfigModel& model, const PhoneNumberPageKind& kind,
                   std::function<void()> changed);

  void OnAdd();
  void OnEdit();
  void OnDelete();

 private:
  void FillList();
  void UpdateControls();

  LineConfigModel& model_;
  const PhoneNumberPageKind& kind_;
  std::function<void()> changed_;
  AssignmentList* list_;
  QComboBox* default_ = nullptr;
};

// "ANI Phone Number Assignment".
class CANIDialog : public CPhoneNumberPage {
 public:
  CANIDialog(QWidget* parent, LineConfigModel& model, std::function<void()> changed);
};

// "DNIS Phone Number Assignment".
class CDNISDialog : public CPhoneNumberPage {
 public:
  CDNISDialog(QWidget* parent, LineConfigModel& model, std::function<void()> changed);
};

}  // namespace linecfg
