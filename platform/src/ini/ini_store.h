// INI files on disk: cached parsed reads and locked, atomic edits.
#pragma once
#include "ini_doc.h"
#include "platform/path.h"

#include <functional>
#include <memory>

namespace plat::ini {

// The parsed file, or nullptr (errno set) when it cannot be read.
std::shared_ptr<const Document> Load(const std::string& path);
// Applies 'edit' to the current file (an empty ANSI document when there is
// none) under the directory's write lock and writes the result atomically
// when 'edit' reports a change. False with errno set on failure.
bool Modify(const std::string& path, const std::function<bool(Document&)>& edit, Sync sync = Sync::Forced);
// Sets a note rewritten often (Document::SetLast) under the same lock. Once
// the note is the file's last line, a change rewrites that line in place:
// no other line is written again, and no new file is made and renamed,
// which on some file systems costs a flush each time. Until then, and for
// UTF-16 files, the file is replaced whole without forcing it to disk.
bool ModifyNote(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace plat::ini
