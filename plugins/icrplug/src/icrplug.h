// The routing plug-in: one worker thread owns the process's board switching
// object; every script call is a request posted to that thread, which runs
// it and wakes the calling task with the result.
#pragma once
#include "icrobj.h"
#include "ring_events.h"
#include "rllkit/rllkit.h"

#include <string>
#include <vector>

namespace icr {

using Engine = rll::WideEngine;
extern Engine g_engine;

void Log(const std::string& line);

// One request: the calling task and copies of its arguments.
struct ThreadArgs {
  int task;
  int argc;
  std::vector<std::u16string> argv;
};

// Requests, one per script function, numbered from kFirstRequest on.
enum Request : unsigned {
#define ICR_FUNCTION(name, kind, operation) k##name,
#include "icr_functions.inc"
#undef ICR_FUNCTION
  kRequestCount
};
constexpr unsigned kFirstRequest = 33769;

// What an operation works with, on the worker thread.
struct Worker {
  IIcrObj* object = nullptr;
  RingEvents rings;
};
extern Worker g_worker;

// Runs a request for its task; false when the task is not to be woken now
// (it waits for the next ring-status event).
bool RunOperation(Request request, const ThreadArgs& args, std::u16string& result);

// Suspends the calling task and posts its request to the worker; the text
// the script function returns.
const char16_t* PostRequest(Request request, int argc, const char16_t** argv);

// "@E icrplug:" and the call text, with the object's error description.
void ReportFailure(HRESULT hr, const char* call);

}  // namespace icr
