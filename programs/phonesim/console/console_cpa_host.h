// The console phone's answer to the control's call-progress dialog: reports
// the dialled number and answers at once with the automatic result. The
// dialog offers four answers; a result it does not offer is given as
// "&Connect", which the trunk treats the same (connected, no ring).
#pragma once
#include "console_phone.h"
#include "simback/cpa_dialog.h"

class ConsoleCpaHost final : public simback::CpaDialogHost {
 public:
  explicit ConsoleCpaHost(ConsolePhone& phone) : phone_(phone) {}
  std::optional<simback::CpaChoice> Run(const simback::CpaDialogModel& model) override;
  void End() override {}

 private:
  ConsolePhone& phone_;
};

simback::CpaChoice CpaChoiceFor(int result);
