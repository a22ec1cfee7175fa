/*
 * Answers a dial request without showing a dialog, by turning the phone's automatic result into
 * one of the dialog's choices.
 */
#include "console_cpa_host.h"

simback::CpaChoice CpaChoiceFor(int result) {
  for (const simback::CpaChoiceInfo& c : simback::CpaChoices())
    if (c.result == result) return c.choice;
  return simback::CpaChoice::Connect;
}

std::optional<simback::CpaChoice> ConsoleCpaHost::Run(const simback::CpaDialogModel& model) {
  phone_.OnDialled(model.dialled);
  return CpaChoiceFor(phone_.AutoCpa());
}
