// A debug source window: the read-only source file of one task's program on
// the editor control, its margin showing breakpoints and the statement the
// task stands at, the current statement and the cursor mark in their
// colours, the context menu with the value of the variable clicked, and the
// run-control keys.
#pragma once
#include <memory>
#include <unordered_map>

#include "debugwin/ved_doc.h"
#include "debugwinqt/debug_commands.h"
#include "editor/source_doc_store.h"
#include "editor/source_view_mfc.h"
#include "editor/token_info.h"

class QMenu;

class DebugSourceView : public editor::CSourceViewMfc<char16_t> {
 public:
  DebugSourceView(std::unique_ptr<CVedDoc> model, DebugWindowHost& host, QWidget* parent = nullptr);
  ~DebugSourceView() override;

  CVedDoc& Model() { return *model_; }
  // Whether the window's task can take the command now: the context menu
  // greys what it cannot, and its keys do nothing then.
  bool CommandEnabled(DebugCommand command) const;
  // The context menu for a click at 'point', built as it is shown.
  std::unique_ptr<QMenu> BuildContextMenu(QPoint point);
  // The variable item's text for the word at 'point' ("i=3"), empty when the
  // word is no variable of the function at the cursor.
  QString VariableText(QPoint point);
  // The function containing the cursor mark's statement, else the program body.
  int FunctionAtCursor();
  // Scrolls so that 'line' (1-based) shows, four lines under the top when it can.
  void ShowLine(int line);

  bool IsOption(int mask) const override;
  void SetCaretPos(int col, int line) override;
  void BeginPaintContext(editor::CSourcePaintContext& ctx) override;
  void DrawLineBackground(editor::CSourcePaintContext& ctx) override;
  editor::CSourceTokenInfo* GetTokenInfo(int cls) override;
  void ReportError(int command, int docError, int viewError) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  class TextDoc;
  QString StatusText() const;
  std::u16string WordAt(QPoint point);

  std::unique_ptr<CVedDoc> model_;
  std::unique_ptr<TextDoc> text_;
  DebugWindowHost& host_;
  std::unordered_map<int, editor::CDefaultTokenInfo> tokens_;  // by token class
  editor::CDefaultTokenInfo lineColours_;
};
