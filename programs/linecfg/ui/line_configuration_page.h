// "Trunk Configuration": the trunk ranges of the model, added, edited and
// deleted through the range dialog.
#pragma once
#include <QWidget>
#include <functional>

#include "line_config_model.h"

namespace linecfg {

class AssignmentList;

class CLineConfiguration : public QWidget {
 public:
  // 'changed' runs whenever the page changes the model.
  CLineConfiguration(QWidget* parent, LineConfigModel& model, std::function<void()> changed);

  void OnAdd();
  void OnEdit();
  void OnDelete();

 private:
  void FillList();

  LineConfigModel& model_;
  std::function<void()> changed_;
  AssignmentList* list_;
};

}  // namespace linecfg
