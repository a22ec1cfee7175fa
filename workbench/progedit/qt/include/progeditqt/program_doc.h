// A program editor document: a text file of the project (UTF-16 with its
// byte-order mark, or ANSI) that guards against losing characters when it is
// saved as ANSI and refuses to overwrite read-only files.
#pragma once
#include <string>

#include "editor/source_doc_store.h"

class ProgramDoc : public editor::CSourceDocTemplMfc<char16_t> {
 public:
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  // Writes the text to 'path' in the chosen format, modified or not; the
  // document then belongs to that file, so a later Save writes it there.
  bool SaveAs(const std::string& path, bool unicode);

  const std::string& OpeningPath() const { return openingPath_; }
  bool Unicode() const { return m_bUnicode; }
  editor::CSourceLex<char16_t>* GetLexer() override;

 private:
  // False when the user keeps the characters; 'lost' when they will go.
  bool CheckAnsiSave(bool& lost);
  bool Write(const std::string& path);

  std::string openingPath_;
};
