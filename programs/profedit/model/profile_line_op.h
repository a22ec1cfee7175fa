// Setting one device entry in the profile text as one undoable edit: the
// entry's line is replaced where the device has it, else a new line goes
// after the device's last line.
#pragma once
#include <memory>
#include <string>

#include "editor/source_doc.h"
#include "editor/source_ops.h"

namespace profedit {

using ProfileDoc = editor::CSourceDoc<char>;

// Where a device entry goes: the row to replace, or the row before which a
// new one is inserted.
struct ProfileLinePlace {
  int row = -1;
  bool replace = false;
};

// No place (row -1) when the path names no device the text has.
ProfileLinePlace FindProfileLine(const ProfileDoc& doc, const std::string& path);

class CProfileFindAndReplaceOp : public editor::CSourceOp<char> {
 public:
  CProfileFindAndReplaceOp(std::string path, std::string line) : m_path(std::move(path)), m_line(std::move(line)) {}
  bool Do(Doc* doc) override;
  void Undo(Doc* doc) override;

 private:
  std::string m_path;
  std::string m_line;
  std::unique_ptr<editor::CInsertOp<char>> m_insert;  // what the first run did
};

// Runs the operation on the document and tells the user when the entry has
// no place; the document is marked modified either way.
bool SetProfileLine(ProfileDoc& doc, const std::string& path, const std::string& line);

}  // namespace profedit
