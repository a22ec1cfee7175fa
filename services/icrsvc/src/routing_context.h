// What the routing service's threads share: the service lock, the board
// table, the receiver, the library and the running flag.
#pragma once
#include "board_table.h"
#include "comobject/log_file.h"
#include "platform/wintypes.h"
#include "receiver.h"
#include "refusal_log.h"
#include "xds_api.h"

#include <atomic>
#include <mutex>

struct RoutingContext {
  RoutingContext(XdsApi& library, CLogFile& logClient);
  ~RoutingContext();
  RoutingContext(const RoutingContext&) = delete;
  RoutingContext& operator=(const RoutingContext&) = delete;

  // Clears the running flag and wakes the threads' waits.
  void RequestStop();

  XdsApi& xds;
  CLogFile& log;
  std::recursive_mutex lock;   // the service lock
  RefusalLog refusals;         // the mailslot thread's
  Receiver receiver;
  BoardTable boards;
  std::atomic<bool> running{true};
  HANDLE stopEvent;            // set once the threads are to end
};
