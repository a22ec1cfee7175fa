/*
 * Turns a poll number into a receive mode and never fails: 7 gives Normal.
 */
#include "receive_mode.h"

#include "faxobj.h"

CFaxDev::FAXRECEIVEMODE ReceiveModeFor(long pollMode) {
  switch (pollMode) {
    case POLL_AFTERRECEIVE: return CFaxDev::FAXRECEIVEMODE_Alternate;
    case POLL_IMMEDIATELY: return CFaxDev::FAXRECEIVEMODE_Poll;
    default: return CFaxDev::FAXRECEIVEMODE_Normal;
  }
}
