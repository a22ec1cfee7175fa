/*
 * Builds two confirmation dialogs with one helper, which stacks the texts and puts a row of
 * buttons under them. A click ends exec() with the button's own id. Escape or the window's close
 * box bypasses the buttons and gives QDialog::Rejected, which is 0 and matches none of the ids 1
 * to 3, so callers must handle it too.
 */
#include "confirm_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialog_ids.h"

namespace profedit {
namespace {

struct ButtonSpec {
  const char* text;
  int id;
  bool isDefault;
};

// The texts one above the other, then the buttons, each ending the dialog
// with its id.
void Build(QDialog* dialog, std::initializer_list<const char*> texts, std::initializer_list<ButtonSpec> buttons) {
  auto* all = new QVBoxLayout(dialog);
  for (const char* text : texts) {
    auto* label = new QLabel(QString::fromUtf8(text), dialog);
    label->setWordWrap(true);
    label->setMinimumWidth(380);
    all->addWidget(label);
  }
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const ButtonSpec& b : buttons) {
    auto* button = Named(new QPushButton(QString::fromUtf8(b.text), dialog), b.id);
    button->setDefault(b.isDefault);
    // Qt makes push buttons in a dialog auto-default, and a focused one would then take Enter away
    // from the default button.
    button->setAutoDefault(b.isDefault);
    // The id is copied because b refers to the caller's temporary list, which is gone by the time
    // of a click.
    const int id = b.id;
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
    row->addWidget(button);
  }
  all->addLayout(row);
}

}  // namespace

CRecreateProfileDialog::CRecreateProfileDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("135");
  setWindowTitle("Recreate Profile");
  // Cancel is the default here, so Enter alone does not erase the profile.
  Build(this,
        {"Caution: Recreating the Profile erases the current Profile. You'll lose any changes you've saved or made in "
         "the Profile window.",
         "Click '&Discard and Recreate' to discard any changes and recreate the Profile.\n\nClick '&Cancel' to preserve "
         "your changes. The Profile will not be recreated."},
        {{"&Discard and Recreate", kButtonDiscard, false}, {"&Cancel", kButtonCancel, true}});
}

CUnsavedChangesDialog::CUnsavedChangesDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("134");
  setWindowTitle("Unsaved Changes");
  Build(this,
        {"The Profile window contains changes that have not been saved to the Profile.\n\nClick '&Save' to save these "
         "changes to the Profile before continuing.",
         "Click '&Discard' to continue without saving the changes. The changes will be lost.\n\nClick '&Cancel' to "
         "cancel this operation."},
        {{"&Save", kButtonSave, true}, {"&Discard", kButtonDiscard, false}, {"&Cancel", kButtonCancel, false}});
}

}  // namespace profedit
