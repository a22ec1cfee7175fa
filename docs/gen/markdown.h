// Small helpers for writing Markdown pages.
#pragma once
#include <string>
#include <string_view>

namespace docgen {

// `text` as a code span; a text that holds backticks gets a longer fence.
std::string Code(std::string_view text);
// Text for a table cell: '|' escaped, line ends as blanks.
std::string Cell(std::string_view text);
// The anchor GitHub gives a heading of this text.
std::string Anchor(std::string_view heading);

}  // namespace docgen
