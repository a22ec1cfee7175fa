// The name of a 16-bit language identifier ("English (United States)"), or
// the identifier as "0x%x" when it has none.
#pragma once
#include <string>

std::string LanguageNameOf(unsigned short id);
