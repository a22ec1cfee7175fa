// The list of a page with its Add, Edit and Delete buttons: lines of
// tab-separated columns under headers, several lines selectable.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace linecfg {

class AssignmentList : public QWidget {
 public:
  struct Actions {
    std::function<void()> add, edit, remove;
  };
  AssignmentList(QWidget* parent, int listId, const QStringList& headers, Actions actions);

  void SetLines(const std::vector<std::string>& lines);
  // The selected lines, ascending, and the focused line (-1 for none).
  std::vector<int> SelectedLines() const;
  int FocusedLine() const;
  // Enables the buttons for the selection; all off when not writable.
  void UpdateControls(bool writable);

  QTreeWidget* list() const { return list_; }

 private:
  QTreeWidget* list_;
  QPushButton* add_;
  QPushButton* edit_;
  QPushButton* delete_;
  bool writable_ = false;
};

}  // namespace linecfg
