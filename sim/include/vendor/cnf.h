// The conferencing library: boards, conferences and parties.
#pragma once
#include <cstdint>

extern "C" {

// List records of the conference events (parties, events, active talkers).
struct CNF_LIST_INFO {
  uint32_t unVersion;
  uint32_t unCount;
  uint32_t* pList;
};

// A handle >= 0, or -1.
int cnf_OpenEx(const char* name, void* rfu, void* usrattr, unsigned long mode);
int cnf_Close(int dev, void* rfu);
}
