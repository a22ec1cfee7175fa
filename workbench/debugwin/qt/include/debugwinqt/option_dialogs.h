// The small dialogs of a debugging run: the automatic breakpoints, loading a
// new task, the call stack of a debug event, and the symbol-table error.
#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "debugwin/call_stack.h"
#include "debugwin/debug_option_access.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;

class AutoBreakpointsDialog : public QDialog {
 public:
  // The dialog holds 'access' by reference, so the object must outlive it.
  explicit AutoBreakpointsDialog(DebugOptionAccess& access, QWidget* parent = nullptr);
  void accept() override;
  QCheckBox* Box(std::int32_t option) const;

 private:
  DebugOptionAccess& access_;
  // One slot for each row of kDebugOptionRows, so the array's size follows that table; the braces
  // leave each slot null until a box is stored in it.
  std::array<QCheckBox*, std::size(kDebugOptionRows)> boxes_{};
};

class LoadTaskDialog : public QDialog {
 public:
  using Loader = std::function<std::int32_t(const std::u16string& name, const std::vector<std::u16string>& args,
                                            bool paused)>;
  LoadTaskDialog(DebugOptionAccess& access, Loader load, QWidget* parent = nullptr);
  void accept() override;

 private:
  // Held by value, so a callable passed as a temporary stays usable while the dialog is open;
  // whatever it captures by reference must still live that long.
  Loader load_;
  QLineEdit* name_;
  QRadioButton *paused_, *executing_;
  std::array<QLineEdit*, 4> args_{};
};

class CallStackDialog : public QDialog {
 public:
  // The stack is taken by value and kept in stack_, so the dialog does not depend on the caller's
  // copy; 'access' is kept by reference and must outlive the dialog.
  CallStackDialog(CCallStack stack, const CallStackLook& look, DebugOptionAccess& access,
                  std::function<bool(std::int32_t, int, int)> showSource, QWidget* parent = nullptr);
  void accept() override;
  QTableWidget* Frames() const { return frames_; }
  // Null as long as no option box has been made, so test it before use.
  QCheckBox* OptionBox() const { return option_; }

 private:
  void ApplyOption();
  void Goto();

  CCallStack stack_;
  std::int32_t optionNumber_;
  DebugOptionAccess& access_;
  std::function<bool(std::int32_t, int, int)> showSource_;
  QTableWidget* frames_;
  // Starts null, unlike frames_, which has no initializer and must be set by the constructor.
  QCheckBox* option_ = nullptr;
};

// Runs the event's dialog; false when its kind shows none.
bool ShowDebugEventDialog(const kdm::DebugEvent& event, DebugRun& run, bool listed, DebugOptionAccess& access,
                          std::function<bool(std::int32_t, int, int)> showSource, QWidget* parent);

class SymbolTableErrorDialog : public QDialog {
 public:
  SymbolTableErrorDialog(const QString& errorText, QWidget* parent = nullptr);
};
