/*
 * Posts the line state and then the application state, both zero, to the phone's window; the
 * second goes out even when the first fails.
 */
#include "debugger/phone_line.h"

#include "platform/window.h"
#include "velim/simphone.h"

bool TellPhoneLineClosed() {
  HWND phone = FindWindow(kSimPhoneWindowClass, nullptr);
  const UINT message = RegisterWindowMessage(kSimPhoneMessage);
  if (!phone || !message) return false;
  const bool idle = PostMessage(phone, message, SPM_LINESTATE, 0);
  return PostMessage(phone, message, SPM_APPSTATE, 0) && idle;
}
