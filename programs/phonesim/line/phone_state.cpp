/*
 * Applies the control's events to what the window shows: application start and stop enable or
 * disable the buttons, while the hook events choose which button is shown.
 */
#include "phone_state.h"

int HookIcon(HookState state, bool smallLayout, bool active) {
  for (const HookIcons& icons : kHookIcons)
    if (icons.state == state) return smallLayout && active ? icons.smallActive : icons.normal;
  // A state not in the table gets the not-running picture.
  return kHookIcons[1].normal;
}

void PhoneState::AppStart() {
  ring_.enabled = hangUp_.enabled = true;
  hook_ = HookState::OnHook;
}

void PhoneState::AppStop() {
  ring_.enabled = hangUp_.enabled = false;
  hook_ = HookState::NotRunning;
}

void PhoneState::OffHook() {
  hangUp_.shown = true;
  ring_.shown = false;
  hook_ = HookState::OffHook;
  keypad_ = true;
}

void PhoneState::OnHook() {
  ring_.shown = true;
  hangUp_.shown = false;
  hook_ = HookState::OnHook;
  keypad_ = false;
}
