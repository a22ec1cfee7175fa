// The simulated CTI server behind the client library: a small switch of
// devices and calls. Commands change calls and raise call events on every
// channel that watches a device; calls to a routing point raise route
// queries; a scenario file (QEL_CTI_SCENARIO) raises scripted events, route
// queries and failures at set times after the first assignment.
#pragma once
#include "cti/brlapi.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace brlsim {

using EventBlock = std::array<char, brl::kEventBlockSize>;
using QueryBlock = std::array<char, brl::kRouteQueryBlockSize>;

struct Channel {
  std::int32_t handle = 0;
  std::int16_t type = 0;
  std::uint8_t option = 0;
  std::string device, server;
  std::set<std::string> watched;   // added monitors
  std::deque<EventBlock> events;
  std::deque<QueryBlock> queries;
  bool open = true;
  std::int32_t failNext = 0;   // a scripted failure of the next blocking read
  std::int32_t monitorMode = 0, routingMode = 0, dnd = 0, waitingMode = 0, forwardMode = 0, agentMode = 0;
  std::string forwardTo, waitingText, agentData, logicalAgent, agentGroup;
};

struct Call {
  std::int32_t ref = 0;
  std::string calling, called, appData;
  std::int32_t state = 0;   // the type of its last event
};

// A call operation given this call reference throws, as a faulty library
// would.
constexpr std::int32_t kFaultyCallRef = -7;

// Error codes of the library.
enum Error : std::int32_t {
  kBadHandle = 100,
  kNoDevice = 101,
  kNoServer = 102,
  kNoCall = 103,
  kDeassigned = 104,
  kBadMode = 105,
  kNoRoute = 106,
  kDoNotDisturb = 107,
};

class Switch {
 public:
  static Switch& Get();
  std::mutex mu;
  std::condition_variable changed;
  std::map<std::int32_t, std::shared_ptr<Channel>> channels;
  std::map<std::int32_t, Call> calls;
  std::map<std::int32_t, std::int32_t> routes;   // route id -> call reference
  std::int32_t nextHandle = 1000, nextRef = 5001, nextRoute = 1, sequence = 0;
  bool scenarioStarted = false;

  // Under mu.
  Channel* Find(std::int32_t handle);
  void Raise(const std::string& device, int type, const Call& call, const std::string& text = {});
  bool Route(const std::string& routingPoint, std::int32_t ref, const std::string& calling,
             const std::string& called, const std::string& appData);
  // A new call from 'from' to 'to': a route query at a routing point, else
  // originated and delivered events (and the diversion of a forwarding device).
  std::int32_t Place(const std::string& from, const std::string& to, const std::string& appData, std::int32_t* error);
  void StartScenario();
};

}  // namespace brlsim
