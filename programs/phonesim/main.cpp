// phonesim: the simulated telephone. Plays the caller on the simulated line
// through the simulated-phone control, as a dialog or driven by commands.
#include "console_main.h"
#include "phone_app.h"
#include "run_mode.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  if (ChooseMode(ReadStartFacts(argc)) == PhoneMode::Console) return RunConsolePhone(argc, argv);
  return RunPhoneDialog(argc, argv);
}
