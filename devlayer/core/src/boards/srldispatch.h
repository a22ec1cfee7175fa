// The handle map of the event pump and the reading of one event for one
// attachment (runs under the map lock, on the vendor's event thread).
#pragma once
#include <map>

#include "srldev.h"

struct SrlNotify {
  CR4SrlDev* dev;
  int types[CR4SrlDev::kMaxEventTypes];
  int count;
};

using SrlHandleMap = std::multimap<int, SrlNotify>;

struct SrlDispatch {
  static void ToAttachment(const SrlNotify& record);
  // Each fills 'event' from the current vendor event; false: not delivered.
  static bool ReadGlobalCall(CSrlEvent& event);
  static bool ReadConference(CSrlEvent& event, int type);
  static bool ReadPlain(CSrlEvent& event, int type);
};
