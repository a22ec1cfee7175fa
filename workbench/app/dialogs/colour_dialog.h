// The "Text Colors" dialog: a category list, the two colour lists with
// their swatches and a preview, over the shell's colour choice. Apply and
// OK hand the colours to the frame.
#pragma once
#include <QColor>
#include <QDialog>
#include <functional>

#include "wbshell/colour_choice.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace wb {

QColor ToQColor(ColorRef c);
ColorRef FromQColor(const QColor& c);
// The system's window background, as the colours default to it.
ColorRef WindowColour();

class CTextColorDlg : public QDialog {
  Q_OBJECT
 public:
  using ApplyFn = std::function<void(const TextColors&)>;
  using CustomFn = std::function<std::optional<ColorRef>(ColorRef start)>;
  CTextColorDlg(QWidget* parent, const TextColors& colours, ApplyFn apply);
  // Replaces the system colour dialog (the tests' double).
  void SetCustomChooser(CustomFn chooser) { custom_ = std::move(chooser); }

  const ColourChoice& choice() const { return choice_; }
  QListWidget* categories() const { return categories_; }
  QComboBox* foreground() const { return fore_; }
  QComboBox* background() const { return back_; }

 public slots:
  void accept() override;

 private:
  void ShowCategory();
  void Apply();

  ColourChoice choice_;
  ApplyFn apply_;
  CustomFn custom_;
  QListWidget* categories_;
  QLabel* foreLabel_;
  QComboBox* fore_;
  QComboBox* back_;
  QWidget* preview_;
  QPushButton* applyButton_;
};

}  // namespace wb
