// The prompt list: one audio file per line, its comment after one blank or
// tab. Lines end at LF, CR (the character after it goes with it) or Ctrl-Z;
// a line keeps its first 255 characters.
#pragma once

#include <cstdio>
#include <string>

struct PromptLine {
  std::string path;
  std::string comment;
};

class PromptListReader {
 public:
  explicit PromptListReader(std::FILE* file) : file_(file) {}
  // The next prompt line, skipping blank and "#" lines; false at the end.
  bool Next(PromptLine* line);

 private:
  bool ReadLine(std::string* text);

  std::FILE* file_;
};
