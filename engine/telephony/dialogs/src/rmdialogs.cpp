// The plain functions the host's control panel calls.
#include "rmdialogs/rmdialogs.h"

#include <exception>

#include "command_dialogs.h"
#include "engine/log.h"
#include "telephony/rm_engine.h"

namespace {

// Only building the dialog is guarded: a std::exception from make is logged and gives false, while
// one thrown during exec() passes to the caller. True means that the dialog was shown, not that it
// was accepted. The dialog is destroyed on return.
template <class Make>
bool show(const char* name, Make make) {
  std::unique_ptr<QDialog> dialog;
  try {
    dialog = make();
  } catch (const std::exception&) {
    log_error("CreateDialog(%s) failed", name);
    return false;
  }
  dialog->exec();
  return true;
}

}  // namespace

bool resmgr_dialog(QWidget* owner) {
  return show("IDD_RESMGR", [owner] { return make_resmgr_dialog(owner, engine_script_devs(), send_reset_device); });
}

bool resmgr_trunk_commands(QWidget* owner, int index) {
  return show("IDD_RESMGR_TRUNKS", [owner, index] { return make_trunk_commands(owner, index); });
}

bool resmgr_media_commands(QWidget* owner, int index) {
  return show("IDD_RESMGR_MEDIAS", [owner, index] { return make_media_commands(owner, index); });
}
