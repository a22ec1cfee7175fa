// The find and replace dialog and the search state every view of the process
// shares: the last search and replacement texts and options, and the one
// open dialog.
#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace editor {

class CSourceFindDialog : public QDialog {
 public:
  enum Command { kFindNext, kReplace, kReplaceAll, kClosing };
  static constexpr int kMaxText = 120;

  // The find form, or the replace form (which searches down).
  CSourceFindDialog(QWidget* parent, bool findOnly, const QString& search, const QString& replace, bool backward,
                    bool matchCase);

  bool IsFindOnly() const { return m_findOnly; }
  QString SearchText() const;
  QString ReplaceText() const;
  bool Backward() const;
  bool MatchCase() const;
  bool WholeWord() const;
  // The search text selected, with the keys: what is typed replaces it.
  void SelectSearchText();

  std::function<void(Command)> onCommand;

 protected:
  void done(int result) override;

 private:
  void Send(Command command);

  bool m_findOnly;
  QLineEdit* m_search = nullptr;
  QLineEdit* m_replace = nullptr;
  QCheckBox* m_wholeWord = nullptr;
  QCheckBox* m_matchCase = nullptr;
  QRadioButton* m_up = nullptr;
  QPushButton* m_findNext = nullptr;
};

struct CSourceFindState {
  QString search;
  QString replace;
  bool backward = false;
  bool matchCase = false;
  bool wholeWord = false;
  QPointer<CSourceFindDialog> dialog;
  QPointer<QWidget> owner;  // the view the dialog works on
  bool findOnly = true;
  bool firstReplaceAll = true;  // no replace-all since the dialog opened
};
CSourceFindState& FindState();

}  // namespace editor
