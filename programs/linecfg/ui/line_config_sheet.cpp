/*
 * Puts the three pages into one dialog around a shared model. The pages change the model in memory
 * at once and report it through a callback, which turns Apply on. Apply and OK both write through
 * Apply(), and OK closes the sheet only when that succeeds. Cancel closes without writing, so
 * edits since the last write stay in memory only.
 */
#include "line_config_sheet.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "about_box.h"
#include "help.h"
#include "help_window.h"
#include "line_configuration_page.h"
#include "phone_number_page.h"

namespace linecfg {
namespace {

constexpr const char kSheetCaption[] = "Trunk Configuration";
constexpr const char kAboutItem[] = "&About Trunk Configuration...";

}  // namespace

CLineConfigSheet::CLineConfigSheet(QWidget* parent, LineConfigModel& model) : QDialog(parent), model_(model) {
  setObjectName("CLineConfigSheet");
  setWindowTitle(kSheetCaption);
  // No close button: the sheet ends through OK or Cancel only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);

  // This uses apply_, which is set further down. It works because the pages do not run the
  // callback while they are being built, only after a user's change.
  auto changed = [this] { SetModified(); };
  pages_ = new QTabWidget(this);
  for (QWidget* page : {static_cast<QWidget*>(new CLineConfiguration(pages_, model, changed)),
                        static_cast<QWidget*>(new CANIDialog(pages_, model, changed)),
                        static_cast<QWidget*>(new CDNISDialog(pages_, model, changed))})
    pages_->addTab(page, page->windowTitle());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply |
                                           QDialogButtonBox::Help,
                                       this);
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setObjectName("Apply");
  apply_->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
  connect(buttons, &QDialogButtonBox::helpRequested, this, &CLineConfigSheet::ShowPageHelp);

  // The window menu of other systems is this sheet's context menu.
  auto* about = new QAction(kAboutItem, this);
  connect(about, &QAction::triggered, this, [this] { ShowAboutBox(this); });
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* all = new QVBoxLayout(this);
  all->addWidget(pages_);
  all->addWidget(buttons);
  resize(660, 420);
}

void CLineConfigSheet::SetModified() { apply_->setEnabled(true); }

bool CLineConfigSheet::Apply() {
  // Turned off before the write and on again only if it fails, so the button shows whether changes
  // are still unwritten.
  apply_->setEnabled(false);
  // A database opened without write access has nothing to save; returning true lets OK close the
  // sheet.
  if (!model_.IsWritable()) return true;
  if (model_.SaveConfiguration()) return true;
  apply_->setEnabled(true);
  return false;
}

// A failed write keeps the sheet open, so the changes are not lost.
void CLineConfigSheet::accept() {
  if (Apply()) QDialog::accept();
}

// Refuses a close request from the window system as well. Escape still works, since QDialog turns
// it into reject().
void CLineConfigSheet::closeEvent(QCloseEvent* event) { event->ignore(); }

// The shown page's help, and the sheet's for a page without its own.
void CLineConfigSheet::ShowPageHelp() {
  // The ANI and DNIS pages bind a topic of their own; the trunk page binds none, so Help there
  // opens the sheet's.
  if (!qthelp::ShowBoundHelp(pages_->currentWidget())) ShowHtmlHelp(kHelpSheet);
}

}  // namespace linecfg
