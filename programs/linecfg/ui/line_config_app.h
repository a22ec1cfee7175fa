// One run of the tool: the database chosen, its tables loaded, the sheet
// shown and, on OK, the model written.
#pragma once
#include <string>
#include <vector>

#include "line_config_model.h"

namespace linecfg {

class CLineConfigApp {
 public:
  // 'params' are the command line's words after the program's name. Returns
  // the process's exit status: 0 after OK or Cancel, 1 when no database was
  // chosen or it could not be read.
  int Run(const std::vector<std::string>& params);

  const LineConfigModel& model() const { return model_; }

 private:
  LineConfigModel model_;
};

}  // namespace linecfg
