// The program editor window: the editor control over a ProgramDoc, coloured
// by the QEL lexer with the shell's text colours, the compiler's error lines
// in red with Next Error (F4), read-only files that refuse typing, and the
// compile, run and debug commands through the main frame's build manager.
#pragma once
#include <QString>

#include "editor/source_view_mfc.h"
#include "editor/token_info.h"
#include "progedit/editor_rules.h"
#include "progedit/error_marks.h"
#include "progeditqt/program_doc.h"
#include "wbshell/text_colors.h"

class ProgramEditHost {
 public:
  virtual ~ProgramEditHost() = default;
  virtual const wb::TextColors& Colours() = 0;
  // A debugging run or a build runs.
  virtual bool Busy() = 0;
  virtual bool ProjectOpen() = 0;
  virtual bool ProjectHasFile(const std::string& title) = 0;
  // The build manager's compile of the file, then its run or debugging run.
  virtual void Build(AppCommand command, const std::string& title) = 0;
  // "Ln %d, Col %d" for the status bar.
  virtual void ShowPosition(const QString& text) = 0;
};

class ProgramEditView : public editor::CSourceViewMfc<char16_t> {
 public:
  ProgramEditView(ProgramDoc& doc, ProgramEditHost& host, QWidget* parent = nullptr);

  // The first update: the read-only test and the error file.
  void InitialUpdate();
  bool ReadOnly() const { return readOnly_; }
  ErrorMarks& Marks() { return marks_; }
  void NextError();
  void GotoLine(int line);
  AppCommandState CommandState(AppCommand command);
  void RunCommand(AppCommand command);

  void SetCaretPos(int col, int line) override;
  editor::CSourceTokenInfo* GetTokenInfo(int cls) override;
  editor::CSourceTokenInfo* GetLineTokenInfo(int line) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  ProgramDoc& doc_;
  ProgramEditHost& host_;
  ErrorMarks marks_;
  bool readOnly_ = false;
  editor::CDefaultTokenInfo token_, errorLine_;
};
