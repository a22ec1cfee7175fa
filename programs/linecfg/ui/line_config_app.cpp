/*
 * Runs the tool in a fixed order: the database path must be set before loading, and loading comes
 * before the sheet.
 */
#include "line_config_app.h"

#include "line_config_sheet.h"
#include "select_database.h"

namespace linecfg {

int CLineConfigApp::Run(const std::vector<std::string>& params) {
  if (!SelectDatabase(model_, params) || !model_.LoadConfiguration()) return 1;
  CLineConfigSheet sheet(nullptr, model_);
  sheet.exec();
  return 0;
}

}  // namespace linecfg
