// CHubObj, the network hub object: the members of IHubObj over the NXCommHub
// engine, its events, its hidden window and its log. Apartment-threaded:
// every member and event runs on the creating thread, which must pump
// window messages.
#pragma once
#include "hubobj.h"
#include "hub_module.h"
#include "nxcomm_hub.h"

#include "com/errorinfo.h"
#include "comobject/log_file.h"
#include "comobject/object_errors.h"

#include <exception>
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

class CHubObj final : public IHubObjDispatch,
                      public IConnectionPointContainer,
                      public ISupportErrorInfo,
                      private HubEvents {
 public:
  CHubObj();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return refs_.Add(); }
  ULONG Release() override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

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

  // The hidden window's messages (the window procedure finds the object).
  LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  ~CHubObj();

  // The frame of every member: the init error, clearing the pending error,
  // the body (an exception is logged, not passed on), the error report.
  template <class Body>
  HRESULT Member(const char* name, Body body);
  void EnsureInit();
  bool OptionalInt(const VARIANT& v, long def, long* out);
  bool OptionalBool(const VARIANT& v, bool def, bool* out);
  bool OptionalString(const VARIANT& v, const std::u16string& def, std::u16string* out);

  void FireMessageReceived(const std::u16string& text, const std::u16string& sender) override;
  void FireSemaphoreAcquired(const std::u16string& name) override;
  void FireConnectionLost() override;

  com::RefCount refs_;
  com::ConnectionPoint events_{this, DIID__IHubObjEvents};
  CLogFile log_;
  ObjectLog hubLog_{log_};
  ObjectErrors errors_;
  HWND window_ = 0;
  bool initDone_ = false;
  LOG_Level level_ = ::LOG_Enabled;
  std::unique_ptr<NXCommHub> hub_;
};

template <class Body>
HRESULT CHubObj::Member(const char* name, Body body) {
  if (errors_.Init()) return errors_.ReportInit();
  errors_.Clear();
  EnsureInit();
  try {
    body();
  } catch (const std::exception&) {
    log_.Print("@E CHubObj::%s(): exception caught\n", name);
  }
  return errors_.ReportAndPopup(ErrorPopupEnabled());
}

}  // namespace hub
