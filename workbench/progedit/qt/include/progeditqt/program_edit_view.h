// The program editor window: the editor control over a ProgramDoc, coloured
// by the QEL lexer with the shell's text colours, the compiler's error lines
// in red with Next Error (F4), read-only files that refuse typing, the
// compile, run and debug commands through the main frame's build manager,
// and a margin whose clicks toggle the debugging run's line breakpoints.
#pragma once
#include <QString>
#include <memory>
#include <unordered_map>

#include "editor/source_view_mfc.h"
#include "editor/token_info.h"
#include "progedit/editor_rules.h"
#include "progedit/error_marks.h"
#include "progeditqt/program_doc.h"
#include "wbshell/frame_settings.h"
#include "wbshell/text_colors.h"

class QMenu;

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
  // The save dialog with its format choice, then the save.
  virtual void SaveAs(ProgramDoc& doc) = 0;
  // The "Editor Options" dialog; its settings go to every program editor.
  virtual void EditorOptions() = 0;
  // The program editor's help topic (F1 in the window).
  virtual void ShowHelp() = 0;
  // The debugging run's line breakpoint on a line (from 1) of the file:
  // false when no run is going or no statement starts there.
  virtual bool ToggleBreakpoint(const std::string& path, int line) = 0;
  virtual bool HasBreakpoint(const std::string& path, int line) = 0;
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
  // Tab size, automatic indentation and the font chosen among the fixed-pitch
  // ones, for the screen and the printer.
  void ApplySettings(const wb::EditorSettings& settings);
  int LineHeight() const { return m_nLineHeight; }
  // The window's commands, with their states, as its context menu shows them.
  std::unique_ptr<QMenu> BuildContextMenu();
  // The window's document commands (Save, Save As, the Edit menu) with the
  // editor's enable rules.
  bool DocumentCommandEnabled(int command);
  void RunDocumentCommand(int command);
  // Saves under the document's path; an untitled one asks for a name.
  bool SaveDocument();
  // The file changed or went away outside the workbench since this window
  // read or wrote it: the user says whether to read it again (or, gone,
  // whether to keep the window). False when the window is to close.
  bool CheckDisk();
  // A click in the margin beside a line (0-based).
  void MarginClicked(int line);

  // "Ln %d, Col %d" of the caret to the status bar: at each move and when
  // the window becomes the active one.
  void ShowPosition();
  void SetCaretPos(int col, int line) override;
  editor::CSourceTokenInfo* GetTokenInfo(int cls) override;
  editor::CSourceTokenInfo* GetLineTokenInfo(int line) override;
  bool IsOption(int mask) const override;
  void DrawLineBackground(editor::CSourcePaintContext& ctx) override;
  void OnDocUpdate(editor::CSourceDocObserver* sender, int hint, const editor::CSourceUpdate* update) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  ProgramDoc& doc_;
  ProgramEditHost& host_;
  ErrorMarks marks_;
  bool readOnly_ = false;
  std::unordered_map<int, editor::CDefaultTokenInfo> tokens_;  // by token class
  editor::CDefaultTokenInfo errorLine_;
};
