// Word helpers of the editor and the project tree.
#pragma once
#include <string>
#include <string_view>

namespace wb {

// The run of letters, digits and underscores around line[pos]; false when
// pos is outside the line, on another character, or the run starts with a
// digit.
bool GetIdentifierAt(std::u16string_view line, std::size_t pos, std::u16string& out);

// True when 'part' occurs in 'text', both compared in lower case.
bool ContainsNoCase(std::string_view text, std::string_view part);

}  // namespace wb
