// The program editor and the debugger registered as the shell's for the
// life of an application; both go before it does.
#pragma once

namespace wb {

class CWorkbenchApp;
class CWorkbenchDebugger;

class CProgramServices {
 public:
  explicit CProgramServices(CWorkbenchApp& app);
  ~CProgramServices();
  CProgramServices(const CProgramServices&) = delete;
  CProgramServices& operator=(const CProgramServices&) = delete;

  CWorkbenchDebugger& debugger() const { return *debugger_; }

 private:
  CWorkbenchDebugger* debugger_;
};

}  // namespace wb
