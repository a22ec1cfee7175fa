/*
 * Builds a table with three buttons that knows nothing of what its lines mean. The owning page
 * hands in text lines and three callbacks; a click runs a callback, which asks back for the
 * selected or focused lines by index. Lines keep the order given to SetLines, so an index is a
 * position in that vector. The buttons follow both the selection and the last writable state the
 * owner passed in.
 */
#include "assignment_list.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dialog_parts.h"

namespace linecfg {
namespace {

enum Control { kAdd = 1004, kDelete = 1005, kEdit = 1008 };

}  // namespace

AssignmentList::AssignmentList(QWidget* parent, int listId, const QStringList& headers, Actions actions)
    : QWidget(parent) {
  list_ = Named(new QTreeWidget(this), listId);
  list_->setColumnCount(headers.size());
  list_->setHeaderLabels(headers);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  add_ = Named(new QPushButton("&Add...", this), kAdd);
  edit_ = Named(new QPushButton("&Edit...", this), kEdit);
  delete_ = Named(new QPushButton("&Delete", this), kDelete);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {add_, edit_, delete_}) buttons->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->addWidget(list_);
  all->addLayout(buttons);

  connect(add_, &QPushButton::clicked, this, actions.add);
  connect(edit_, &QPushButton::clicked, this, actions.edit);
  connect(delete_, &QPushButton::clicked, this, actions.remove);
  // A double click opens the line also when nothing may change.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, actions.edit);
  // A new selection says nothing about write access, so the state remembered from the last
  // UpdateControls call is used again.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(writable_); });
}

void AssignmentList::SetLines(const std::vector<std::string>& lines) {
  // Clearing drops the selection as well, so Edit and Delete are off after a refill until a line
  // is selected.
  list_->clear();
  for (const std::string& line : lines)
    list_->addTopLevelItem(new QTreeWidgetItem(QString::fromStdString(line).split('\t')));
  for (int c = 0; c < list_->columnCount(); ++c) list_->resizeColumnToContents(c);
  UpdateControls(writable_);
}

std::vector<int> AssignmentList::SelectedLines() const {
  std::vector<int> lines;
  for (QTreeWidgetItem* item : list_->selectedItems()) lines.push_back(list_->indexOfTopLevelItem(item));
  // selectedItems() promises no order, while the pages walk this result backwards to erase and
  // need it ascending.
  std::sort(lines.begin(), lines.end());
  return lines;
}

int AssignmentList::FocusedLine() const {
  // The current item is the one with the keyboard focus; it need not be selected.
  QTreeWidgetItem* item = list_->currentItem();
  return item ? list_->indexOfTopLevelItem(item) : -1;
}

void AssignmentList::UpdateControls(bool writable) {
  writable_ = writable;
  std::size_t selected = list_->selectedItems().size();
  add_->setEnabled(writable);
  edit_->setEnabled(writable && selected == 1);
  delete_->setEnabled(writable && selected >= 1);
}

}  // namespace linecfg
