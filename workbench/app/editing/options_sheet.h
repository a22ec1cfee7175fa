// The project's option sheet "QEL Compiler and Runtime Options": the
// compiler page and the runtime page, each an optional command run first
// and the main command. OK and Apply write the pages back and mark the
// project modified; the build driver reads the commands from there.
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace wb {

class CPageCompiler;
class CProjectDoc;

// One page over its options: templates "Compiler Commands" and "Runtime Commands".
class CPageCompilerWidget : public QWidget {
  Q_OBJECT
 public:
  CPageCompilerWidget(CPageCompiler& page, QWidget* parent = nullptr);
  // Puts the fields into the page's options.
  void Store();

 signals:
  void changed();

 private:
  CPageCompiler& page_;
  QCheckBox* hide_;
  QCheckBox* debugLogging_;
  QLineEdit* precompile_;
  QLineEdit* compile_;
};

class CCellPropertySheet : public QDialog {
  Q_OBJECT
 public:
  CCellPropertySheet(CProjectDoc& project, QWidget* parent);
  QTabWidget* pages() const { return tabs_; }

 public slots:
  void accept() override;

 private:
  void Apply();

  CProjectDoc& project_;
  QTabWidget* tabs_;
  CPageCompilerWidget* compiler_;
  CPageCompilerWidget* runtime_;
  QPushButton* apply_;
};

}  // namespace wb
