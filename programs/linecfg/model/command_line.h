// The database named on the command line: the last parameter, a flag ("-"
// first) without that character, so "- <path>" gives the path and a lone "-"
// gives none. A leading "/" starts an absolute path here, not a flag.
#pragma once
#include <string>
#include <vector>

namespace linecfg {

class CLineConfigCommandLine {
 public:
  void ParseParam(const std::string& param);
  const std::string& LastParam() const { return last_; }

 private:
  std::string last_;
};

// The database path of the parameters after the program's name, or empty.
std::string DatabasePathFrom(const std::vector<std::string>& params);

}  // namespace linecfg
