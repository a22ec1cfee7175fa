/*
 * Lets the user look through the breakpoints, drop some of them or jump to their source line. The
 * constructor copies each list entry into shown_, and removing only deletes rows, so the real list
 * stays untouched until accept() rebuilds it from the rows that are left. Every row carries the
 * index of its copy in shown_, and that index is the only link between a row and its breakpoint.
 */
#include "debugwinqt/breakpoints_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugwinqt/dialog_help.h"
#include "platform/debug.h"

BreakpointsDialog::BreakpointsDialog(BreakpointList& list, TaskFiles& files,
                                     std::function<bool(std::int32_t, int, int)> showSource, QWidget* parent)
    : QDialog(parent), list_(list), files_(files), showSource_(std::move(showSource)) {
  setWindowTitle(QStringLiteral("Breakpoints"));
  rows_ = new QListWidget(this);
  rows_->setObjectName(QStringLiteral("breakpoints"));
  rows_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The widget may order rows differently from shown_, so a row's position must never be used as
  // an index into shown_.
  rows_->setSortingEnabled(true);
  for (const auto& bp : list_.Entries()) {
    shown_.push_back(*bp);
    auto* row = new QListWidgetItem(QString::fromStdString(shown_.back().Text(files_)));
    // The copy has just been appended, so its index is the size less one: the third breakpoint
    // gets 2.
    row->setData(Qt::UserRole, static_cast<int>(shown_.size() - 1));
    rows_->addItem(row);
  }
  goto_ = new QPushButton(QStringLiteral("&Goto"), this);
  remove_ = new QPushButton(QStringLiteral("&Remove"), this);
  removeAll_ = new QPushButton(QStringLiteral("Remove &All"), this);
  goto_->setObjectName(QStringLiteral("goto"));
  remove_->setObjectName(QStringLiteral("remove"));
  removeAll_->setObjectName(QStringLiteral("removeAll"));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  AddHelpButton(this, kHelpBreakpoints, box);
  auto* side = new QVBoxLayout;
  side->addWidget(goto_);
  side->addWidget(remove_);
  side->addWidget(removeAll_);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(rows_);
  top->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(rows_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(rows_, &QListWidget::itemDoubleClicked, this, [this] { Goto(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(removeAll_, &QPushButton::clicked, this, [this] {
    rows_->clear();
    UpdateButtons();
  });
  connect(goto_, &QPushButton::clicked, this, [this] { Goto(); });
  UpdateButtons();
}

void BreakpointsDialog::UpdateButtons() {
  const auto selected = rows_->selectedItems();
  remove_->setEnabled(!selected.isEmpty());
  removeAll_->setEnabled(rows_->count() > 0);
  // The size test comes first because it guards selected[0]; only a line breakpoint has a source
  // position to go to.
  goto_->setEnabled(selected.size() == 1 &&
                    shown_[static_cast<std::size_t>(selected[0]->data(Qt::UserRole).toInt())].Kind() ==
                        BreakpointKind::Line);
}

void BreakpointsDialog::RemoveSelected() {
  // Deleting an item also takes it out of the widget. The entries in shown_ stay, so the indexes
  // in the remaining rows still hold.
  for (QListWidgetItem* row : rows_->selectedItems()) delete row;
  UpdateButtons();
}

void BreakpointsDialog::Goto() {
  const auto selected = rows_->selectedItems();
  if (selected.size() != 1) return;
  // A double click gets here without passing the button's enabled state, so the kind is tested
  // again below.
  const CBreakpoint& bp = shown_[static_cast<std::size_t>(selected[0]->data(Qt::UserRole).toInt())];
  int file = 0, line = 0;
  if (bp.Kind() == BreakpointKind::Line && bp.GetSourcePos(files_, file, line) && showSource_ &&
      showSource_(bp.Task(), file, line)) {
    // The base accept closes the dialog without rebuilding the list, so rows removed before a
    // successful jump do not count.
    QDialog::accept();
    return;
  }
  MessageBox(0, "Source not available\nMost common reason: task has already stopped", "Symbol table error", MB_OK);
}

void BreakpointsDialog::accept() {
  std::vector<CBreakpoint> keep;
  // The survivors are copied out before the list is touched, then added back in row order.
  for (int r = 0; r < rows_->count(); ++r)
    keep.push_back(shown_[static_cast<std::size_t>(rows_->item(r)->data(Qt::UserRole).toInt())]);
  list_.RemoveTask(-1);
  for (const CBreakpoint& bp : keep) list_.Add(bp);
  QDialog::accept();
}
