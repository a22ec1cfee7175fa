// Conference audio: each party hears the sum of what the others say, on
// the party's own output slot; a monitor slot carries everyone.
#pragma once
#include <vector>

#include "bus/scbus.h"

namespace simboard {

struct MixParty {
  int inSlot = -1;   // what the party says (-1: nothing)
  int outSlot = -1;  // what it hears
  bool listenOnly = false;
};

void MixConference(ScBus& bus, const std::vector<MixParty>& parties, int monitorSlot);
// A party speaks when what it says this tick is louder than silence.
bool Talking(const Frame& f);

// A slot's owner that the mixer fills: it transmits nothing of its own.
class MixerSlot : public Endpoint {};

}  // namespace simboard
