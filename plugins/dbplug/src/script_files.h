// Files that scripts name: found as the engine's builtins find them, and a
// field's text appended to one whole or not at all.
#pragma once
#include <string>
#include <string_view>

namespace dbp {

// The file on disk a script's name means: '\' separates, and each component
// that does not exist as spelled matches case-insensitively; a last
// component that matches nothing is kept as given (a file to create).
std::string ScriptFilePath(const std::u16string& name);

// Appends 'bytes' at the end of the file (created when missing), forced to
// disk. False with errno set when any of it could not be written; the file
// is then cut back to what it held before.
bool AppendWhole(const std::string& path, std::string_view bytes);

}  // namespace dbp
