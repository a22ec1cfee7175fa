/*
 * Maps a device state to the buttons a command dialog may offer, for media and for trunk devices.
 * Buttons are off unless the state turns them on, so a state not listed offers none, not even
 * reset.
 */
#include "command_buttons.h"

MediaButtons media_buttons(DEVSTATE state) {
  switch (state) {
    case DEVSTATE_Idle: return {true, true, true};
    case DEVSTATE_Undefined: return {false, true, true};
    // A busy device can only be reset; close comes back with Idle or Undefined.
    case DEVSTATE_Aborting:
    case DEVSTATE_Playing:
    case DEVSTATE_PlayingDigits:
    case DEVSTATE_Recording:
    case DEVSTATE_GettingDigits:
    case DEVSTATE_Dialing:
      return {false, false, true};
    default: return {};
  }
}

TrunkButtons trunk_buttons(DEVSTATE state, bool mediaRouted) {
  TrunkButtons b;
  switch (state) {
    case DEVSTATE_Idle:
      // Only dialling needs the media resource; an idle trunk's other buttons do not depend on it.
      b.makeCall = mediaRouted;
      b.block = b.close = b.reset = true;
      break;
    case DEVSTATE_Blocked: b.unblock = b.close = b.reset = true; break;
    case DEVSTATE_InboundRinging: b.answer = b.reject = b.close = b.reset = true; break;
    case DEVSTATE_Connected:
    case DEVSTATE_RemoteDisconnected:
    case DEVSTATE_NoConnect:
      b.disconnect = b.close = b.reset = true;
      break;
    case DEVSTATE_Undefined:
    case DEVSTATE_NetworkDown: b.close = b.reset = true; break;
    case DEVSTATE_Aborting:
    case DEVSTATE_Blocking:
    case DEVSTATE_UnBlocking:
    case DEVSTATE_Calling:
    case DEVSTATE_Accepting:
    case DEVSTATE_Rejecting:
    case DEVSTATE_Disconnecting:
      b.reset = true;
      break;
    default: break;
  }
  return b;
}
