// The "Editor Options" dialog: tab size, automatic indentation, font size
// and font name. Out-of-range numbers are refused and the dialog stays open.
#pragma once
#include <QDialog>
#include <QStringList>

#include "wbshell/frame_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace wb {

class CEditorOptionsDlg : public QDialog {
  Q_OBJECT
 public:
  CEditorOptionsDlg(QWidget* parent, const EditorSettings& settings, const QStringList& fonts);
  EditorSettings settings() const { return settings_; }

 public slots:
  void accept() override;

 private:
  EditorSettings settings_;
  QLineEdit* tabSize_;
  QCheckBox* autoIndent_;
  QLineEdit* fontSize_;
  QComboBox* fontName_;
};

}  // namespace wb
