/*
 * Lists watched variables with their values in a table that can be sorted, refreshed and trimmed.
 * Removal changes list_ and then calls Refill, which rebuilds rows_ from the list, the task files
 * and the debug calls; ShowRows copies rows_ into the table and updates the buttons and widths.
 * Sorting skips the refill and only shows the rows again.
 */
#include "debugwinqt/watch_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "debugwinqt/dialog_help.h"
#include "debugwinqt/window_frame.h"

namespace {

// Column widths in seventeenths of the list's width; Value takes the rest.
constexpr int kWidthParts = 17;
constexpr int kColumnParts[] = {5, 3, 2};

}  // namespace

WatchWindow::WatchWindow(WatchList& list, TaskFiles& files, DebugCalls& calls, QWidget* parent)
    : QDialog(parent), list_(list), files_(files), calls_(calls) {
  setWindowTitle(QStringLiteral("Variables Watch"));
  table_ = new QTableWidget(0, 4, this);
  table_->setObjectName(QStringLiteral("watchList"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Var"), QStringLiteral("Func"), QStringLiteral("Task"),
                                     QStringLiteral("Value")});
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  remove_ = new QPushButton(QStringLiteral("R&emove"), this);
  removeAll_ = new QPushButton(QStringLiteral("Remove &All"), this);
  refresh_ = new QPushButton(QStringLiteral("&Refresh"), this);
  remove_->setObjectName(QStringLiteral("remove"));
  removeAll_->setObjectName(QStringLiteral("removeAll"));
  refresh_->setObjectName(QStringLiteral("refresh"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove_);
  buttons->addWidget(removeAll_);
  buttons->addStretch();
  buttons->addWidget(refresh_);
  buttons->addWidget(AddHelpButton(this, kHelpVariablesWatch));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(removeAll_, &QPushButton::clicked, this, [this] { RemoveAll(); });
  connect(refresh_, &QPushButton::clicked, this, [this] { Refill(); });
  connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    // The column number is cast straight to WatchColumn, so the enum has to follow the order of
    // the header labels.
    rows_.SortBy(static_cast<WatchColumn>(column));
    ShowRows();
  });
  resize(420, 200);
  Refill();
  remove_->setEnabled(false);
}

void WatchWindow::Refill() {
  rows_.Fill(list_, files_, calls_);
  ShowRows();
}

void WatchWindow::ShowRows() {
  table_->setRowCount(static_cast<int>(rows_.Rows().size()));
  int r = 0;
  for (const WatchRow& row : rows_.Rows()) {
    // Same order as the header labels. setItem hands each new item to the table, which deletes the
    // one it replaces.
    const std::u16string* cells[] = {&row.name, &row.function, &row.task, &row.value};
    for (int c = 0; c < 4; ++c)
      table_->setItem(r, c, new QTableWidgetItem(QString::fromStdU16String(*cells[c])));
    ++r;
  }
  UpdateButtons();
  FitColumns();
}

void WatchWindow::UpdateButtons() {
  remove_->setEnabled(!table_->selectedItems().isEmpty());
  removeAll_->setEnabled(table_->rowCount() > 0);
}

void WatchWindow::RemoveSelected() {
  // A selected row yields one item per column, so the set reduces them to distinct row numbers.
  std::set<int> rows;
  for (const QTableWidgetItem* item : table_->selectedItems()) rows.insert(item->row());
  // Copies are taken before the first removal because the row entries are pointers, which changing
  // the list could leave dangling.
  std::vector<CWatchVar> gone;
  for (int r : rows) gone.push_back(*rows_.Rows()[static_cast<std::size_t>(r)].entry);
  for (const CWatchVar& var : gone) list_.Remove(var);
  Refill();
}

void WatchWindow::RemoveAll() {
  list_.RemoveTask(-1);
  Refill();
}

void WatchWindow::done(int result) {
  // accept and reject both end here. The base class hides the dialog itself; HideFramed also hides
  // the MDI frame around it, if there is one.
  QDialog::done(result);
  HideFramed(this);
}

void WatchWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FitColumns();
}

void WatchWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitColumns();
}

void WatchWindow::FitColumns() {
  // At width 400, a is 23: the first columns get 115, 69 and 46, and Value the remaining 170,
  // including what the division dropped.
  const int w = table_->viewport()->width(), a = w / kWidthParts;
  int used = 0;
  for (int c = 0; c < 3; ++c) {
    table_->setColumnWidth(c, kColumnParts[c] * a);
    used += kColumnParts[c] * a;
  }
  table_->setColumnWidth(3, w - used);
}
