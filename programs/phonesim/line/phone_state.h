// What the phone window shows of the line: the hook picture, the states of
// Ring, Hang Up and the keypad, and the digit line, as the control's events
// leave them.
#pragma once
#include <string>

// The three line states, each with a normal picture and the variant the
// small window shows while it is active.
enum class HookState { OffHook, NotRunning, OnHook };

struct HookIcons {
  HookState state;
  int normal;
  int smallActive;
};
inline constexpr HookIcons kHookIcons[] = {
    {HookState::OffHook, 103, 105},
    {HookState::NotRunning, 102, 106},
    {HookState::OnHook, 104, 107},
};
// The icon of 'state' for the layout: the small variant only while the
// small window is active.
int HookIcon(HookState state, bool smallLayout, bool active);

struct ButtonState {
  bool shown;
  bool enabled;
  bool operator==(const ButtonState&) const = default;
};

class PhoneState {
 public:
  void AppStart();
  void AppStop();
  void DigBufChanged(const std::string& digits) { digits_ = digits; }
  void OffHook();
  void OnHook();
  // Ring and Hang Up empty the digit line.
  void ClearDigits() { digits_.clear(); }

  HookState hook() const { return hook_; }
  ButtonState ring() const { return ring_; }
  ButtonState hangUp() const { return hangUp_; }
  bool keypadEnabled() const { return keypad_; }
  const std::string& digits() const { return digits_; }

 private:
  HookState hook_ = HookState::NotRunning;
  ButtonState ring_{true, false};
  ButtonState hangUp_{false, false};
  bool keypad_ = false;
  std::string digits_ = "<empty>";
};
