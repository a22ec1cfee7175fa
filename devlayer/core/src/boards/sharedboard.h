// Board devices shared by several device objects of the process: one object
// per vendor device name and kind, holding one vendor handle for all users.
// Users are counted: each successful GetHandle is one use, ended by one
// Close; the vendor device closes when the last use ends (or at shutdown).
#pragma once
#include <map>
#include <string>

#include "vendor/srl.h"
#include "velim/critsec.h"

enum SHAREDDEVTYPE {
  SHAREDDEV_GlobalCall = 0,
  SHAREDDEV_Voice = 1,
  SHAREDDEV_Cnf = 2,
};

class CSharedDevice {
 public:
  explicit CSharedDevice(std::string name) : m_name(std::move(name)) {}
  virtual bool IsOpen();
  // Opens on the first use; *handle = the vendor handle.
  virtual bool GetHandle(int* handle);
  // Ends one use; the last closes the vendor device (a failed close keeps
  // the handle and the use).
  virtual bool Close();
  virtual ~CSharedDevice() = default;

  const std::string& Name() const { return m_name; }
  int Users();

 protected:
  // Closes whatever the users: for the destructors of the kinds.
  void CloseAll();
  virtual CStaticCritSec& Lock() = 0;
  virtual bool OpenVendor(int* handle) = 0;
  virtual bool CloseVendor(int handle) = 0;

 private:
  std::string m_name;
  int m_handle = -1;
  int m_users = 0;
};

// The GlobalCall library's bookkeeping shared with the GlobalCall trunks,
// guarded by g_globalCallLock.
struct GlobalCallLibState {
  int openLineDevs = 0;
  int openHizDevs = 0;
  bool started = false;
};
extern CStaticCritSec g_globalCallLock;
GlobalCallLibState& GlobalCallState();

class CSharedDeviceMgr {
 public:
  // The object of that kind and name, created (closed) on first request.
  static bool GetDevice(int kind, const std::string& name, CSharedDevice** device);
  // Deletes every object (closing its vendor device) and the map.
  static bool Shutdown();
  // The conference technology's board-event handler, registered for every
  // conference device when it opens.
  static void SetCnfEventHandler(SRL_HANDLER handler);
  static SRL_HANDLER GetCnfEventHandler();
};
