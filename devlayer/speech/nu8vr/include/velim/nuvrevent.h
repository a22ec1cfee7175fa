// The end of a Nuance recognition (or of a session, abort or reset of the
// SpeechObjects recogniser) carried from an engine or worker thread to the
// device's owner thread.
#pragma once
#include "velim/event.h"

class CNuVREvent : public TEvent<CNuVREvent> {
 public:
  static constexpr int kCommandComplete = 1;

  CNuVREvent() = default;
  CNuVREvent(int type, bool result) : result(result), type(type) {}
  bool CopyFrom(const CNuVREvent& other) override;
  bool Describe(char* text, int size, int* needed) const override;

  bool result = false;
  int type = 0;
};
