// The spoken text of every prompt: line k of the language's text file is
// the text of prompt index k, whatever prompt file the prompt belongs to.
#pragma once

#include <string>
#include <vector>

class PromptTexts {
 public:
  // Reads the file through the device layer's text reader (which reports
  // its own errors).
  bool Load(const char* path);
  // The text of an index; false after reporting why there is none.
  bool Get(int index, std::string* text) const;

 private:
  std::vector<std::string> lines_;
};
