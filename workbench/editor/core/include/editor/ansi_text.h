// The editor's 8-bit text in the ANSI code page. Windows-1252 leaves five
// bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) undefined and Windows keeps them as
// the C1 controls of the same number; iconv refuses them. Kept here, a file
// holding them loads and saves back byte for byte.
#pragma once
#include <string>
#include <string_view>

namespace editor {

std::u16string AnsiToText(std::string_view bytes);
// Units the code page has no byte for become "?".
std::string TextToAnsi(std::u16string_view text);

}  // namespace editor
