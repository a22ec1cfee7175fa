// CHubObj, the network hub object: the members of IHubObj over the NXCommHub
// engine and its events, on the objects' framework (log, errors, hidden
// window, member frame). Apartment-threaded: every member and event runs on
// the creating thread, which must pump window messages.
#pragma once
#include "hubobj.h"
#include "nxcomm_hub.h"

#include "comobject/object_framework.h"

#include <memory>
#include <string>

namespace hub {

// The object's log client seen by the hub engine.
class ObjectLog final : public HubLog {
 public:
  explicit ObjectLog(CLogFile& log) : log_(log) {}
  bool Wants(int minLevel) override;
  void Write(int minLevel, const std::string& text) override;

 private:
  CLogFile& log_;
};

class CHubObj final : public IHubObjDispatch, public CObjectFramework, private HubEvents {
 public:
  CHubObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;

  HRESULT About() override;
  HRESULT get_Log(LOG_Level* value) override;
  HRESULT put_Log(LOG_Level value) override;
  HRESULT get_MsgEventsEnabled(VARIANT_BOOL* value) override;
  HRESULT put_MsgEventsEnabled(VARIANT_BOOL value) override;
  HRESULT get_MsgSender(BSTR* value) override;
  HRESULT put_MsgSender(BSTR value) override;
  HRESULT get_MsgString(BSTR* value) override;
  HRESULT put_MsgString(BSTR value) override;
  HRESULT get_ErrorPopup(VARIANT_BOOL* value) override;
  HRESULT put_ErrorPopup(VARIANT_BOOL value) override;
  HRESULT DebugLog(BSTR text) override;
  HRESULT GetInstanceCount(LONG* result) override;
  HRESULT MsgGet(VARIANT timeout, LONG* result) override;
  HRESULT MsgSend(BSTR name, BSTR message) override;
  HRESULT SemAbortWait(BSTR name) override;
  HRESULT SemClear(BSTR name) override;
  HRESULT SemSetNoWait(BSTR name, VARIANT_BOOL* result) override;
  HRESULT SemSetWait(BSTR name) override;
  HRESULT SetName(BSTR name) override;
  HRESULT VarDim(BSTR name, VARIANT count) override;
  HRESULT VarGet(BSTR name, VARIANT index, BSTR* result) override;
  HRESULT VarSet(BSTR name, BSTR value, VARIANT index) override;
  HRESULT StartHubServer(VARIANT port) override;
  HRESULT StopHubServer() override;
  HRESULT HubServerConnect(VARIANT address, VARIANT port) override;
  HRESULT HubServerDisconnect() override;
  HRESULT HubServerConnectionEvents(VARIANT enabled) override;
  HRESULT MsgQueueCount(LONG* result) override;
  HRESULT MsgQueueFlush() override;
  HRESULT PriorityMsgSend(BSTR name, BSTR message, Message_Priority priority) override;
  HRESULT Reset() override;

 private:
  ~CHubObj() override;

  // The container switched modes: the engine stops until Reset.
  void OnModeSwitch() override;
  // The engine's window messages and timers.
  LRESULT OnOtherWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  void FireMessageReceived(const std::u16string& text, const std::u16string& sender) override;
  void FireSemaphoreAcquired(const std::u16string& name) override;
  void FireConnectionLost() override;

  com::RefCount refs_;
  ObjectLog hubLog_{Log()};
  LOG_Level level_ = ::LOG_Enabled;
  std::unique_ptr<NXCommHub> hub_;
};

}  // namespace hub
