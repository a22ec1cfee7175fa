// Which buttons of the command dialogs a device state allows.
#pragma once
#include "velim/enums.h"

// Media commands dialog: the four actions (clear digits, get digit, play
// digits, play tone), "&Close" and "&Reset".
struct MediaButtons {
  bool actions = false;
  bool close = false;
  bool reset = false;
  bool operator==(const MediaButtons&) const = default;
};
MediaButtons media_buttons(DEVSTATE state);

// Trunk commands dialog.
struct TrunkButtons {
  bool makeCall = false;
  bool disconnect = false;
  bool answer = false;
  bool reject = false;
  bool block = false;
  bool unblock = false;
  bool close = false;
  bool reset = false;
  bool operator==(const TrunkButtons&) const = default;
};
// 'mediaRouted': a media resource was routed to the trunk (needed to dial).
TrunkButtons trunk_buttons(DEVSTATE state, bool mediaRouted);
