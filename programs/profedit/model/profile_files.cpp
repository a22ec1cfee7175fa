/*
 * Finds a window's table entry by its kind, or the first entry when none matches.
 */
#include "profile_files.h"

namespace profedit {

const WindowFile& WindowFileOf(WindowKind kind) {
  for (const WindowFile& f : kWindowFiles)
    if (f.kind == kind) return f;
  return kWindowFiles[0];
}

}  // namespace profedit
