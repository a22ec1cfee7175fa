// The clipboard formats of a column block, beside plain text: the block as
// ANSI bytes and as UTF-16LE units.
#pragma once

namespace editor {

inline constexpr const char* kColTextMime = "application/x-qt-windows-mime;value=\"SourceViewColText\"";
inline constexpr const char* kColTextUnicodeMime = "application/x-qt-windows-mime;value=\"SourceViewColTextUNICODE\"";

}  // namespace editor
