// Edit operations: every change to a document is one of these, run by the
// document's Execute and kept in its history. Do runs the first time and on
// every redo, Undo on every undo; each tells the views what changed with
// CSourceUpdate records. A failing Do leaves the document's error code (5:
// line too long, 6: nothing found) and, for the composite operations too,
// the text as it was.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/source_doc.h"

namespace editor {

template <class Char>
class CSourceOp {
 public:
  using Doc = CSourceDoc<Char>;
  using String = std::basic_string<Char>;
  using View = std::basic_string_view<Char>;

  virtual ~CSourceOp() = default;
  virtual bool Do(Doc* doc) = 0;
  virtual void Undo(Doc* doc) = 0;
  // Takes 'next', which has just run, into this operation when one undo
  // should take both back; false leaves 'next' to the caller.
  virtual bool Absorb(std::unique_ptr<CSourceOp>&) { return false; }

 protected:
  static void Notify(Doc* doc, const CSourceUpdate& update) { doc->UpdateAllViews(nullptr, kHintEdit, &update); }
};

// Insertion of a text, optionally replacing the range from the start to
// replaceEnd.
template <class Char>
class CInsertOp : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  using typename CSourceOp<Char>::String;
  using typename CSourceOp<Char>::View;

  CInsertOp(int col, int line, View text);
  void SetEndPos(int col2, int line2);
  // Marks the insertion as the character 'ch' typed over a selection: the
  // characters typed right after it that continue its word join it, so
  // that one undo gives the selection back.
  void SetTyped(Char ch) {
    m_bTyped = true;
    m_typedChar = ch;
  }
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;
  bool Absorb(std::unique_ptr<CSourceOp<Char>>& next) override;
  CSourcePos GetStart() const { return {m_col, m_line}; }
  CSourcePos GetEnd() const { return m_end; }

 protected:
  CInsertOp(int col, int line) : m_col(col), m_line(line) {}
  // Puts savedText back at the start (a redo of an insertion, an undo of a deletion).
  void Reinsert(Doc* doc);
  void NotifyInsertion(Doc* doc, int countBefore);
  void NotifyRemoval(Doc* doc, int countBefore, int lastLine);

  int m_col;
  int m_line;
  String m_text;  // for the first Do
  bool m_bFirst = true;
  String m_savedText;  // for a redo
  bool m_bReplace = false;
  CSourcePos m_replaceEnd = kNoPos;
  CSourcePos m_end = kNoPos;
  String m_replacedText;
  bool m_bHasReplaced = false;
  int m_origLastLen = 0;
  int m_origLastLine = 0;
  int m_nPadding = 0;  // blanks the insertion put before it on a line above the last

 private:
  bool DoInsert(Doc* doc);
  void UndoInsert(Doc* doc);

  bool m_bTyped = false;
  Char m_typedChar = 0;
  std::unique_ptr<CSourceOp<Char>> m_typedRun;  // the characters typed after it
};

template <class Char>
class CDeleteOp : public CInsertOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  CDeleteOp(int col1, int line1, int col2, int line2);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;
};

// One typed character; a position past the line's end or the document's end
// becomes an insertion of the one-character text, which pads with blanks.
// The characters typed after it that continue its word (or the blanks after
// it) join it, so that a word undoes as one step.
template <class Char>
class CChInsertOp : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  CChInsertOp(int col, int line, Char ch, bool overwrite);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;
  bool Absorb(std::unique_ptr<CSourceOp<Char>>& next) override;
  // Whether this character, typed right after 'previous' was typed at
  // 'at' (overwriting or not), continues its word or its blanks.
  bool Continues(Char previous, CSourcePos at, bool overwrite) const;

 private:
  bool DoOne(Doc* doc);
  void UndoOne(Doc* doc);
  // Whether 'next' was typed right after this character and continues it.
  bool ContinuedBy(const CChInsertOp& next) const { return next.Continues(m_ch, {m_col, m_line}, m_bOverwrite); }

  int m_col;
  int m_line;
  Char m_ch;
  bool m_bOverwrite;
  Char m_old = 0;
  bool m_bReplaced = false;  // an overwrite that replaced a unit of the line
  std::unique_ptr<CInsertOp<Char>> m_fallback;
  std::vector<std::unique_ptr<CChInsertOp>> m_following;  // the rest of the typed run
};

// An insertion that owns the deletion of the moved text at its source. The
// deletion has run already when the move is made; the first Do only inserts,
// and when that is refused it puts the moved text back.
template <class Char>
class CMoveOp : public CInsertOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  using typename CSourceOp<Char>::View;
  CMoveOp(int col, int line, View text, std::unique_ptr<CSourceOp<Char>> doneSourceDelete);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::unique_ptr<CSourceOp<Char>> m_sourceDelete;
};

// Several operations run as one; a failing member undoes those before it.
template <class Char>
class CSourceOpList : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  void Add(std::unique_ptr<CSourceOp<Char>> op) { m_ops.push_back(std::move(op)); }
  bool IsEmpty() const { return m_ops.empty(); }
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::vector<std::unique_ptr<CSourceOp<Char>>> m_ops;
};

// Replaces every match from a start position up to a limit (col -1: none).
// Matches are found in the text as it was, left to right, so a replacement
// is never searched again; each changed line is rebuilt once.
template <class Char>
class CFindAndReplaceOp : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  using typename CSourceOp<Char>::String;
  using typename CSourceOp<Char>::View;
  CFindAndReplaceOp(int col1, int line1, int col2, int line2, View search, View replace);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;
  int GetCount() const { return m_nCount; }

  // The creator sets matchCase and wholeWord; the search runs forward.
  CSourceFindParams<Char> m_params;

 private:
  struct LineEdit {
    int line;       // the original line
    String after;   // its new text (line breaks split it)
    int caretLine;  // the end of its last replacement, in breaks of 'after'
    int caretCol;
  };
  struct Change {
    int line;   // where the new text starts
    int lines;  // how many lines it took
    String before;
  };
  bool Scan(Doc* doc, std::vector<LineEdit>& edits);
  bool ScanLine(Doc* doc, int line, int from, std::vector<LineEdit>& edits, bool& stop);

  String m_search;
  String m_replace;
  CSourcePos m_limit;
  int m_nCount = 0;
  bool m_bFirst = true;
  CSourcePos m_firstMatch = kNoPos;
  std::vector<Change> m_changes;
};

// A block of lines inserted at one display column, one line below the other.
template <class Char>
class CColInsertOp : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  using typename CSourceOp<Char>::View;
  CColInsertOp(int tabSize, int col, int line, View text);
  // The first line's insertion replaces the range from the start to here.
  void SetEndPos(int col2, int line2);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::vector<std::unique_ptr<CInsertOp<Char>>> m_ops;
  int m_col;
  int m_line;
  CSourcePos m_replaceEnd = kNoPos;
  bool m_bReplace = false;
  std::basic_string<Char> m_text;
  bool m_bFirst = true;
  int m_nTabSize;
};

// A column insertion that owns the deletion of the moved block (see CMoveOp).
template <class Char>
class CColMoveOp : public CColInsertOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  using typename CSourceOp<Char>::View;
  CColMoveOp(int tabSize, int col, int line, View text, std::unique_ptr<CSourceOp<Char>> doneSourceDelete);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::unique_ptr<CSourceOp<Char>> m_sourceDelete;
  bool m_bSourceDone = true;
};

// Deletion of the display columns between two positions on every line
// between them.
template <class Char>
class CColDeleteOp : public CSourceOp<Char> {
 public:
  using typename CSourceOp<Char>::Doc;
  CColDeleteOp(int tabSize, int col1, int line1, int col2, int line2);
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::vector<std::unique_ptr<CDeleteOp<Char>>> m_ops;
  CSourcePos m_start;
  CSourcePos m_end;
  int m_nTabSize;
  bool m_bFirst = true;
};

extern template class CInsertOp<char16_t>;
extern template class CInsertOp<char>;
extern template class CDeleteOp<char16_t>;
extern template class CDeleteOp<char>;
extern template class CChInsertOp<char16_t>;
extern template class CChInsertOp<char>;
extern template class CMoveOp<char16_t>;
extern template class CMoveOp<char>;
extern template class CSourceOpList<char16_t>;
extern template class CSourceOpList<char>;
extern template class CFindAndReplaceOp<char16_t>;
extern template class CFindAndReplaceOp<char>;
extern template class CColInsertOp<char16_t>;
extern template class CColInsertOp<char>;
extern template class CColMoveOp<char16_t>;
extern template class CColMoveOp<char>;
extern template class CColDeleteOp<char16_t>;
extern template class CColDeleteOp<char>;

}  // namespace editor
