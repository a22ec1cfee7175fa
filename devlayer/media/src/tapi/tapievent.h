// CTapiEvent: the six values of one line callback, carried to the trunk's
// owner thread. Describes itself with the line library's own names.
#pragma once
#include <cstdint>

#include "velim/event.h"

class CTapiEvent : public TEvent<CTapiEvent> {
 public:
  CTapiEvent() = default;
  CTapiEvent(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t p1, uintptr_t p2, uintptr_t p3)
      : Device(device), Message(message), Instance(instance), Param1(p1), Param2(p2), Param3(p3) {}
  ~CTapiEvent() override;

  bool Describe(char* text, int size, int* needed) const override;
  // Message, parameters 1, 2 and 3.
  bool GetParams(int* p1, int* p2, int* p3, int* p4) const override;
  bool CopyFrom(const CTapiEvent& other) override;

  uint32_t Device = 0;
  uint32_t Message = 0;
  uintptr_t Instance = 0;
  uintptr_t Param1 = 0, Param2 = 0, Param3 = 0;
};

// The line library's names: "LINECALLSTATE_OFFERING", ...; values without a
// name give the forms "LINECALLSTATE_0x%lx" and so on, into 'out'.
const char* TapiCallStateName(unsigned long state, char* out, int size);
const char* TapiCallInfoStateName(unsigned long state, char* out, int size);
const char* TapiGatherTermName(unsigned long term, char* out, int size);
// A request result: empty for 0, the LINEERR_ / TAPIERR_ name, else
// "TapiErr0x%lx=%ld".
const char* TapiResultName(long result, char* out, int size);
