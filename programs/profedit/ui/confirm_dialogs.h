// The Recreate Profile and Unsaved Changes confirmations: each ends with the
// id of its button (kButtonDiscard for the Discard buttons).
#pragma once
#include <QDialog>

namespace profedit {

class CRecreateProfileDialog : public QDialog {
 public:
  explicit CRecreateProfileDialog(QWidget* parent);
};

class CUnsavedChangesDialog : public QDialog {
 public:
  explicit CUnsavedChangesDialog(QWidget* parent);
};

}  // namespace profedit
