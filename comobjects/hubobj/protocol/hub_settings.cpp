#include "hub_settings.h"

#include "platform/ini.h"
#include "platform/text.h"

#include <mutex>

namespace hub {
namespace {

constexpr char kIni[] = "WYX.INI";
constexpr char kSection[] = "NetworkHub";
constexpr int kMaxPort = 65535;

struct IntKey {
  const char* key;
  int HubSettings::*field;
  bool atLeastOne;
};
constexpr IntKey kIntKeys[] = {
    {"HubServerConnectionAttempts", &HubSettings::connectionAttempts, false},
    {"HubServerConnectionRetryInterval", &HubSettings::retryInterval, true},
    {"HubServerSocketPort", &HubSettings::serverPort, false},
    {"HubSocketConnectionTimeOut", &HubSettings::connectionTimeout, true},
    {"HubSocketMaxQuietPeriod", &HubSettings::maxQuietPeriod, true},
    {"HubSocketResponseTimeOut", &HubSettings::responseTimeout, true},
    {"HubSocketSendPollingInterval", &HubSettings::sendPollingInterval, false},
    {"HubSocketSendTimeOut", &HubSettings::sendTimeout, true},
    {"NetSemaphoreMaxWaitTime", &HubSettings::semaphoreMaxWait, true},
    {"NetVariableArrayUpperBound", &HubSettings::variableUpperBound, false},
    {"HubServerFirstRequestTimeOut", &HubSettings::firstRequestTimeout, true},
    {"NetVariableMaxTotalBytes", &HubSettings::variableTotalBytes, true},
    {"NetVariableMaxCount", &HubSettings::variableCount, true},
    {"NetVariableMaxValueBytes", &HubSettings::variableValueBytes, true},
};

struct TextKey {
  const char* key;
  std::string HubSettings::*field;
};
constexpr TextKey kTextKeys[] = {
    {"HubServerAddr", &HubSettings::serverAddr},
    {"HubServerListenAddr", &HubSettings::listenAddr},
};
constexpr std::size_t kMaxAddrChars = 127;

void log_value(HubLog* log, const char* section, const char* key, const std::string& value) {
  if (HubLog* l = LogFor(log, LOG_Enabled))
    l->Write(LOG_Enabled, std::string("WYX.INI [") + section + "] " + key + "=" + value + "\n");
}

HubSettings read(HubLog* log) {
  HubSettings s;
  const HubSettings defaults;
  for (const IntKey& k : kIntKeys) {
    int v = plat::IniGetInt(kIni, kSection, k.key, defaults.*k.field);
    if (v != defaults.*k.field) log_value(log, kSection, k.key, std::to_string(v));
    if (k.atLeastOne && v < 1) v = 1;
    s.*k.field = v;
  }
  if (s.serverPort > kMaxPort || s.serverPort < 0) {
    if (HubLog* l = LogFor(log, LOG_Disabled))
      l->Write(LOG_Disabled, "@E WYX.INI [NetworkHub] HubServerSocketPort=" + std::to_string(s.serverPort) +
                                 " Out of Range\n");
    s.serverPort = 0;
  }
  for (const TextKey& k : kTextKeys) {
    std::string v = plat::IniGet(kIni, kSection, k.key, defaults.*k.field).substr(0, kMaxAddrChars);
    if (v != defaults.*k.field) log_value(log, kSection, k.key, v);
    s.*k.field = v;
  }
  std::string popup = plat::IniGet(kIni, "Control", "ErrorPopup", "Yes");
  s.errorPopup = !plat::IEquals(popup, "No");
  if (!s.errorPopup) log_value(log, "Control", "ErrorPopup", "No");
  return s;
}

}  // namespace

const HubSettings& ReadHubSettings(HubLog* log) {
  static HubSettings* settings = nullptr;
  static std::once_flag once;
  std::call_once(once, [log] { settings = new HubSettings(read(log)); });
  return *settings;
}

}  // namespace hub
