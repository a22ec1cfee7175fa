// File dialogs with a choice under the file controls: the insert dialog
// picks which project node the files go to (and switches the file filter
// with it), the save dialog picks the text format. Both are Qt's own,
// non-native dialogs with the list as an extra row.
#pragma once
#include <QFileDialog>
#include <QStringList>

class QComboBox;

namespace wb {

// "Text|*.a; *.b|...||" as Qt's name filters.
QStringList NameFilters(const std::string& filter);

class CDlgAddTo : public QFileDialog {
  Q_OBJECT
 public:
  CDlgAddTo(const QStringList& targets, const std::string& filter, QWidget* parent);
  void LockFileType() { locked_ = true; }
  int exec() override;
  // The chosen files without their folders, and the chosen target.
  QStringList fileNames() const;
  QString target() const { return target_; }
  QComboBox* targets() const { return list_; }

 public slots:
  void accept() override;

 private:
  void TargetChanged();

  QComboBox* list_;
  QString target_;
  bool locked_ = false;
};

class CDlgCustomFileSaveAs : public QFileDialog {
  Q_OBJECT
 public:
  CDlgCustomFileSaveAs(const QStringList& formats, const QString& file, const std::string& filter);
  QString format() const { return format_; }
  QComboBox* formats() const { return list_; }

 public slots:
  void accept() override;

 private:
  QComboBox* list_;
  QString format_ = "ANSI";
};

}  // namespace wb
