// The hub's settings: WYX.INI section [NetworkHub], read once per process,
// with the lower bounds applied.
#pragma once
#include "hub_log.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hub {

struct HubSettings {
  std::string serverAddr = "127.0.0.1";   // where clients connect when given no address
  std::string listenAddr = "127.0.0.1";   // where a server listens; "0.0.0.0" for every address
  int connectionAttempts = 5;
  int retryInterval = 2;          // seconds between connection attempts
  int serverPort = 2222;
  int connectionTimeout = 120;    // seconds one attempt waits
  int maxQuietPeriod = 90;        // seconds: keep-alive idle time; an unfinished message's limit
  int responseTimeout = 90;       // seconds a request waits for its final response
  int sendPollingInterval = 100;
  int sendTimeout = 30;           // seconds a peer may leave output unread
  int semaphoreMaxWait = 86400;   // seconds SemSetWait waits
  int variableUpperBound = 1000;  // elements of one variable
  // What one server holds for its clients: seconds a new connection has to
  // send its first request, and the variables' total bytes, count and bytes
  // of one value.
  int firstRequestTimeout = 10;
  int variableTotalBytes = 64 * 1024 * 1024;
  int variableCount = 10000;
  int variableValueBytes = 16384;
};

// Read on the first call (values that differ from the defaults are logged);
// later calls return the same values.
const HubSettings& ReadHubSettings(HubLog* log);

// The keys of [NetworkHub] with their defaults and meanings, for the
// settings reference page.
struct HubSettingDoc {
  const char* key;
  std::string defaultValue;
  const char* meaning;
};
std::vector<HubSettingDoc> HubSettingDocs();

}  // namespace hub
