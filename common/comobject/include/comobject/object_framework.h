// The framework every object of the resource-object family stands on: the
// object's log and errors, the lazy run-mode or design-mode start, the hidden
// window on the creating thread through which device notifications become
// events, the event records and the firing of events, FreezeEvents, the
// frame around every member (prologue, body, epilogue), optional arguments,
// the message pump of blocking members, and the host side (client site,
// ambient user mode). Objects are apartment-threaded: members, callbacks and
// events all run on the creating thread, which must pump window messages.
// The concrete object derives from its generated <Interface>Dispatch and
// from this class, and answers QueryInterface with QueryFrameworkInterface
// for the interfaces implemented here.
#pragma once
#include "com/connpoint.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/olecontrol.h"
#include "comobject/fire_event_record.h"
#include "comobject/log_file.h"
#include "comobject/member_trace.h"
#include "comobject/object_errors.h"
#include "comobject/object_identity.h"
#include "comobject/object_module.h"
#include "platform/window.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>

class CObjectFramework : public IConnectionPointContainer,
                         public ISupportErrorInfo,
                         public IOleObject,
                         public IOleControl,
                         public com::OptionalArgReporter {
 public:
  static constexpr std::uint32_t kSignature = 0x000B0BED;
  static constexpr std::uint32_t kDeadSignature = 0x0000DEAD;
  static constexpr UINT kMsgEnsureInit = WM_USER + 1;
  static constexpr UINT kMsgFireEvent = WM_USER + 2;
  // The break message (WM_USER, kBreakParam) ends a running pump.
  static constexpr WPARAM kBreakParam = 2025;
  static constexpr UINT_PTR kWaitTimer = 0x000B0BED;

  // PropGet is refused in design mode; DesignGet answers in both modes.
  enum class MemberKind { Method, PropGet, DesignGet, PropPut, ReadOnlyPut };

  // IConnectionPointContainer, ISupportErrorInfo, IOleObject, IOleControl
  // (IUnknown is the object's).
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT OnAmbientPropertyChange(DISPID id) override;
  HRESULT FreezeEvents(BOOL freeze) override;

  CLogFile& Log() { return log_; }
  ObjectErrors& Errors() { return errors_; }
  MemberTrace& Trace() { return trace_; }
  const ObjectIdentity& Identity() const { return identity_; }
  const ObjectClassTables& Tables() const { return tables_; }
  bool RunMode() const { return runMode_; }
  HWND HiddenWindow() const { return window_; }
  bool InWait() const { return inWait_; }

  // The lazy start: once per object, on the first member, message 1025 or
  // ambient-property change.
  void EnsureInit();

  // Posts the event as message 1026; false (nothing posted, nothing
  // leaked) without a window or memory.
  bool PostEvent(DISPID id, std::initializer_list<com::Variant> args = {});
  // Fires at once (run mode only, not while frozen); S_OK or the last
  // failure of a sink.
  HRESULT FireEvent(DISPID id, const com::Variant* args, std::size_t count);
  // The break message to the hidden window.
  bool PostBreakMessage();
  // Pumps the thread's messages until 'done' is set, the break message comes
  // or 'timeoutMs' (0: no limit) passes; clears 'done' first.
  void PumpMessagesUntil(bool& done, DWORD timeoutMs, bool* timedOut);

  // The hidden window's procedure, for the window's own object.
  LRESULT HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Construction steps 1 to 8 of every object: log name, ErrorPopup, load
  // lines, signature, hidden window, start message. The object's own start
  // follows in its constructor.
  explicit CObjectFramework(const ObjectIdentity& identity);
  virtual ~CObjectFramework();
  CObjectFramework(const CObjectFramework&) = delete;
  CObjectFramework& operator=(const CObjectFramework&) = delete;

  bool QueryFrameworkInterface(REFIID iid, void** out);
  // The first step of destruction: the dead signature (the window procedure
  // ignores the object from then on) and the "Terminate()" line. Then the
  // hidden window goes, with what was still posted to it. The object calls
  // them in its destructor in the order it needs; the framework's destructor
  // makes sure both ran.
  void BeginDestruction();
  void DestroyHiddenWindow();
  // The About box (through the message-box hook): the version line and the
  // build stamp.
  void ShowAbout();

  // Starts of the object's own (a non-zero result becomes the init error).
  virtual int ModuleRunModeInit() { return 0; }
  virtual int RunModeInit() { return 0; }
  virtual int DesignModeInit() { return 0; }
  // The container switched modes: what the object stops first.
  virtual void OnModeSwitch() {}
  // The run-mode steps around a member body (device monitor, hang-up).
  virtual void OnMemberEnter() {}
  virtual void OnMemberLeave() {}
  // WM_TIMER and messages from WM_USER up other than 1025 and 1026.
  virtual LRESULT OnOtherWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // The frame of every member: the init error, clearing the pending error,
  // EnsureInit, design-mode refusals, OnMemberEnter, the body (an exception
  // is logged, not passed on), OnMemberLeave and the error report.
  template <class Body>
  HRESULT Member(const char* name, MemberKind kind, Body&& body);

  // Optional arguments: a missing one (DISP_E_PARAMNOTFOUND) takes the
  // default; one that does not convert sets CSE_OPTTYPE and gives false.
  bool CheckOptionalIntArg(const VARIANT& v, long def, long* out);
  bool CheckOptionalBoolArg(const VARIANT& v, bool def, bool* out);
  bool CheckOptionalStringArg(const VARIANT& v, const std::u16string& def, std::u16string* out);
  // A typed optional argument that did not convert, reported as those do.
  HRESULT OptionalArgTypeError(const char16_t* member, VARTYPE declared) override;

  // "P%03dT%03d %c[i%02d]" with this object's slots.
  std::string InstanceLogName() const;

 private:
  bool BeginMember(MemberKind kind, HRESULT* early, bool* entered);
  HRESULT EndMember(bool entered);
  void MemberThrew(const char* name, const std::exception& e);
  void RunStart(bool runMode, const char* line);
  void OnHiddenWndFireEventMsg(FireEventRecord* record);

  const ObjectIdentity& identity_;
  const ObjectClassTables& tables_;
  CLogFile log_;
  ObjectErrors errors_;
  MemberTrace trace_{log_};
  com::ConnectionPoint events_;
  com::ComPtr<IOleClientSite> site_;
  std::uint32_t signature_ = 0;
  HWND window_ = 0;
  bool initDone_ = false;
  bool runMode_ = false;
  bool inWait_ = false;
  int freezeCount_ = 0;
};

// A new object of class T handed out through 'iid'; the caller holds the
// only reference.
template <class T>
HRESULT CreateFrameworkObject(REFIID iid, void** out) {
  auto* object = new (std::nothrow) T;
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

template <class Body>
HRESULT CObjectFramework::Member(const char* name, MemberKind kind, Body&& body) {
  HRESULT early = S_OK;
  bool entered = false;
  if (!BeginMember(kind, &early, &entered)) return early;
  if (!errors_.Pending()) {
    try {
      body();
    } catch (const std::exception& e) {
      MemberThrew(name, e);
    }
  }
  return EndMember(entered);
}
