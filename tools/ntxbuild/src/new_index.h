// A new, empty index file: the header page and an empty root page.
#pragma once
#include <string>

namespace ntxbuild {

// Header values of an index over a key of 'width' bytes named 'expr'.
struct IndexShape {
  int width, maxItems, half;
};
IndexShape shape_for(int width);

// Writes the file; false after the message (the file then removed when it
// was created).
bool create_index_file(const std::string& path, const std::string& expr, const IndexShape& s);

}  // namespace ntxbuild
