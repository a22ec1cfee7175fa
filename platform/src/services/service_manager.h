// The two service managers behind the SC calls: systemd units, and the fake
// manager of the tests (QEL_SERVICE_MANAGER=fake).
#pragma once
#include "platform/service.h"

#include <string>
#include <vector>

namespace plat {

struct ServiceConfig {
  std::string name;
  std::string displayName;
  std::string binaryPath;     // a Windows-style command line
  std::string group;
  std::vector<std::string> dependencies;
  DWORD startType = SERVICE_DEMAND_START;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Each returns false with the last error set.
  virtual bool Read(const std::string& name, ServiceConfig* config) = 0;
  virtual bool Write(const ServiceConfig& config, bool create) = 0;
  virtual bool Remove(const std::string& name) = 0;
  virtual bool Start(const std::string& name) = 0;
  virtual bool Stop(const std::string& name) = 0;
  virtual bool Query(const std::string& name, SERVICE_STATUS* status) = 0;
};

// Chosen by QEL_SERVICE_MANAGER at each call.
ServiceManager& TheServiceManager();
ServiceManager& FakeServiceManager();
ServiceManager& SystemdServiceManager();

}  // namespace plat
