// The SC-bus time-slot record shared by the voice, GlobalCall, CSP and fax
// libraries.
#pragma once
#include <cstdint>

extern "C" {

// Time slots of one device: a count and the caller's array of slot numbers.
struct SC_TSINFO {
  uint32_t sc_numts;
  int32_t* sc_tsarrayp;
};
}
