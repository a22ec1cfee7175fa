// A write of the settings file that failed, told as an error line of the log.
#include "engine/log.h"
#include "platform/error.h"
#include "platform/text.h"
#include "settings/settings.h"

std::string log_settings_write_failure() {
  const int error = settings_take_write_error();
  if (!error) return {};
  std::string text = plat::Format("Failed to write to %s: %s", settings_file_name().c_str(),
                                  plat::WinErrorText(plat::ErrnoToWin(error)).c_str());
  log_error("%s", text.c_str());
  return text;
}
