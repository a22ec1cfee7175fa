// The telephone windows of the module: each control has a hidden window of
// class "SIMPHIDDEN" that the trunk finds by its class (published, so an
// engine in another process finds it too) and posts "SPM_COMMAND" to. Every
// such window acts on the module's active control, the last one registered;
// what a trunk reports while no control is registered waits for the next
// one, in order (a trunk may find the window before its control registers).
#pragma once
#include "platform/window.h"

namespace simback {

class CSimBack;

// The number of "SPM_COMMAND"; 0 when it cannot be registered.
UINT PhoneMessage();
// Makes the control's window and posts its registration to it; 0 on failure.
HWND CreatePhoneWindow(CSimBack& control);
// Destroys the window; its control stops being the active one.
void DestroyPhoneWindow(HWND window);

}  // namespace simback
