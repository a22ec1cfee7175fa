// The database to edit: the command line's, else one chosen in a file
// dialog; a read-only file chosen there is opened without changes when the
// user agrees.
#pragma once
#include <string>
#include <vector>

#include "line_config_model.h"

namespace linecfg {

// Sets the model's database path and read-only flag; false when the user
// cancels the file dialog.
bool SelectDatabase(LineConfigModel& model, const std::vector<std::string>& params);

}  // namespace linecfg
