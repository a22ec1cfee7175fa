// CR4GrtEvent: one entry of a GammaLink fax channel's event queue, copied
// out of the library's record.
#pragma once
#include <cstdint>

#include "vendor/gammafax.h"
#include "velim/event.h"

class CR4GrtEvent : public TEvent<CR4GrtEvent> {
 public:
  static constexpr int kDataSize = 2080;

  CR4GrtEvent() = default;
  explicit CR4GrtEvent(const GRT_EVENT& event);

  bool Describe(char* text, int size, int* needed) const override;
  // Type, channel, data size and the first four data bytes as a word.
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CR4GrtEvent& other) override;
  // The library's record over this copy's data.
  GRT_EVENT Record();

  int32_t Type = 0;
  int32_t Channel = 0;
  int32_t DataSize = 0;
  unsigned char Data[kDataSize] = {};
};
