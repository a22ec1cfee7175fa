// The file names members take: found as the engine's own builtins find
// them, with either separator and any letter case, UTF-8 on disk.
#pragma once
#include "com/bstr.h"

#include <string>

// The path on disk; for a file to be created only its folders need exist.
// A name nothing matches comes back with its separators normalised, so the
// opening step reports it as missing.
std::string ObjectFilePath(BSTR fileName, bool forCreate);
