/*
 * Each parameter replaces the one before and loses one leading "-": "--x" becomes "-x", and no
 * parameters give an empty path.
 */
#include "command_line.h"

namespace linecfg {

void CLineConfigCommandLine::ParseParam(const std::string& param) {
  last_ = !param.empty() && param[0] == '-' ? param.substr(1) : param;
}

std::string DatabasePathFrom(const std::vector<std::string>& params) {
  CLineConfigCommandLine line;
  for (const std::string& p : params) line.ParseParam(p);
  return line.LastParam();
}

}  // namespace linecfg
