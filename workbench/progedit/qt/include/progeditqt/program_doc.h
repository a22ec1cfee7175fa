// A program editor document: a text file of the project (UTF-16 with its
// byte-order mark, or ANSI) that guards against losing characters when it is
// saved as ANSI and refuses to overwrite read-only files. It notes the file
// as it last read or wrote it, so a change another program makes is noticed
// and a save over it asks first.
#pragma once
#include <string>

#include "editor/source_doc_store.h"
#include "wbhelpers/file_identity.h"

class ProgramDoc : public editor::CSourceDocTemplMfc<char16_t> {
 public:
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  // Writes the text to 'path' in the chosen format, modified or not; the
  // document then belongs to that file, so a later Save writes it there.
  bool SaveAs(const std::string& path, bool unicode);

  enum class DiskChange { None, Changed, Removed };
  // Whether the file is still what this document last read or wrote.
  DiskChange ChangeOnDisk() const;
  // The file as it is now is known to the user: no question about it until
  // it changes again.
  void TakeDiskState() { disk_ = wb::StampOf(GetPathName()); }
  // Reads the file again in place of this text; false, told, when it cannot.
  bool Reload();

  const std::string& OpeningPath() const { return openingPath_; }
  bool Unicode() const { return m_bUnicode; }
  editor::CSourceLex<char16_t>* GetLexer() override;

 private:
  // False when the user keeps the characters; 'lost' when they will go.
  bool CheckAnsiSave(bool& lost);
  // False when the user keeps the file another program wrote.
  bool ConfirmOverwrite(const std::string& path);
  bool Write(const std::string& path);

  std::string openingPath_;
  wb::FileStamp disk_;
};
