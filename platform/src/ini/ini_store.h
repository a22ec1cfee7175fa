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

}  // namespace plat::ini
