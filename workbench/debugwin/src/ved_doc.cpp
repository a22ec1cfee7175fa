/*
 * Holds the text of a source file for display, with marks on its lines for the cursor, the current
 * statement and breakpoints. Open fills the lines, Bind ties the document to a task, and
 * ApplyBreakpoints then sets the marks from the task's state and the breakpoint list. Line numbers
 * start at 1 as in the symbols, while the line array and Repaint count from 0, hence the steps of
 * one throughout.
 */
#include "debugwin/ved_doc.h"

#include "platform/path.h"
#include "platform/text.h"

namespace {

std::u16string DecodeText(const std::string& bytes) {
  // The bytes FF FE mark little-endian UTF-16; other content is read as UTF-8.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    // An odd byte at the end is dropped, as it makes no whole unit.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
  }
  return plat::Utf8ToU16(bytes);
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  // There is always at least one line. "a\r\nb\n" gives "a", "b" and an empty last line.
  std::vector<std::u16string> lines(1);
  for (char16_t c : text) {
    if (c == u'\n') {
      if (!lines.back().empty() && lines.back().back() == u'\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

}  // namespace

bool CVedDoc::Open(const std::string& path) {
  std::string bytes;
  if (!plat::ReadWholeFile(path, bytes)) return false;
  SetLines(SplitLines(DecodeText(bytes)));
  return true;
}

void CVedDoc::SetLines(std::vector<std::u16string> lines) {
  // Clearing before resizing gives fresh entries, so no mark from the old text carries over.
  lines_.clear();
  lines_.resize(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) lines_[i].text = std::move(lines[i]);
}

void CVedDoc::Bind(CDebugTask& task, const std::u16string& fileName) {
  task_ = &task;
  title_ = plat::FormatW(u"%s [%d]", fileName.c_str(), task.number);
}

CLineInfo& CVedDoc::GetLineInfo(std::size_t index) {
  // An index past the end adds blank lines, so a mark can be set even if the text is shorter than
  // the symbols say.
  if (index >= lines_.size()) lines_.resize(index + 1);
  return lines_[index];
}

void CVedDoc::Repaint(int index) {
  if (repaintLine) repaintLine(index);
}

int CVedDoc::FindMarkLine(int line) {
  int below = -1, above = -1;
  if (!program_.SymbolsLoaded() || !program_.File().NearestMarks(file_, line, below, above)) return -1;
  // The mark below is preferred, and the one above is used only if there is none.
  return below != -1 ? below : above;
}

void CVedDoc::SetCursorMark(int line) {
  if (cursorValid_) {
    GetLineInfo(static_cast<std::size_t>(cursorLine_ - 1)).cursorMark = false;
    Repaint(cursorLine_ - 1);
  }
  int mark = FindMarkLine(line);
  // With no mark found there is no new line to place the cursor on.
  if (mark < 1) return;
  GetLineInfo(static_cast<std::size_t>(mark - 1)).cursorMark = true;
  Repaint(mark - 1);
  cursorValid_ = true;
  cursorLine_ = mark;
}

void CVedDoc::ToggleBreakpoint(BreakpointList& list) {
  // Needs a cursor mark and a bound task, since the breakpoint is made for that task's number.
  if (!cursorValid_ || !task_) return;
  CLineInfo& info = GetLineInfo(static_cast<std::size_t>(cursorLine_ - 1));
  if (info.breakpoint) {
    list.Remove(*info.breakpoint);
    return;
  }
  int below = -1, above = -1, offset = 0;
  CKxFile& kx = program_.File();
  // As in LineMarkOffset, the cursor's line must carry a mark itself.
  if (!kx.NearestMarks(file_, cursorLine_, below, above) || below != cursorLine_) return;
  if (!kx.SourceToOffset(file_, cursorLine_, offset)) return;
  list.Add(CBreakpoint::Line(task_->number, offset));
}

void CVedDoc::SetCurrentStatement(int line) {
  // The old mark goes first, so at most one line is the current statement; a line below 1 just
  // clears it.
  ClearCurrentStatement();
  if (line < 1) return;
  GetLineInfo(static_cast<std::size_t>(line - 1)).currentStatement = true;
  Repaint(line - 1);
}

void CVedDoc::ClearCurrentStatement() {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].currentStatement) {
      lines_[i].currentStatement = false;
      Repaint(static_cast<int>(i));
    }
}

void CVedDoc::ApplyBreakpoints(BreakpointList& list, TaskFiles& files) {
  if (!task_) return;
  int file = 0, line = 0;
  CKxFile& kx = program_.File();
  // An offset can map to any file of the program, so the file is compared before marking a line.
  if (task_->Paused() && task_->stopOffset >= 0 && kx.OffsetToSource(task_->stopOffset, file, line) && file == file_)
    SetCurrentStatement(line);
  for (const auto& bp : list.Entries()) {
    if (bp->Kind() != BreakpointKind::Line || bp->Task() != task_->number) continue;
    if (!bp->GetSourcePos(files, file, line) || file != file_ || line < 1) continue;
    CLineInfo& info = GetLineInfo(static_cast<std::size_t>(line - 1));
    info.hasBreakpoint = true;
    // The line only borrows the pointer; the list owns the breakpoint. ToggleBreakpoint uses it to
    // know what to remove.
    info.breakpoint = bp.get();
    Repaint(line - 1);
    list.Resend(*bp);
  }
}
