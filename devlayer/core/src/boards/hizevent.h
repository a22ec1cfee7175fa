// Technology event of the high-impedance (call logging) trunk: one message
// of the call-logging library with the details the trunk read for it.
#pragma once
#include <cstdint>

#include "velim/event.h"

class CHizEvent : public TEvent<CHizEvent> {
 public:
  static constexpr int kNumberSize = 128;
  static constexpr int kMessageNameSize = 32;
  static constexpr int kMessageTextSize = 127;

  CHizEvent() = default;
  ~CHizEvent() override;

  bool Describe(char* text, int size, int* needed) const override;
  // Event type, device, transaction and the first event data word.
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CHizEvent& other) override;

  int32_t EventType = -1;
  int32_t Device = -1;
  uint32_t EventData[2] = {0, 0};
  int32_t MessageValue = 0;
  int32_t LastError = -1;
  int32_t Transaction = -1;
  int32_t TransactionValue = -1;
  char Called[kNumberSize] = {};
  char Calling[kNumberSize] = {};
  char MessageName[kMessageNameSize] = {};
  char MessageText[kMessageTextSize] = {};
};
