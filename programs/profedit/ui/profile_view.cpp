/*
 * Ties the editor view to a profile document and changes that document through the editor's own
 * operations. Setting an entry first loads the shared find state, so that FindNext can look for
 * the same path later.
 */
#include "profile_view.h"

#include <cerrno>
#include <fstream>

#include "editor/find_dialog.h"
#include "editor/source_ops.h"
#include "error_text.h"
#include "platform/error.h"
#include "profile_line_op.h"

namespace profedit {
namespace {

// At most this much of an imported file, with a line feed after it.
constexpr std::size_t kMaxImportBytes = 20971518;

}  // namespace

CProfEditView::CProfEditView(QWidget* parent, CProfEditDoc* doc) : TextView(parent) { SetDocument(doc); }

// The cast holds because the constructor accepts nothing but a CProfEditDoc.
CProfEditDoc* CProfEditView::GetProfileDoc() const { return static_cast<CProfEditDoc*>(GetDocument()); }

bool CProfEditView::SetProfileLine(const std::string& path, const std::string& line) {
  editor::CSourceFindState& find = editor::FindState();
  find.search = QString::fromLocal8Bit(path);
  find.backward = false;
  find.matchCase = false;
  find.wholeWord = false;
  return profedit::SetProfileLine(*GetProfileDoc(), path, line);
}

bool CProfEditView::ImportFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ShowError(Printf("Unable to import file '%s'. %s", path.c_str(),
                                   SystemErrorText(plat::ErrnoToWin(errno)).c_str()));
  std::string text(kMaxImportBytes, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  // Cut to the bytes actually read; a file longer than the buffer loses its tail without an error.
  text.resize(std::size_t(in.gcount()));
  // An empty file counts as success and changes nothing: no line feed goes in and the document is
  // not marked modified.
  if (text.empty()) return true;
  text += '\n';
  const editor::CSourcePos caret = m_caret;
  if (!Run(std::make_unique<editor::CInsertOp<char>>(caret.col, caret.line, text), editor::kCmdPasteText)) return false;
  GetProfileDoc()->SetModified(true);
  GetProfileDoc()->UpdateAllViews(nullptr, 0, nullptr);
  return true;
}

void CProfEditView::OnFindAgain() { FindNext(); }

}  // namespace profedit
