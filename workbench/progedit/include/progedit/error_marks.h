// The compiler's error lines of a program window: read from the ".err" file
// beside the program, drawn in red until the text is edited (a save does not
// bring them back: the text is no longer the one compiled), and walked
// through with Next Error, wrapping from the last to the first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The error file of a document: its extension replaced by ".err".
std::string ErrorFilePath(const std::string& documentPath);
// The 0-based line an error-file line names, or -1 when it names none.
int ParseErrorLine(std::string line);

class ErrorMarks {
 public:
  // Appends the lines the file names; a missing file changes nothing.
  void ReadErrorFile(const std::string& documentPath);
  void Clear();
  // The text was edited: no line is drawn marked until the lines are read
  // again. True when marks were drawn until now.
  bool TextChanged();
  bool Empty() const { return lines_.empty(); }
  const std::vector<std::uint16_t>& Lines() const { return lines_; }
  bool IsMarked(int line, bool documentModified) const;
  // The next error's line; the walk starts again after the last one.
  int NextError();

 private:
  std::vector<std::uint16_t> lines_;
  std::uint16_t next_ = 0;
  bool edited_ = false;
};
