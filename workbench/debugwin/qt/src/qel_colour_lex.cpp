/*
 * Splits one document line at a time into classified tokens: BeginLineCore sets the line, then
 * NextToken is called until it returns 0.
 */
#include "debugwinqt/qel_colour_lex.h"

#include "editor/source_doc.h"

void QelColourLex::BeginLineCore(editor::CSourceDoc<char16_t>* doc, int line) {
  if (line >= doc->GetLineCount()) doc->InsertLines(doc->GetLineCount(), line - doc->GetLineCount() + 1);
  m_pDoc = doc;
  m_nLine = line;
  line_ = {doc->GetLine(line), static_cast<std::size_t>(doc->GetLineLength(line))};
  pos_ = 0;
}

int QelColourLex::NextToken(int& start, int& len) {
  if (pos_ >= line_.size() || line_[pos_] == u'\0') return 0;
  wb::ScanResult token = wb::ScanToken(line_, pos_, words_);
  if (token.end <= pos_) token.end = pos_ + 1;  // always move on
  start = static_cast<int>(pos_);
  len = static_cast<int>(token.end - pos_);
  pos_ = token.end;
  return static_cast<int>(token.tokenClass);
}

QelColourLex& SharedQelLexer() {
  static QelColourLex lexer;
  return lexer;
}
