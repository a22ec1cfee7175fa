// The source document: lines of text reached through a line-store interface
// that a derived class implements, with loading and saving, the edit
// primitives and their line-length limit, search, the per-line lexer state,
// the undo history and the last error code. Every change goes through
// Execute with an operation (source_ops.h).
//
// Char is char16_t for UTF-16 documents and char for 8-bit documents in the
// ANSI code page; both are built from this one source.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/source_pos.h"

namespace editor {

template <class Char>
class CSourceOp;
template <class Char>
class CSourceLex;

// Receives the change hints of a document (its views).
class CSourceDocObserver {
 public:
  virtual ~CSourceDocObserver() = default;
  virtual void OnDocUpdate(CSourceDocObserver* sender, int hint, const CSourceUpdate* update) = 0;
};

// The text drag that started in a view of this document.
template <class Char>
struct CSourceDragInfo {
  bool dragging = false;
  bool column = false;  // the dragged text is a column block
  CSourcePos start;
  CSourcePos end;
  // Set by a drop into the same document to the operation that removed the
  // dragged text.
  CSourceOp<Char>* sourceDelete = nullptr;
};

// A failure that the document binding shows to the user with its text.
class CSourceException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Read and write failures of the 8-bit build.
class CSrcFileException : public CSourceException {
 public:
  CSrcFileException() : CSourceException("File error.") {}
};

// m_nError values.
enum CSourceError : int {
  kErrNone = 0,
  kErrOpen = 1,               // the file cannot be opened
  kErrMap = 2,                // the file cannot be read into memory
  kErrLongLinesRefused = 3,   // 8-bit load: long lines refused, document cleared
  kErrLongLinesWrapped = 4,   // 8-bit load: long lines wrapped (the open succeeds)
  kErrLineTooLong = 5,        // the change would exceed the maximum line length
  kErrNotFound = 6,           // replace-all found nothing
  kErrReadOnly = 7,           // the document is read-only
  kErrFill = 8,               // the text could not be put into the document
};

template <class Char>
class CSourceDoc {
 public:
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;
  using Op = CSourceOp<Char>;

  CSourceDoc();
  CSourceDoc(const CSourceDoc&) = delete;
  CSourceDoc& operator=(const CSourceDoc&) = delete;
  virtual ~CSourceDoc();

  // A process-wide default lexer unless a derived document brings its own.
  virtual CSourceLex<Char>* GetLexer();

  // The line store. GetLine is terminated; GetLineBuffer makes room for
  // 'length' units and returns the line's buffer with its current content;
  // ReleaseLineBuffer fixes the length. A store that inserts or deletes lines
  // on its own (not through the primitives below) calls InvalidateLineStates.
  virtual int GetLineCount() const = 0;
  virtual const Char* GetLine(int line) const = 0;
  virtual int GetLineLength(int line) const = 0;
  virtual void DeleteLines(int first, int count) = 0;
  virtual void InsertLine(int line) = 0;
  virtual void InsertLines(int line, int count);
  virtual Char* GetLineBuffer(int line, int length) = 0;
  virtual void ReleaseLineBuffer(int line, int length) = 0;

  // Per-line 16-bit state: the lexer's end state of the line; bit 15 marks
  // the line, bits 8 to 15 belong to the line's owner. The base keeps none.
  virtual int GetLineState(int line, int variant) const;
  virtual std::uint16_t GetLineStateWord(int line) const;
  virtual void SetLineState(int line, int variant, int state);
  virtual void SetLineStateWord(int line, int state);

  virtual void Clear();
  // Runs an operation and keeps it in the history; false leaves m_nError.
  virtual bool Execute(std::unique_ptr<Op> op);
  // Asked once when an 8-bit load meets over-long lines: true wraps them.
  virtual bool ConfirmLongLines();
  // Re-lexes lines from 'first' while their end states change or up to
  // 'last'; returns the last line whose colouring may have changed.
  virtual int UpdateLineStates(int first, int last);
  virtual int UpdateLineState(int line);
  virtual void UpdateAllViews(CSourceDocObserver* sender, int hint, const CSourceUpdate* update);
  virtual bool IsModified() const;
  virtual void SetModified(bool modified);

  // Files: UTF-16LE with FF FE or ANSI; CR LF, CR and LF read, CR LF written.
  bool Load(const std::string& path);
  bool Save(const std::string& path);

  bool CanInsertChar(int col, int line, bool overwrite) const;
  // Returns the character an overwrite replaced (0 when inserting).
  Char InsertChar(int col, int line, Char ch, bool overwrite);
  bool CanInsertText(int col, int line, View text) const;
  // Returns the position just after the inserted text.
  CSourcePos InsertText(int col, int line, View text);
  bool CanJoin(int col1, int line1, int col2, int line2) const;
  void DeleteRange(int col1, int line1, int col2, int line2);
  String GetText(int col1, int line1, int col2, int line2) const;
  CSourcePos ClampPos(CSourcePos pos) const;
  bool Find(const CSourceFindParams<Char>& params, CSourcePos* found) const;

  void Undo();
  void Redo();
  bool CanUndo() const { return m_nDone > 0; }
  bool CanRedo() const { return m_nDone < int(m_undoList.size()); }
  void AddOp(std::unique_ptr<Op> op);
  void ClearUndo();

  bool IsLineMarked(int line) const;
  View LineText(int line) const { return View(GetLine(line), std::size_t(GetLineLength(line))); }
  void SetLineText(int line, View text);

  // Lines are lexed when first needed, not all at load: the states of lines
  // before 'line' are brought up to date here (the lexer calls it).
  void EnsureLineStates(int line);
  void InvalidateLineStates(int fromLine);

  CSourceDragInfo<Char> m_drag;
  bool m_bReadOnly = false;
  int m_nMaxLineLen = 1024;
  int m_nMarkedLines = 0;
  int m_nUndoLimit = 256;
  bool m_bUndoEnabled = true;
  int m_nError = kErrNone;
  bool m_bUnicode = true;  // save format: UTF-16LE with byte-order mark, else ANSI
  int m_nJoinMode = 0;     // bit 0: a deletion across lines keeps the first line's entry

 protected:
  // The edit primitives insert and delete lines through these, which keep
  // the lexed-lines mark in step.
  void StoreInsertLines(int line, int count);
  void StoreDeleteLines(int first, int count);

 private:
  bool LoadWide(const std::string& path);
  bool LoadNarrow(const std::string& path);
  void BeginLoad(bool readOnly);
  std::string SaveBytes(bool& ok) const;
  void DropOldest();
  bool JoinCurrent(std::unique_ptr<Op>& op);
  const Op* CurrentNode() const { return m_nDone ? m_undoList[m_nDone - 1].get() : nullptr; }
  void MarkSaved();
  void SetModifiedFromHistory();

  std::deque<std::unique_ptr<Op>> m_undoList;  // oldest first
  int m_nDone = 0;                             // executed operations not undone
  // The node that was current when the file was loaded or saved (null: the
  // state before the oldest operation kept); unreachable once it was cut off.
  const Op* m_savedNode = nullptr;
  bool m_savedUnreachable = false;
  int m_nLexedLines = 0;  // lines whose stored end states are up to date
};

extern template class CSourceDoc<char16_t>;
extern template class CSourceDoc<char>;

}  // namespace editor
